#pragma once
// One asset library read from a JSON manifest:
//   {"name": "default", "rootPath": "../", "assets": [
//      {"id": "data/img/back.jpg", "path": "data/img/back.jpg", "type": "IMAGE", "preload": true},
//      {"id": "data/font/x.ttf", "path": "data/font/x.ttf", "type": "FONT", "className": "..."}]}
// Paths are relative to the library's root and stay below it. Ids reach the file system only
// through their entries. Text is read afresh on every call; pictures and fonts are cached by id,
// and the ids naming one picture file share its one decoded BitmapData. Every failure gives no
// value and one line on stderr naming the id and the file (each cut to a readable length); a
// picture that cannot be read or decoded is remembered as such, so it is reported once, with
// the first id that names its file.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/String.h"

namespace plat {

class BitmapData;
class Font;

enum class AssetType { TEXT, IMAGE, FONT, BINARY };

class AssetLibrary {
public:
    struct Entry {
        String id;
        String path;       // relative to the root, as the manifest gives it
        AssetType type = AssetType::BINARY;
        String className;  // empty when none
        bool preload = false;
    };

    // Reads a manifest. rootPath empty: the manifest's own "rootPath", relative to the
    // manifest's folder (the manifest's folder when it has none); a "rootPath" that is
    // absolute or leaves the folder holding the manifest's folder (the game's) is refused. A missing, empty or
    // malformed manifest gives null and one line naming the file; entries lacking a field
    // are skipped with a line each.
    static std::shared_ptr<AssetLibrary> fromManifest(const String& manifestPath, const String& rootPath);
    // A library over entries given directly (tests, libraries made in code).
    AssetLibrary(std::vector<Entry> entries, String rootPath, String source = u"");

    bool exists(const String& id) const;
    std::vector<String> list() const;
    const Entry* entry(const String& id) const;
    const String& rootPath() const { return rootPath_; }

    std::optional<String> getText(const String& id);
    // The picture of the id: one object for every user of the ids naming the same file, so
    // a user draws it into a bitmap of its own rather than into it. useCache false: an
    // object of the caller's own, neither taken from the caches nor kept in them.
    std::shared_ptr<BitmapData> getBitmapData(const String& id, bool useCache = true);
    std::shared_ptr<Font> getFont(const String& id, bool useCache = true);
    std::optional<std::string> getBytes(const String& id);

    std::vector<String> preloadIds() const;
    // While one lives, libraries report nothing on its thread (a worker that reads ahead
    // leaves the reports to the library's own loads).
    class QuietOnThisThread {
    public:
        QuietOnThisThread();
        ~QuietOnThisThread();
        QuietOnThisThread(const QuietOnThisThread&) = delete;
        QuietOnThisThread& operator=(const QuietOnThisThread&) = delete;

    private:
        bool was_;
    };
    // Puts a picture or font into its cache; text and bytes are read on demand anyway.
    void preload(const String& id);

private:
    static std::shared_ptr<AssetLibrary> fromJson(const nlohmann::json& doc,
                                                  const String& manifestPath,
                                                  const String& rootPath);
    std::optional<std::string> readFile(const String& id, const Entry** found);
    // Reads and decodes the id's picture (or takes it from the read-ahead), reporting a
    // failure; `shared`: through the cache of pictures by file.
    std::shared_ptr<BitmapData> loadPicture(const String& id, bool shared);

    std::vector<Entry> entries_;
    std::map<String, size_t> byId_;
    String rootPath_;
    String source_;
    std::map<String, std::shared_ptr<BitmapData>> bitmaps_;            // by id; null: failed
    std::map<std::string, std::shared_ptr<BitmapData>> pictureFiles_;  // by file; null: failed
    std::map<String, std::shared_ptr<Font>> fonts_;
};

}  // namespace plat
