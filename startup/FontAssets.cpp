#include "startup/FontAssets.h"

#include <iostream>
#include <memory>

#include "platform/assets/AssetLibrary.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/File.h"
#include "startup/ManifestResources.h"

using namespace fontassets;

namespace {

// Loads the font from its file below the asset root, where the manifest there places it: the
// manifest's own "rootPath" may put the data in another folder of the game's, and the fonts go
// with the rest. Where the manifest cannot be read or has no entry for the file, the file lies
// right below the root, which is then the folder it must lie in. A file that may not be read
// leaves the font without one, and is named once (by the library, for a file of its entries).
void place(plat::Font& font, const char16_t* file) {
    const std::shared_ptr<plat::AssetLibrary> library = ManifestResources::library();
    if (library && library->entry(file)) {
        font.load(library->openFile(file));
        return;
    }
    const std::string path = plat::toUtf8(ManifestResources::rootPath + file);
    const std::string root = plat::realFolder(plat::toUtf8(ManifestResources::rootPath));
    plat::FileRead found;
    plat::OpenFile opened;
    if (!root.empty()) {
        opened = plat::openRegularFile(path, plat::Font::kMaxFileBytes, root, found);
    } else {
        found.refusal = plat::FileRead::Refusal::missing;
        found.why = "its folder cannot be found";
    }
    if (!opened) {
        std::cerr << "Font: cannot read " << plat::nameForMessage(path) << ": "
                  << plat::whyNotRead(found) << "\n";
    }
    font.load(std::move(opened));
}

}  // namespace

ASSET_OPENFL_data_font_bizudpmincho_regular_ttf::ASSET_OPENFL_data_font_bizudpmincho_regular_ttf()
    : plat::Font(kMinchoName) {
    place(*this, kMinchoFile);
}

ASSET_OPENFL_data_font_tarvikpen_ttf::ASSET_OPENFL_data_font_tarvikpen_ttf()
    : plat::Font(kPenName) {
    place(*this, kPenFile);
}

ASSET_data_font_bizudpmincho_regular_ttf::ASSET_data_font_bizudpmincho_regular_ttf()
    : plat::Font(kMinchoName) {
    place(*this, kMinchoFile);
}

ASSET_data_font_tarvikpen_ttf::ASSET_data_font_tarvikpen_ttf() : plat::Font(kPenName) {
    place(*this, kPenFile);
}

namespace {
template <class T>
void add(const char16_t* name) {
    plat::ClassRegistry::add(
        name, [] { return std::any(std::shared_ptr<plat::Font>(std::make_shared<T>())); });
}
}  // namespace

void registerClasses() {
    add<ASSET_OPENFL_data_font_bizudpmincho_regular_ttf>(kMinchoDisplayClass);
    add<ASSET_OPENFL_data_font_tarvikpen_ttf>(kPenDisplayClass);
    add<ASSET_data_font_bizudpmincho_regular_ttf>(kMinchoClass);
    add<ASSET_data_font_tarvikpen_ttf>(kPenClass);
}
