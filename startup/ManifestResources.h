#pragma once
// The asset root, the two display fonts and the manifest of the library "default", set up
// before anything reads an asset.
#include <memory>
#include <vector>

#include "platform/assets/AssetLibrary.h"
#include "platform/core/Dynamic.h"

class ManifestResources {
  public:
    // The folder below which manifest/ and data/ lie; read by every font asset object when
    // it is constructed. Ends with "/" (or the system's separator when it is the
    // executable's folder).
    static plat::String rootPath;
    // Exactly one of the two holds "default" after init: the library itself when it is
    // already registered, else its name, for the preloader to load.
    static std::vector<std::shared_ptr<plat::AssetLibrary>> preloadLibraries;
    static std::vector<plat::String> preloadLibraryNames;

    // config may be null; only its "rootPath" is read here.
    static void init(const plat::RecordPtr& config);

    // The library "default" as read from the manifest below rootPath, once for each root
    // (init reads it through Assets::readLibrary, so the preloader takes that read and its
    // reports); null when the manifest cannot be read. The fonts are placed from it and the
    // pictures it preloads are read ahead from it.
    static std::shared_ptr<plat::AssetLibrary> library();

  private:
    static std::shared_ptr<plat::AssetLibrary> library_;
    static plat::String libraryRoot_;  // the root library_ was read for
    static bool libraryRead_;
};
