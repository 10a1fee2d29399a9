#include "startup/FontAssets.h"

#include <memory>

#include "platform/assets/AssetLibrary.h"
#include "platform/core/ClassRegistry.h"
#include "startup/ManifestResources.h"

using namespace fontassets;

namespace {

// A font file below the asset root, where the manifest there places it: the manifest's own
// "rootPath" may put the data in another folder of the game's, and the fonts go with the rest.
// Where the manifest cannot be read or has no entry for the file, the file lies right below
// the root; where it places the file somewhere that may not be read, the font is given no
// file (and the library says so, once for the file).
plat::String placed(const char16_t* file) {
    const std::shared_ptr<plat::AssetLibrary> library = ManifestResources::library();
    if (!library || !library->entry(file)) return ManifestResources::rootPath + file;
    return library->checkedFile(file).value_or(u"");
}

}  // namespace

ASSET_OPENFL_data_font_bizudpmincho_regular_ttf::ASSET_OPENFL_data_font_bizudpmincho_regular_ttf()
    : plat::Font(kMinchoName, placed(kMinchoFile)) {
    load();
}

ASSET_OPENFL_data_font_tarvikpen_ttf::ASSET_OPENFL_data_font_tarvikpen_ttf()
    : plat::Font(kPenName, placed(kPenFile)) {
    load();
}

ASSET_data_font_bizudpmincho_regular_ttf::ASSET_data_font_bizudpmincho_regular_ttf()
    : plat::Font(kMinchoName, placed(kMinchoFile)) {
    load();
}

ASSET_data_font_tarvikpen_ttf::ASSET_data_font_tarvikpen_ttf()
    : plat::Font(kPenName, placed(kPenFile)) {
    load();
}

namespace {
template <class T>
void add(const char16_t* name) {
    plat::ClassRegistry::add(
        name, [] { return std::any(std::shared_ptr<plat::Font>(std::make_shared<T>())); });
}
}  // namespace

void registerClasses() {
    add<ASSET_OPENFL_data_font_bizudpmincho_regular_ttf>(
        u"__ASSET__OPENFL__data_font_bizudpmincho_regular_ttf");
    add<ASSET_OPENFL_data_font_tarvikpen_ttf>(u"__ASSET__OPENFL__data_font_tarvikpen_ttf");
    add<ASSET_data_font_bizudpmincho_regular_ttf>(u"__ASSET__data_font_bizudpmincho_regular_ttf");
    add<ASSET_data_font_tarvikpen_ttf>(u"__ASSET__data_font_tarvikpen_ttf");
}
