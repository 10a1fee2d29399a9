#include "platform/assets/AssetLibrary.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "platform/core/Busy.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/File.h"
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

void report(const std::string& line, std::vector<std::string>* lines = nullptr) {
    if (lines)
        lines->push_back("Assets: " + line);
    else
        std::cerr << "Assets: " << line << "\n";
}

// The line for a file that was not read: why, in the words a refused root gets where the
// file leads out of the game's folder.
std::string notRead(const std::string& what, const std::string& file, const FileRead& read) {
    if (read.refusal == FileRead::Refusal::outside) {
        return what + " " + named(file) + " leads to " +
               (read.resolved.empty() ? std::string("a place that cannot be told")
                                      : named(read.resolved)) +
               ", which leaves the game's folder; refused";
    }
    return "cannot read " + what + " " + named(file) + ": " + whyNotRead(read);
}

// The JSON library's words for a fault, without its tag ("[json.exception.parse_error.101] "):
// not cut, but the text it quotes from the manifest ("last read: '...'") is cut as a name.
std::string jsonReason(std::string_view what) {
    if (what.starts_with("[json.exception.")) {
        if (const size_t end = what.find("] "); end != std::string_view::npos)
            what.remove_prefix(end + 2);
    }
    const std::string_view quoting = "last read: '";
    const size_t start = what.find(quoting);
    if (start == std::string_view::npos) return reasonForMessage(what);
    const size_t from = start + quoting.size();
    size_t to = what.rfind("'; ");
    if (to == std::string_view::npos || to < from) to = what.rfind('\'');
    if (to == std::string_view::npos || to < from) to = what.size();
    return reasonForMessage(what.substr(0, from)) + named(what.substr(from, to - from)) +
           reasonForMessage(what.substr(to));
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

// The game's folder: the folder holding the manifest's folder ("manifest/default.json"), as
// a real path; empty when it cannot be resolved.
std::string gameFolder(const std::filesystem::path& manifestDir) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(
        manifestDir.empty() ? std::filesystem::path(".") : manifestDir, ec);
    if (ec) return {};
    return realFolder(pathText(dir.lexically_normal().parent_path()));
}

// Why the manifest's rootPath, relative to the manifest's folder, cannot be the root, or
// nothing when it can: it must stay inside the game's folder (neither absolute nor climbing
// out, through ".." or through a link) and be a path the system can take.
std::optional<std::string> rootRefusal(const std::filesystem::path& manifestDir,
                                       const std::string& game, const std::string& given) {
    namespace fs = std::filesystem;
    const std::string leaves =
        "the rootPath \"" + named(given) + "\", which leaves the game's folder";
    const fs::path asked = fsPath(given);
    if (asked.has_root_path() || (given.size() > 1 && given[1] == ':') ||
        (!given.empty() && given[0] == '\\'))
        return leaves;
    std::error_code ec;
    const fs::path dir = fs::absolute(manifestDir.empty() ? fs::path(".") : manifestDir, ec);
    if (ec || game.empty())
        return "the rootPath \"" + named(given) + "\", whose folder cannot be resolved";
    const fs::path joined = (dir / asked).lexically_normal();
    const fs::path root = fs::weakly_canonical(joined, ec);
    if (ec == std::errc::filename_too_long) {
        return "a rootPath of " + std::to_string(given.size()) +
               " bytes, longer than a path may be";
    }
    if (ec)
        return "the rootPath \"" + named(given) + "\", which cannot be resolved (" + ec.message() +
               ")";
    const fs::path inside = root.lexically_relative(fsPath(game));
    if (inside.empty() || *inside.begin() == "..") return leaves;
    return std::nullopt;
}

std::size_t boundFor(AssetType type) {
    switch (type) {
        case AssetType::TEXT:
            return AssetLibrary::kMaxTextBytes;
        case AssetType::IMAGE:
            return AssetLibrary::kMaxPictureBytes;
        case AssetType::FONT:
            return Font::kMaxFileBytes;
        case AssetType::BINARY:
            break;
    }
    return AssetLibrary::kMaxBinaryBytes;
}

String withSlash(String s) {
    if (!s.empty() && s.back() != u'/' && s.back() != u'\\') s += u'/';
    return s;
}

}  // namespace

std::shared_ptr<AssetLibrary> AssetLibrary::fromManifest(const String& manifestPath,
                                                         const String& rootPath,
                                                         std::vector<std::string>* lines) {
    const std::string file = u8(manifestPath);
    const std::string game = gameFolder(fsPath(file).parent_path());
    // Without a game's folder to hold it to, the manifest is read as it stands: it is
    // missing, or its folder cannot be resolved, and the read says which.
    FileRead read = readRegularFile(file, kMaxManifestBytes, game);
    const auto& text = read.bytes;
    if (!text) {
        report(notRead("the manifest", file, read), lines);
        return nullptr;
    }
    // Any fault of the JSON library (a syntax error, a number out of range, a value of an
    // unexpected type) is the manifest's, and is reported as such.
    try {
        return fromJson(nlohmann::json::parse(*text), manifestPath, rootPath, lines);
    } catch (const nlohmann::json::parse_error& e) {
        report("the manifest " + named(file) + " is not valid JSON (" + jsonReason(e.what()) + ")",
               lines);
    } catch (const nlohmann::json::exception& e) {
        report("the manifest " + named(file) + " cannot be read (" + jsonReason(e.what()) + ")",
               lines);
    }
    return nullptr;
}

