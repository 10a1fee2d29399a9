// The build's data script writes the manifest's font entries and places the font files with
// its own copy of the fonts' files and classes (cmake/GameData.cmake), as CMake cannot read
// C++: the copy must say what the start-up reads (startup/FontAssets.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "startup/FontAssets.h"

namespace fs = std::filesystem;
using namespace fontassets;

TEST(BuiltManifest, NamesTheFontFilesAndClassesOfTheStartUp) {
    std::ifstream in(fs::path(Q2_BINARY_DIR) / "manifest/default.json");
    const auto doc = nlohmann::json::parse(in);
    std::map<std::string, std::string> fonts;  // id -> class
    for (const auto& e : doc["assets"]) {
        if (e.value("type", "") != "FONT") continue;
        EXPECT_EQ(e.value("path", ""), e.value("id", "")) << e.dump();
        EXPECT_TRUE(e.value("preload", false)) << e.dump();
        fonts[e.value("id", "")] = e.value("className", "");
    }
    const std::map<std::string, std::string> expected = {
        {plat::toUtf8(kMinchoFile), plat::toUtf8(kMinchoClass)},
        {plat::toUtf8(kPenFile), plat::toUtf8(kPenClass)},
    };
    EXPECT_EQ(fonts, expected);
}

// The files placed under those names are the system's fonts (cmake/Fonts.cmake).
TEST(BuiltManifest, PlacesTheSystemsFontsUnderTheirNames) {
    const fs::path dir = fs::path(Q2_BINARY_DIR);
    EXPECT_EQ(fs::file_size(dir / plat::toUtf8(kMinchoFile)), fs::file_size(Q2_FONT_MINCHO));
    EXPECT_EQ(fs::file_size(dir / plat::toUtf8(kPenFile)), fs::file_size(Q2_FONT_PEN));
}
