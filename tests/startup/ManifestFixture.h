#pragma once
// The start-up's resource tests: the registries emptied around each test, and a game folder
// of its own whose manifest names the two fonts below its "rootPath".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/System.h"
#include "platform/assets/Assets.h"
#include "platform/text/Font.h"
#include "startup/FontAssets.h"

using plat::Dynamic;
using plat::Record;
using plat::String;

class Init : public ::testing::Test {
  protected:
    void SetUp() override {
        registerClasses();
        plat::Assets::unloadAll();
        plat::Font::clearRegistry();
    }
    void TearDown() override {
        plat::Assets::unloadAll();
        plat::Font::clearRegistry();
    }
};

inline String exeDir() { return plat::System::applicationDirectory(); }

// A game folder of its own: the manifest names the two fonts below its "rootPath".
class MovedData : public Init {
  protected:
    void SetUp() override {
        Init::SetUp();
        game = std::filesystem::temp_directory_path() / ("q2-moved-" + std::to_string(::getpid()));
        std::filesystem::remove_all(game);
        std::filesystem::create_directories(game / "manifest");
        std::filesystem::create_directories(game / "alt/data/font");
        for (const char* font : {"BIZUDPMincho-Regular.ttf", "tarvikPen.ttf"}) {
            const std::filesystem::path from = std::string(Q2_BINARY_DIR) + "/data/font/" + font;
            std::error_code ec;
            std::filesystem::create_hard_link(from, game / "alt/data/font" / font, ec);
            if (ec) std::filesystem::copy_file(from, game / "alt/data/font" / font);
        }
        std::ofstream(game / "manifest/default.json") << R"({"rootPath":"../alt/","assets":[
            {"id":"data/font/BIZUDPMincho-Regular.ttf","path":"data/font/BIZUDPMincho-Regular.ttf",
             "type":"FONT","className":"__ASSET__data_font_bizudpmincho_regular_ttf"},
            {"id":"data/font/tarvikPen.ttf","path":"data/font/tarvikPen.ttf",
             "type":"FONT","className":"__ASSET__data_font_tarvikpen_ttf"}]})";
    }
    void TearDown() override {
        Init::TearDown();
        std::filesystem::remove_all(game);
    }
    String root() const { return plat::fromUtf8(game.string() + "/"); }
    // A file below "rootPath" as the library names it: the game's folder and "alt" joined in
    // the system's way, the manifest's path as it is written.
    String placed(const std::string& below) const {
        const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
        return plat::fromUtf8(game.string() + sep + "alt" + sep + below);
    }

    std::filesystem::path game;
};
