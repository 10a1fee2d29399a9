#pragma once
// The start-up's resource tests: the registries emptied around each test, folders of their
// own for a game's data, and a game folder whose manifest names the two fonts below its
// "rootPath".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/app/System.h"
#include "platform/assets/Assets.h"
#include "platform/text/Font.h"
#include "startup/FontAssets.h"

using namespace fontassets;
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

// A folder of its own below the temporary folder, made afresh.
inline std::filesystem::path freshFolder(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("q2-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The built font file placed at dir/file (a hard link where the system allows one).
inline void placeFont(const std::filesystem::path& dir, const String& file) {
    const std::filesystem::path from = std::string(Q2_BINARY_DIR) + "/" + plat::toUtf8(file);
    const std::filesystem::path to = dir / plat::toUtf8(file);
    std::filesystem::create_directories(to.parent_path());
    std::error_code ec;
    std::filesystem::create_hard_link(from, to, ec);
    if (ec) std::filesystem::copy_file(from, to);
}

// A game folder of its own: the manifest names the two fonts below its "rootPath".
class MovedData : public Init {
  protected:
    void SetUp() override {
        Init::SetUp();
        game = freshFolder("moved");
        std::filesystem::create_directories(game / "manifest");
        placeFont(game / "alt", kMinchoFile);
        placeFont(game / "alt", kPenFile);
        const auto entry = [](const char16_t* file, const char16_t* cls) {
            return nlohmann::json{{"id", plat::toUtf8(file)},
                                  {"path", plat::toUtf8(file)},
                                  {"type", "FONT"},
                                  {"className", plat::toUtf8(cls)}};
        };
        const nlohmann::json manifest = {
            {"rootPath", "../alt/"},
            {"assets", {entry(kMinchoFile, kMinchoClass), entry(kPenFile, kPenClass)}}};
        std::ofstream(game / "manifest/default.json") << manifest.dump();
    }
    void TearDown() override {
        Init::TearDown();
        std::filesystem::remove_all(game);
    }
    String root() const { return plat::fromUtf8(game.string() + "/"); }
    // A file below "rootPath" as the library names it: the game's folder and "alt" joined in
    // the system's way, the manifest's path as it is written.
    String placed(const String& below) const {
        const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
        return plat::fromUtf8(game.string() + sep + "alt" + sep) + below;
    }

    std::filesystem::path game;
};
