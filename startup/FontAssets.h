#pragma once
// The game's four font asset classes. Each takes its file below ManifestResources::rootPath
// as the root is at its construction, where the manifest below that root places it (its
// "rootPath" may move the data), and loads it. The class registry knows them by the
// names the manifest uses (registerClasses); the C++ names drop the leading underscores,
// which C++ reserves.
#include "platform/text/Font.h"
#include "support/ETC.h"

// Display fonts, registered by ManifestResources::init.
class ASSET_OPENFL_data_font_bizudpmincho_regular_ttf : public plat::Font {
  public:
    ASSET_OPENFL_data_font_bizudpmincho_regular_ttf();
};
class ASSET_OPENFL_data_font_tarvikpen_ttf : public plat::Font {
  public:
    ASSET_OPENFL_data_font_tarvikpen_ttf();
};

// Plain fonts, made by the asset library from the manifest's "className".
class ASSET_data_font_bizudpmincho_regular_ttf : public plat::Font {
  public:
    ASSET_data_font_bizudpmincho_regular_ttf();
};
class ASSET_data_font_tarvikpen_ttf : public plat::Font {
  public:
    ASSET_data_font_tarvikpen_ttf();
};

namespace fontassets {
inline constexpr const char16_t* kMinchoFile = velmo::etc::ETC::kStageFontId;
inline constexpr const char16_t* kPenFile = u"data/font/tarvikPen.ttf";
inline constexpr const char16_t* kMinchoName = u"BIZ UDPMincho";
inline constexpr const char16_t* kPenName = u"TarvikPenFont";
}  // namespace fontassets

// Enters the four classes in plat::ClassRegistry under their exact names; the process entry
// calls it before anything else.
void registerClasses();
