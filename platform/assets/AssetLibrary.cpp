#include "platform/assets/AssetLibrary.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/assets/ReadAhead.h"
#include "platform/core/Busy.h"
#include "platform/core/ClassRegistry.h"
#include "platform/display/BitmapData.h"
#include "platform/text/Font.h"

namespace plat {

namespace {

std::string u8(const String& s) { return toUtf8(s); }

// Ids, paths and the like as a report names them: cut to a readable length.
std::string named(std::string_view s) { return nameForMessage(s); }
std::string named(const String& s) { return nameForMessage(toUtf8(s)); }

std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathText(const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

thread_local bool quiet = false;

void report(const std::string& line) {
    if (!quiet) std::cerr << "Assets: " << line << "\n";
}

std::optional<std::string> readWhole(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fsPath(path), ec)) return std::nullopt;
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(out).str();
}

std::optional<AssetType> typeFromName(const std::string& t) {
    if (t == "TEXT") return AssetType::TEXT;
    if (t == "IMAGE") return AssetType::IMAGE;
    if (t == "FONT") return AssetType::FONT;
    if (t == "BINARY") return AssetType::BINARY;
    return std::nullopt;
}

// Manifest paths stay below the root: relative, no drive, no ".." part (either separator).
bool staysBelowRoot(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() > 1 && path[1] == ':') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// A manifest lies in a folder of the game's folder ("manifest/default.json"), and its
// rootPath, relative to the manifest's folder, must stay inside the game's folder: neither
// absolute nor climbing out, through ".." or through a link.
bool rootStaysInGame(const std::filesystem::path& manifestDir, const std::string& given) {
    namespace fs = std::filesystem;
    const fs::path asked = fsPath(given);
    if (asked.has_root_path() || (given.size() > 1 && given[1] == ':') ||
        (!given.empty() && given[0] == '\\'))
        return false;
    std::error_code ec;
    const fs::path dir = fs::absolute(manifestDir.empty() ? fs::path(".") : manifestDir, ec);
    if (ec) return false;
    const fs::path game = fs::weakly_canonical(dir.lexically_normal().parent_path(), ec);
    if (ec) return false;
    const fs::path root = fs::weakly_canonical((dir / asked).lexically_normal(), ec);
    if (ec) return false;
    const fs::path inside = root.lexically_relative(game);
    return !inside.empty() && *inside.begin() != "..";
}

String withSlash(String s) {
    if (!s.empty() && s.back() != u'/' && s.back() != u'\\') s += u'/';
    return s;
}

}  // namespace

std::shared_ptr<AssetLibrary> AssetLibrary::fromManifest(const String& manifestPath, const String& rootPath) {
    const std::string file = u8(manifestPath);
    const auto text = readWhole(file);
    if (!text) {
        report("cannot read the manifest " + named(file));
        return nullptr;
    }
    // Any fault of the JSON library (a syntax error, a number out of range, a value of an
    // unexpected type) is the manifest's, and is reported as such.
    try {
        return fromJson(nlohmann::json::parse(*text), manifestPath, rootPath);
    } catch (const nlohmann::json::parse_error& e) {
        report("the manifest " + named(file) + " is not valid JSON (" + named(e.what()) + ")");
    } catch (const nlohmann::json::exception& e) {
        report("the manifest " + named(file) + " cannot be read (" + named(e.what()) + ")");
    }
    return nullptr;
}

