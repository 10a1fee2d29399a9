#pragma once
// The file functions' tests: each test in a working directory of its own, with the save
// folder and ending as the game starts with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/display/BitmapData.h"
#include "support/SAVE_LOAD.h"
#include "tests/support/TestAssets.h"

namespace saveload {

namespace fs = std::filesystem;

inline std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    }
    void TearDown() override { fs::current_path(old_); }

    fs::path dir_, old_;
};

}  // namespace saveload
