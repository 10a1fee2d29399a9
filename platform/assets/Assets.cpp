/*
 * Keeps the process-wide registry of asset libraries, their waiting manifest reads and their last
 * load failures in function-local statics, and routes each id to one library. An id whose text
 * before the first colon names a registered library reads the rest of the id from that library;
 * any other id is read whole from "default". loadLibrary first looks for a read that readLibrary
 * left under the same name and made from the same manifest path, so that manifest is parsed only
 * once and its held-back lines are written then; otherwise it reads the manifest afresh. A
 * failure's reason stays under the library's name until a later successful load or unloadAll.
 */
#include "platform/assets/Assets.h"

#include <iostream>

#include "platform/display/BitmapData.h"
#include "platform/text/Font.h"

namespace plat {

namespace {

// Function-local statics are built on their first call, so these maps work from any caller,
// whatever order the translation units initialise in.
std::map<String, std::shared_ptr<AssetLibrary>>& libraries() {
    static std::map<String, std::shared_ptr<AssetLibrary>> libs;
    return libs;
}

// A read of readLibrary, waiting for loadLibrary.
struct Read {
    String manifestPath;
    std::shared_ptr<AssetLibrary> library;
    std::vector<std::string> lines;
};

// Keyed by library name: a second readLibrary under the same name replaces the earlier read and
// its held-back lines.
std::map<String, Read>& reads() {
    static std::map<String, Read> waiting;
    return waiting;
}

// Why the last load of each library failed, by name.
std::map<String, std::string>& failures() {
    static std::map<String, std::string> why;
    return why;
}

constexpr std::string_view kPrefix = "Assets: ";

// The library an id reads from, and the id within it; null (and one line) when none.
std::shared_ptr<AssetLibrary> resolve(const String& id, String& local) {
    // Example: with a library "ui" registered, "ui:btn.png" reads "btn.png" from "ui", while
    // "x:btn.png" with no "x" registered reads the whole "x:btn.png" from "default"; only the
    // first colon is considered.
    local = id;
    String name = u"default";
    if (auto colon = id.find(u':'); colon != String::npos) {
        const String prefix = id.substr(0, colon);
        if (libraries().count(prefix)) {
            name = prefix;
            local = id.substr(colon + 1);
        }
    }
    auto it = libraries().find(name);
    // A name mapped to null counts as absent, just like a missing one.
    if (it == libraries().end() || !it->second) {
        std::cerr << "Assets: no library \"" << nameForMessage(toUtf8(name)) << "\" for \""
                  << nameForMessage(toUtf8(id)) << "\"\n";
        return nullptr;
    }
    return it->second;
}

}  // namespace

std::map<String, String>& Assets::libraryPaths() {
    static std::map<String, String> paths;
    return paths;
}

std::shared_ptr<AssetLibrary> Assets::getLibrary(const String& name) {
    auto it = libraries().find(name);
    return it == libraries().end() ? nullptr : it->second;
}

std::shared_ptr<AssetLibrary> Assets::loadLibrary(const String& name) {
    auto it = libraryPaths().find(name);
    if (it == libraryPaths().end()) {
        failures()[name] =
            "no manifest path for the library \"" + nameForMessage(toUtf8(name)) + "\"";
        std::cerr << kPrefix << failures()[name] << "\n";
        return nullptr;
    }
    std::shared_ptr<AssetLibrary> lib;
    std::vector<std::string> lines;
    // A waiting read is used only when it was made from the path libraryPaths gives now; a read of
    // another path stays in reads() and the manifest is read again.
    if (auto read = reads().find(name);
        read != reads().end() && read->second.manifestPath == it->second) {
        lines = std::move(read->second.lines);
        lib = std::move(read->second.library);
        reads().erase(read);
    } else {
        lib = AssetLibrary::fromManifest(it->second, u"", &lines);
    }
    // The lines are written whether or not a library came out, so a readLibrary's held-back lines
    // appear here, exactly once.
    for (const std::string& line : lines) std::cerr << line << "\n";
    if (lib) {
        failures().erase(name);
        registerLibrary(name, lib);
    } else if (!lines.empty()) {
        // The manifest's fault is the last line said about it.
        const std::string& last = lines.back();
        // A null result with no lines records nothing, so an earlier reason for the name is kept;
        // otherwise the prefix is cut, e.g. "Assets: the manifest ..." is stored as "the manifest
        // ...".
        failures()[name] = last.starts_with(kPrefix) ? last.substr(kPrefix.size()) : last;
    }
    return lib;
}

std::string Assets::whyNotLoaded(const String& name) {
    auto it = failures().find(name);
    return it == failures().end() ? std::string() : it->second;
}

std::shared_ptr<AssetLibrary> Assets::readLibrary(const String& name, const String& manifestPath) {
    Read read{manifestPath, nullptr, {}};
    // The lines go into the read rather than to stderr, and stay unwritten until loadLibrary takes
    // this read.
    read.library = AssetLibrary::fromManifest(manifestPath, u"", &read.lines);
    auto library = read.library;
    reads()[name] = std::move(read);
    return library;
}

void Assets::registerLibrary(const String& name, std::shared_ptr<AssetLibrary> lib) {
    // Null unregisters the name, so this path never leaves a name mapped to null.
    if (lib)
        libraries()[name] = std::move(lib);
    else
        libraries().erase(name);
}

void Assets::unloadAll() {
    libraries().clear();
    libraryPaths().clear();
    reads().clear();
    failures().clear();
}

bool Assets::exists(const String& id) {
    String local = id;
    String name = u"default";
    // Same split as resolve but silent: an unknown library gives false and writes no line.
    if (auto colon = id.find(u':');
        colon != String::npos && libraries().count(id.substr(0, colon))) {
        name = id.substr(0, colon);
        local = id.substr(colon + 1);
    }
    auto lib = getLibrary(name);
    return lib && lib->exists(local);
}

std::optional<String> Assets::getText(const String& id, std::optional<std::size_t> maxBytes) {
    String local;
    auto lib = resolve(id, local);
    return lib ? lib->getText(local, maxBytes) : std::nullopt;
}

std::shared_ptr<BitmapData> Assets::getBitmapData(const String& id, bool useCache) {
    String local;
    auto lib = resolve(id, local);
    return lib ? lib->getBitmapData(local, useCache) : nullptr;
}

std::shared_ptr<Font> Assets::getFont(const String& id, bool useCache) {
    String local;
    auto lib = resolve(id, local);
    return lib ? lib->getFont(local, useCache) : nullptr;
}

std::optional<std::string> Assets::getBytes(const String& id) {
    String local;
    auto lib = resolve(id, local);
    return lib ? lib->getBytes(local) : std::nullopt;
}

}  // namespace plat
