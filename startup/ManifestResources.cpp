#include "startup/ManifestResources.h"

#include "platform/app/System.h"
#include "platform/assets/Assets.h"
#include "platform/text/Font.h"
#include "startup/FontAssets.h"

plat::String ManifestResources::rootPath;
std::vector<std::shared_ptr<plat::AssetLibrary>> ManifestResources::preloadLibraries;
std::vector<plat::String> ManifestResources::preloadLibraryNames;
std::shared_ptr<plat::AssetLibrary> ManifestResources::library_;
plat::String ManifestResources::libraryRoot_;
bool ManifestResources::libraryRead_ = false;

std::shared_ptr<plat::AssetLibrary> ManifestResources::library() {
    if (!libraryRead_ || libraryRoot_ != rootPath) {
        // A root set since init: its manifest is read for the fonts alone, its faults left to
        // whatever loads that library.
        std::vector<std::string> unsaid;
        library_ =
            plat::AssetLibrary::fromManifest(rootPath + u"manifest/default.json", u"", &unsaid);
        libraryRoot_ = rootPath;
        libraryRead_ = true;
    }
    return library_;
}

void ManifestResources::init(const plat::RecordPtr& config) {
    preloadLibraries.clear();
    preloadLibraryNames.clear();
    rootPath.clear();
    bool rootGiven = false;

    // A null "rootPath" counts as none: "null/" would be no folder at all.
    if (config && config->has(u"rootPath") && !config->get(u"rootPath").isNull()) {
        rootPath = config->get(u"rootPath").toString();
        // Only "/" counts as the end; a trailing backslash still gets one.
        if (rootPath.empty() || rootPath.back() != u'/') rootPath += u'/';
        rootGiven = true;
    }
    if (!rootGiven) rootPath = plat::System::applicationDirectory();

    // The manifest is read once: the fonts are placed from it and the preloader takes it.
    library_ = plat::Assets::readLibrary(u"default", rootPath + u"manifest/default.json");
    libraryRoot_ = rootPath;
    libraryRead_ = true;

    plat::Font::registerFont<ASSET_OPENFL_data_font_bizudpmincho_regular_ttf>();
    plat::Font::registerFont<ASSET_OPENFL_data_font_tarvikpen_ttf>();

    plat::Assets::libraryPaths()[u"default"] = rootPath + u"manifest/default.json";

    if (auto library = plat::Assets::getLibrary(u"default"))
        preloadLibraries.push_back(library);
    else
        preloadLibraryNames.push_back(u"default");
}
