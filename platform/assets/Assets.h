#pragma once
// The registered asset libraries. An id "name:id" reads from the library "name" when one is
// registered under it; every other id reads from the library "default".
#include <map>
#include <memory>
#include <optional>

#include "platform/assets/AssetLibrary.h"

namespace plat {

class Assets {
  public:
    // Library name -> manifest path, for loadLibrary.
    static std::map<String, String>& libraryPaths();
    // The library registered under the name, or null.
    static std::shared_ptr<AssetLibrary> getLibrary(const String& name);
    // Reads the library from its path in libraryPaths and registers it; null (and one line
    // on stderr) when no path is known or the manifest cannot be read.
    static std::shared_ptr<AssetLibrary> loadLibrary(const String& name);
    // Why the last loadLibrary of the name gave null, in the words of the line that said so
    // ("the manifest ... is not valid JSON (...)"); empty when it did not fail.
    static std::string whyNotLoaded(const String& name);
    // Reads the library from the manifest without registering it, for whoever needs its
    // entries before it loads (the start-up); null when it cannot be read. Its lines about
    // the manifest wait: loadLibrary(name) takes this read and writes them then, reading the
    // manifest no second time, as long as libraryPaths gives it that manifest.
    static std::shared_ptr<AssetLibrary> readLibrary(const String& name,
                                                     const String& manifestPath);
    static void registerLibrary(const String& name, std::shared_ptr<AssetLibrary> lib);
    // Forgets every library, path, read and failure (tests).
    static void unloadAll();

    static bool exists(const String& id);
    // maxBytes: the bound of this kind of text (AssetLibrary::kMaxTextBytes where none is given).
    static std::optional<String> getText(const String& id,
                                         std::optional<std::size_t> maxBytes = std::nullopt);
    static std::shared_ptr<BitmapData> getBitmapData(const String& id, bool useCache = true);
    static std::shared_ptr<Font> getFont(const String& id, bool useCache = true);
    static std::optional<std::string> getBytes(const String& id);
};

}  // namespace plat