std::shared_ptr<AssetLibrary> AssetLibrary::fromJson(const nlohmann::json& doc,
                                                     const String& manifestPath,
                                                     const String& rootPath,
                                                     std::vector<std::string>* lines) {
    const std::string file = u8(manifestPath);
    if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array()) {
        report("the manifest " + named(file) + " has no \"assets\" list", lines);
        return nullptr;
    }

    String root = rootPath;
    std::string confinedTo;
    if (root.empty()) {
        std::filesystem::path dir = fsPath(file).parent_path();
        confinedTo = gameFolder(dir);
        if (doc.contains("rootPath") && doc["rootPath"].is_string()) {
            const std::string given = doc["rootPath"].get<std::string>();
            if (const auto why = rootRefusal(dir, confinedTo, given)) {
                report("the manifest " + named(file) + " has " + *why + "; refused", lines);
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
            report(where + " is not an object; skipped", lines);
            continue;
        }
        auto str = [&](const char* key) -> std::optional<std::string> {
            auto it = item.find(key);
            if (it == item.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        const auto id = str("id"), path = str("path"), type = str("type");
        if (!id || !path || !type) {
            report(where + " lacks \"id\", \"path\" or \"type\"; skipped", lines);
            continue;
        }
        const auto t = typeFromName(*type);
        if (!t) {
            report(where + " (" + named(*id) + ") has the unknown type \"" + named(*type) +
                       "\"; skipped",
                   lines);
            continue;
        }
        if (!staysBelowRoot(*path)) {
            report(where + " (" + named(*id) +
                       ") has a path outside the asset root: " + named(*path) + "; skipped",
                   lines);
            continue;
        }
        Entry e;
        e.id = fromUtf8(*id);
        e.path = fromUtf8(*path);
        e.type = *t;
        if (auto cls = str("className")) e.className = fromUtf8(*cls);
        if (auto it = item.find("preload"); it != item.end() && it->is_boolean())
            e.preload = it->get<bool>();
        entries.push_back(std::move(e));
    }
    if (!rootPath.empty()) confinedTo = realFolder(u8(rootPath));
    if (confinedTo.empty()) {
        report("the manifest " + named(file) + " lies in a folder that cannot be resolved; refused",
               lines);
        return nullptr;
    }
    return std::make_shared<AssetLibrary>(std::move(entries), root, manifestPath,
                                          std::move(confinedTo));
}

AssetLibrary::AssetLibrary(std::vector<Entry> entries, String rootPath, String source,
                           std::string confinedTo)
    : entries_(std::move(entries)),
      rootPath_(std::move(rootPath)),
      source_(std::move(source)),
      confinedTo_(std::move(confinedTo)) {
    for (size_t i = 0; i < entries_.size(); ++i)
        byId_.emplace(entries_[i].id, i);  // first entry wins
}

bool AssetLibrary::exists(const String& id) const { return byId_.count(id) != 0; }

void AssetLibrary::reportAsset(const std::function<std::string()>& line) const {
    if (assetReports_ > kMaxAssetReports) return;
    if (++assetReports_ > kMaxAssetReports)
        report("more assets cannot be given; after " + std::to_string(kMaxAssetReports) +
               ", the rest are not named");
    else
        report(line());
}

const AssetLibrary::Entry* AssetLibrary::known(const String& id) const {
    const Entry* e = entry(id);
    if (!e) {
        reportAsset([&] {
            return "no asset \"" + named(id) + "\" in " +
                   (source_.empty() ? std::string("the library") : named(source_));
        });
    }
    return e;
}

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

std::optional<std::string> AssetLibrary::readFile(const String& id, const Entry** found,
                                                  std::optional<std::size_t> maxBytes) {
    const Entry* e = known(id);
    *found = e;
    if (!e) return std::nullopt;
    const FileToRead f = fileOf(*e, maxBytes);
    FileRead read = readRegularFile(f.file, f.maxBytes, f.confinedTo);
    if (!read.bytes)
        reportAsset([&] { return notRead("\"" + named(id) + "\" from", f.file, read); });
    return std::move(read.bytes);
}

AssetLibrary::FileToRead AssetLibrary::fileOf(const Entry& e,
                                              std::optional<std::size_t> maxBytes) const {
    return FileToRead{u8(rootPath_ + e.path), maxBytes.value_or(boundFor(e.type)), confinedTo_};
}

std::optional<String> AssetLibrary::getText(const String& id, std::optional<std::size_t> maxBytes) {
    const Entry* e = nullptr;
    auto bytes = readFile(id, &e, maxBytes);
    if (!bytes) return std::nullopt;
    return fromUtf8(*bytes);
}

std::optional<std::string> AssetLibrary::getBytes(const String& id) {
    const Entry* e = nullptr;
    return readFile(id, &e);
}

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
    const Entry* e = known(id);
    if (!e) return nullptr;
    const FileToRead f = fileOf(*e);
    // A file that failed was reported with the first id naming it.
    if (shared && unreadPictures_.count(f.file)) return nullptr;
    FileRead found;
    OpenFile file = openRegularFile(f.file, f.maxBytes, f.confinedTo, found);
    if (!file) {
        reportAsset([&] { return notRead("\"" + named(id) + "\" from", f.file, found); });
        if (shared) unreadPictures_.insert(f.file);
        return nullptr;
    }
    if (shared) {
        auto it = pictures_.find(file.id());
        if (it != pictures_.end()) return it->second;
    }
    std::shared_ptr<BitmapData> picture;
    if (auto ahead = picturesAhead_.lock()) picture = ahead->take(f.file, file.id());
    if (!picture) {
        FileRead read = file.readAll();
        if (!read.bytes) {
            reportAsset([&] { return notRead("\"" + named(id) + "\" from", f.file, read); });
        } else {
            // A large picture takes a while: the application answers a request to quit meanwhile.
            picture = BitmapData::fromBytes(*read.bytes, [] {
                busy::poll();
                return false;
            });
            if (!picture)
                reportAsset([&] {
                    return "\"" + named(id) +
                           "\" is not a picture that can be decoded: " + named(f.file);
                });
        }
    }
    if (shared) pictures_[file.id()] = picture;
    return picture;
}

std::shared_ptr<Font> AssetLibrary::getFont(const String& id, bool useCache) {
    if (!useCache) return loadFont(id);
    auto it = fonts_.find(id);
    if (it != fonts_.end()) return it->second;
    // A font that could not be had is remembered too, so that it is reported once.
    return fonts_[id] = loadFont(id);
}

std::shared_ptr<Font> AssetLibrary::loadFont(const String& id) {
    const Entry* e = known(id);
    if (!e) return nullptr;
    std::shared_ptr<Font> font;
    if (!e->className.empty()) {
        // The class opens the entry's file itself, through openFile (as the start-up's
        // display fonts do), so a file it cannot read is named once for both.
        const std::string file = u8(rootPath_ + e->path);
        auto made = ClassRegistry::create(e->className);
        if (!made) {
            reportAsset([&] {
                return "\"" + named(id) + "\" names the unknown class " + named(e->className) +
                       " (" + named(file) + ")";
            });
            return nullptr;
        }
        if (auto* f = std::any_cast<std::shared_ptr<Font>>(&*made)) font = *f;
        if (!font) {
            reportAsset([&] {
                return "\"" + named(id) + "\": the class " + named(e->className) +
                       " does not make a font (" + named(file) + ")";
            });
            return nullptr;
        }
    } else {
        font = std::make_shared<Font>();
        font->load(openFile(id));
    }
    // A file that cannot be read was named by openFile, one that is not a font by the font's
    // own loading.
    if (!font->loaded()) return nullptr;
    return font;
}

OpenFile AssetLibrary::openFile(const String& id) {
    const Entry* e = known(id);
    if (!e) return OpenFile();
    const FileToRead f = fileOf(*e);
    FileRead found;
    OpenFile file = openRegularFile(f.file, f.maxBytes, f.confinedTo, found);
    if (!file && refusalsReported_.insert(id).second)
        reportAsset([&] { return notRead("\"" + named(id) + "\" from", f.file, found); });
    return file;
}

std::vector<String> AssetLibrary::preloadIds() const {
    std::vector<String> ids;
    for (const String& id : list())
        if (entry(id)->preload) ids.push_back(id);
    return ids;
}

std::vector<AssetLibrary::FileToRead> AssetLibrary::preloadPictureFiles() const {
    std::vector<FileToRead> files;
    // A path two entries share is listed once; the reader knows other paths of one file
    // by the file it opens.
    std::set<std::string> seen;
    for (const String& id : preloadIds()) {
        const Entry* e = entry(id);
        if (e->type != AssetType::IMAGE) continue;
        FileToRead f = fileOf(*e);
        if (seen.insert(f.file).second) files.push_back(std::move(f));
    }
    return files;
}

void AssetLibrary::preload(const String& id) {
    const Entry* e = entry(id);
    if (!e) return;
    if (e->type == AssetType::IMAGE)
        getBitmapData(id);
    else if (e->type == AssetType::FONT)
        getFont(id);
}

}  // namespace plat
