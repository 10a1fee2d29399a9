#pragma once
// One asset library read from a JSON manifest:
//   {"name": "default", "rootPath": "../", "assets": [
//      {"id": "data/img/back.jpg", "path": "data/img/back.jpg", "type": "IMAGE", "preload": true},
//      {"id": "data/font/x.ttf", "path": "data/font/x.ttf", "type": "FONT", "className": "..."}]}
// Paths are relative to the library's root and stay below it. Ids reach the file system only
// through their entries. Text is read afresh on every call; pictures and fonts are cached by id,
// and the ids naming one file, however their paths spell it, share its one decoded BitmapData
// or its one font face (the file's identity decides, not the text of its path).
// Every file a library read from a manifest opens must be a regular file that lies, links
// resolved, inside the game's folder (the folder holding the manifest's folder), and no
// larger than the bound for its kind below; it is opened once, checked as opened, and what is
// read comes from that open (platform/core/File.h).
// Every failure gives no value and one line on stderr naming the id and the file (each cut to
// a readable length); a picture that cannot be read or decoded is remembered as such, so it is
// reported once, with the first id that names its file.
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/File.h"
#include "platform/core/String.h"

namespace plat {

class BitmapData;
class Font;

enum class AssetType { TEXT, IMAGE, FONT, BINARY };

class AssetLibrary {
  public:
    // The largest file read for each kind; a larger one is refused with one line naming it.
    // Text is bounded as an event script unless the caller gives its own bound; fonts are
    // bounded by Font::kMaxFileBytes.
    static constexpr std::size_t kMaxManifestBytes = std::size_t(4) << 20;
    static constexpr std::size_t kMaxTextBytes = std::size_t(4) << 20;
    static constexpr std::size_t kMaxPictureBytes = std::size_t(64) << 20;
    static constexpr std::size_t kMaxBinaryBytes = std::size_t(64) << 20;

    struct Entry {
        String id;
        String path;  // relative to the root, as the manifest gives it
        AssetType type = AssetType::BINARY;
        String className;  // empty when none
        bool preload = false;
    };

    // Reads a manifest. rootPath empty: the manifest's own "rootPath", relative to the
    // manifest's folder (the manifest's folder when it has none); a "rootPath" that is
    // absolute or leaves the folder holding the manifest's folder (the game's) is refused,
    // and so is a manifest file that leads out of it. Files are then read only from inside
    // the game's folder (inside the given root, where one is given). A missing, empty,
    // malformed or oversized manifest gives null and one line naming the file; entries
    // lacking a field are skipped with a line each. `lines`: where these lines go in place of
    // stderr, for a reader that writes them later (or not at all).
    static std::shared_ptr<AssetLibrary> fromManifest(const String& manifestPath,
                                                      const String& rootPath,
                                                      std::vector<std::string>* lines = nullptr);
    // A library over entries given directly (tests, libraries made in code). Its files are
    // read only from inside the folder `confinedTo` where that is given (a real path, as
    // realFolder gives it), from anywhere otherwise.
    AssetLibrary(std::vector<Entry> entries, String rootPath, String source = u"",
                 std::string confinedTo = {});

    bool exists(const String& id) const;
    std::vector<String> list() const;
    const Entry* entry(const String& id) const;
    const String& rootPath() const { return rootPath_; }

    // maxBytes: the bound of this kind of text (kMaxTextBytes where none is given).
    std::optional<String> getText(const String& id,
                                  std::optional<std::size_t> maxBytes = std::nullopt);
    // The picture of the id: one object for every user of the ids naming the same file, so
    // a user draws it into a bitmap of its own rather than into it. useCache false: an
    // object of the caller's own, neither taken from the caches nor kept in them.
    std::shared_ptr<BitmapData> getBitmapData(const String& id, bool useCache = true);
    std::shared_ptr<Font> getFont(const String& id, bool useCache = true);
    std::optional<std::string> getBytes(const String& id);
    // The entry's file opened for what reads it itself (a font, through Font::load), where it
    // may be read: a regular file inside the library's folder within the bound of its kind.
    // Not open otherwise, and one line naming the file the first time for the id (the font
    // placed by the start-up and the font the library makes are one report).
    OpenFile openFile(const String& id);

    std::vector<String> preloadIds() const;
    // Puts a picture or font into its cache; text and bytes are read on demand anyway.
    void preload(const String& id);

    // A file as the library reads it: the path, the bound of its kind and the real folder it
    // must lie in (empty: anywhere), for readRegularFile.
    struct FileToRead {
        std::string file;
        std::size_t maxBytes = 0;
        std::string confinedTo;
    };
    // The files of the pictures the library preloads, each path once, in the order of the
    // entries: what a reader on another thread needs, holding nothing of the library.
    std::vector<FileToRead> preloadPictureFiles() const;

    // Pictures decoded ahead of the library's own loads: the picture of the file (the path
    // as the library joins its root and the entry's path) when the file the source read
    // there, or under another path, is the one the library opened (its identity `id`);
    // handed out once, null when it has none. Its failures are the library's to find and
    // report.
    class PictureSource {
      public:
        virtual ~PictureSource() = default;
        virtual std::shared_ptr<BitmapData> take(const std::string& file, const FileId& id) = 0;
    };
    // The library asks the source first for each picture file it loads, while the source
    // lives; its owner keeps it.
    void takePicturesFrom(std::weak_ptr<PictureSource> source) {
        picturesAhead_ = std::move(source);
    }

  private:
    static std::shared_ptr<AssetLibrary> fromJson(const nlohmann::json& doc,
                                                  const String& manifestPath,
                                                  const String& rootPath,
                                                  std::vector<std::string>* lines);
    // The id's entry; null, and one line saying the library has none, where it has none.
    const Entry* known(const String& id) const;
    FileToRead fileOf(const Entry& e, std::optional<std::size_t> maxBytes = std::nullopt) const;
    std::optional<std::string> readFile(const String& id, const Entry** found,
                                        std::optional<std::size_t> maxBytes = std::nullopt);
    // Reads and decodes the id's picture (or takes it from the picture source), reporting a
    // failure; `shared`: through the cache of pictures by file.
    std::shared_ptr<BitmapData> loadPicture(const String& id, bool shared);
    // Reads the id's font, reporting a failure.
    std::shared_ptr<Font> loadFont(const String& id);

    std::vector<Entry> entries_;
    std::map<String, size_t> byId_;
    String rootPath_;
    String source_;
    std::string confinedTo_;  // real path of the folder files must lie in; empty: anywhere
    // By id; null: failed. Hashed: a script may name many thousand pictures.
    std::unordered_map<String, std::shared_ptr<BitmapData>> bitmaps_;
    std::map<FileId, std::shared_ptr<BitmapData>> pictures_;  // by file; null: not decoded
    std::set<std::string> unreadPictures_;           // paths of pictures that could not be opened
    std::map<String, std::shared_ptr<Font>> fonts_;  // by id; null: failed
    std::set<String> refusalsReported_;              // ids whose file openFile refused
    // One line for an asset the library cannot give; past kMaxAssetReports lines, one more
    // says the rest go unnamed, and then nothing: a script that names thousands of missing
    // pictures would otherwise spend its time writing them out. The line is made only to be
    // written.
    void reportAsset(const std::function<std::string()>& line) const;
    static constexpr int kMaxAssetReports = 100;
    mutable int assetReports_ = 0;
    std::weak_ptr<PictureSource> picturesAhead_;
};

}  // namespace plat
