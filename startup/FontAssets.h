#pragma once
// The game's four font asset classes. Each takes its file below ManifestResources::rootPath
// as the root is at its construction, where the manifest below that root places it (its
// "rootPath" may move the data), and loads it: the file is opened once and checked as every
// data file is (a regular file inside the game's folder, within a font's bound), and the
// font's bytes are read from that open. The class registry knows them by the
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

// The two fonts' files (their asset ids, below the root) and names, and the names of the four
// classes. The build's data script writes the manifest's font entries with its own copy of the
// files and of the plain classes' names, as CMake cannot read C++ (cmake/GameData.cmake); the
// test BuiltManifest.NamesTheFontFilesAndClassesOfTheStartUp checks that the two agree.
namespace fontassets {
inline constexpr const char16_t* kMinchoFile = velmo::etc::ETC::kStageFontId;
inline constexpr const char16_t* kPenFile = u"data/font/tarvikPen.ttf";
inline constexpr const char16_t* kMinchoName = u"BIZ UDPMincho";
inline constexpr const char16_t* kPenName = u"TarvikPenFont";
inline constexpr const char16_t* kMinchoDisplayClass =
    u"__ASSET__OPENFL__data_font_bizudpmincho_regular_ttf";
inline constexpr const char16_t* kPenDisplayClass = u"__ASSET__OPENFL__data_font_tarvikpen_ttf";
inline constexpr const char16_t* kMinchoClass = u"__ASSET__data_font_bizudpmincho_regular_ttf";
inline constexpr const char16_t* kPenClass = u"__ASSET__data_font_tarvikpen_ttf";
}  // namespace fontassets

// Enters the four classes in plat::ClassRegistry under their exact names; the process entry
// calls it before anything else.
void registerClasses();