std::shared_ptr<AssetLibrary> AssetLibrary::fromJson(const nlohmann::json& doc,
                                                     const String& manifestPath,
                                                     const String& rootPath) {
    const std::string file = u8(manifestPath);
    if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array()) {
        report("the manifest " + named(file) + " has no \"assets\" list");
        return nullptr;
    }

    String root = rootPath;
    if (root.empty()) {
        std::filesystem::path dir = fsPath(file).parent_path();
        if (doc.contains("rootPath") && doc["rootPath"].is_string()) {
            const std::string given = doc["rootPath"].get<std::string>();
            if (!rootStaysInGame(dir, given)) {
                report("the manifest " + file + " has the rootPath \"" + given +
                       "\", which leaves the game's folder; refused");
                return nullptr;
            }
            dir /= fsPath(given);
        }
        dir = dir.lexically_normal();
        const std::string text = pathText(dir);
        root = text.empty() || text == "." ? String(u"./") : withSlash(fromUtf8(text));
    }

    std::vector<Entry> entries;
    size_t index = 0;
    for (const auto& item : doc["assets"]) {
        const std::string where = named(file) + " entry " + std::to_string(index++);
        if (!item.is_object()) {
            report(where + " is not an object; skipped");
            continue;
        }
        auto str = [&](const char* key) -> std::optional<std::string> {
            auto it = item.find(key);
            if (it == item.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        const auto id = str("id"), path = str("path"), type = str("type");
        if (!id || !path || !type) {
            report(where + " lacks \"id\", \"path\" or \"type\"; skipped");
            continue;
        }
        const auto t = typeFromName(*type);
        if (!t) {
            report(where + " (" + named(*id) + ") has the unknown type \"" + named(*type) +
                   "\"; skipped");
            continue;
        }
        if (!staysBelowRoot(*path)) {
            report(where + " (" + named(*id) +
                   ") has a path outside the asset root: " + named(*path) + "; skipped");
            continue;
        }
        Entry e;
        e.id = fromUtf8(*id);
        e.path = fromUtf8(*path);
        e.type = *t;
        if (auto cls = str("className")) e.className = fromUtf8(*cls);
        if (auto it = item.find("preload"); it != item.end() && it->is_boolean()) e.preload = it->get<bool>();
        entries.push_back(std::move(e));
    }
    return std::make_shared<AssetLibrary>(std::move(entries), root, manifestPath);
}

AssetLibrary::AssetLibrary(std::vector<Entry> entries, String rootPath, String source)
    : entries_(std::move(entries)), rootPath_(std::move(rootPath)), source_(std::move(source)) {
    for (size_t i = 0; i < entries_.size(); ++i) byId_.emplace(entries_[i].id, i);  // first entry wins
}

bool AssetLibrary::exists(const String& id) const { return byId_.count(id) != 0; }

const AssetLibrary::Entry* AssetLibrary::entry(const String& id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &entries_[it->second];
}

std::vector<String> AssetLibrary::list() const {
    std::vector<String> ids;
    for (const auto& e : entries_)
        if (byId_.at(e.id) == static_cast<size_t>(&e - entries_.data())) ids.push_back(e.id);
    return ids;
}

std::optional<std::string> AssetLibrary::readFile(const String& id, const Entry** found) {
    const Entry* e = entry(id);
    *found = e;
    if (!e) {
        report("no asset \"" + named(id) + "\" in " +
               (source_.empty() ? std::string("the library") : named(source_)));
        return std::nullopt;
    }
    const std::string file = u8(rootPath_ + e->path);
    auto bytes = readWhole(file);
    if (!bytes) report("cannot read \"" + named(id) + "\" from " + named(file));
    return bytes;
}

std::optional<String> AssetLibrary::getText(const String& id) {
    const Entry* e = nullptr;
    auto bytes = readFile(id, &e);
    if (!bytes) return std::nullopt;
    return fromUtf8(*bytes);
}

std::optional<std::string> AssetLibrary::getBytes(const String& id) {
    const Entry* e = nullptr;
    return readFile(id, &e);
}

AssetLibrary::QuietOnThisThread::QuietOnThisThread() : was_(quiet) { quiet = true; }
AssetLibrary::QuietOnThisThread::~QuietOnThisThread() { quiet = was_; }

std::shared_ptr<BitmapData> AssetLibrary::getBitmapData(const String& id, bool useCache) {
    if (useCache) {
        auto it = bitmaps_.find(id);
        if (it != bitmaps_.end()) return it->second;
    }
    auto picture = loadPicture(id, useCache);
    // A failure is remembered too: the picture is neither read nor reported again.
    if (useCache) bitmaps_[id] = picture;
    return picture;
}

std::shared_ptr<BitmapData> AssetLibrary::loadPicture(const String& id, bool shared) {
    const Entry* e = entry(id);
    const std::string file = e ? u8(rootPath_ + e->path) : std::string();
    if (shared && e) {
        // A file that failed was reported with the first id naming it.
        auto it = pictureFiles_.find(file);
        if (it != pictureFiles_.end()) return it->second;
    }
    std::shared_ptr<BitmapData> picture = e ? readAhead::take(file) : nullptr;
    if (!picture) {
        if (auto bytes = readFile(id, &e)) {
            // A large picture takes a while: the application answers a request to quit meanwhile.
            picture = BitmapData::fromBytes(*bytes, [] {
                busy::poll();
                return false;
            });
            if (!picture)
                report("\"" + named(id) +
                       "\" is not a picture that can be decoded: " + named(file));
        }
    }
    if (shared && e) pictureFiles_[file] = picture;
    return picture;
}

std::shared_ptr<Font> AssetLibrary::getFont(const String& id, bool useCache) {
    if (useCache) {
        auto it = fonts_.find(id);
        if (it != fonts_.end()) return it->second;
    }
    const Entry* e = entry(id);
    if (!e) {
        report("no asset \"" + named(id) + "\" in " +
               (source_.empty() ? std::string("the library") : named(source_)));
        return nullptr;
    }
    const String path = rootPath_ + e->path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fsPath(u8(path)), ec)) {
        report("cannot read \"" + named(id) + "\" from " + named(path));
        return nullptr;
    }
    std::shared_ptr<Font> font;
    if (!e->className.empty()) {
        auto made = ClassRegistry::create(e->className);
        if (!made) {
            report("\"" + named(id) + "\" names the unknown class " + named(e->className) + " (" +
                   named(path) + ")");
            return nullptr;
        }
        if (auto* f = std::any_cast<std::shared_ptr<Font>>(&*made)) font = *f;
        if (!font) {
            report("\"" + named(id) + "\": the class " + named(e->className) +
                   " does not make a font (" + named(path) + ")");
            return nullptr;
        }
    } else {
        font = std::make_shared<Font>(u"", path);
        font->load();
    }
    // A file that is not a font has been named on stderr by the font's own loading.
    if (!font->loaded()) return nullptr;
    if (useCache) fonts_[id] = font;
    return font;
}

std::vector<String> AssetLibrary::preloadIds() const {
    std::vector<String> ids;
    for (const String& id : list())
        if (entry(id)->preload) ids.push_back(id);
    return ids;
}

void AssetLibrary::preload(const String& id) {
    const Entry* e = entry(id);
    if (!e) return;
    if (e->type == AssetType::IMAGE) getBitmapData(id);
    else if (e->type == AssetType::FONT) getFont(id);
}

}  // namespace plat
