#include "startup/FontAssets.h"

#include <memory>

#include "platform/core/ClassRegistry.h"
#include "startup/ManifestResources.h"

using namespace fontassets;

ASSET_OPENFL_data_font_bizudpmincho_regular_ttf::ASSET_OPENFL_data_font_bizudpmincho_regular_ttf()
    : plat::Font(kMinchoName, ManifestResources::rootPath + kMinchoFile) {
    load();
}

ASSET_OPENFL_data_font_tarvikpen_ttf::ASSET_OPENFL_data_font_tarvikpen_ttf()
    : plat::Font(kPenName, ManifestResources::rootPath + kPenFile) {
    load();
}

ASSET_data_font_bizudpmincho_regular_ttf::ASSET_data_font_bizudpmincho_regular_ttf()
    : plat::Font(kMinchoName, ManifestResources::rootPath + kMinchoFile) {
    load();
}

ASSET_data_font_tarvikpen_ttf::ASSET_data_font_tarvikpen_ttf()
    : plat::Font(kPenName, ManifestResources::rootPath + kPenFile) {
    load();
}

namespace {
template <class T>
void add(const char16_t* name) {
    plat::ClassRegistry::add(name, [] { return std::any(std::shared_ptr<plat::Font>(std::make_shared<T>())); });
}
}  // namespace

void registerClasses() {
    add<ASSET_OPENFL_data_font_bizudpmincho_regular_ttf>(u"__ASSET__OPENFL__data_font_bizudpmincho_regular_ttf");
    add<ASSET_OPENFL_data_font_tarvikpen_ttf>(u"__ASSET__OPENFL__data_font_tarvikpen_ttf");
    add<ASSET_data_font_bizudpmincho_regular_ttf>(u"__ASSET__data_font_bizudpmincho_regular_ttf");
    add<ASSET_data_font_tarvikpen_ttf>(u"__ASSET__data_font_tarvikpen_ttf");
}
