#pragma once
// The file functions' tests: each test in a working directory of its own, with the save
// folder and ending as the game starts with them and the test seams of the save files off.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/BitmapData.h"
#include "support/SAVE_LOAD.h"
#include "support/SaveFiles.h"
#include "tests/support/TestAssets.h"

namespace saveload {

namespace fs = std::filesystem;

inline std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names in the folder, sorted.
inline std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lock file that every write of a save leaves in its folder.
inline const std::string kLock = velmo::etc::savefiles::SaveLock::kLockFileName;

inline bool isPlaceholder(const plat::BitmapData& b) {
    return b.width() == 100 && b.height() == 100 && b.getPixel32(0, 0) == 0xCCCCCCCCu &&
           b.getPixel32(99, 99) == 0xCCCCCCCCu && b.getPixel32(50, 37) == 0xCCCCCCCCu;
}

class SaveLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        static int n = 0;
        dir_ = testsupport::tempRoot() / ("cwd" + std::to_string(n++));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        velmo::etc::SAVE_LOAD::_saveDir = u"Save/";
        velmo::etc::SAVE_LOAD::_saveExp = u".dat";
        velmo::etc::savefiles::testSeams() = {};
    }
    void TearDown() override {
        velmo::etc::savefiles::testSeams() = {};
        fs::current_path(old_);
    }

    // Saves each name and reads it back: nothing is escaped, trimmed or re-encoded on the way
    // to the file name, and each name has a file of its own.
    void expectSavedUnderTheirOwnNames(const std::vector<plat::String>& names) {
        using velmo::etc::SAVE_LOAD;
        for (const plat::String& name : names) {
            SCOPED_TRACE(plat::toUtf8(name));
            SAVE_LOAD::Save(name, u"v" + name);
            const fs::path file = "Save/" + plat::toUtf8(name) + ".dat";  // bytes as they are
            EXPECT_EQ(read(file), "v" + plat::toUtf8(name));
            EXPECT_EQ(SAVE_LOAD::Load(name), u"v" + name);
        }
        std::size_t saves = 0;
        for (const auto& e : fs::directory_iterator("Save"))
            saves += e.is_regular_file() && e.path().filename() != kLock;
        EXPECT_EQ(saves, names.size());
    }

    fs::path dir_, old_;
};

// The save files' system interface, tested in the same way.
class SaveFiles : public SaveLoad {};

}  // namespace saveload
