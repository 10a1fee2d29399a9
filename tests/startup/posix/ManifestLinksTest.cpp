// The start-up's fonts where the game's folder holds a link out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "startup/ManifestResources.h"
#include "tests/startup/ManifestFixture.h"

// A font the manifest places on a link out of the game's folder is not read: the display
// font gets no file, the library refuses it, and the one line says so.
TEST_F(MovedData, AFontLinkedOutOfTheGameIsNotRead) {
    const std::filesystem::path outside = game.string() + "-outside.ttf";
    std::filesystem::rename(game / "alt/data/font/BIZUDPMincho-Regular.ttf", outside);
    std::filesystem::create_symlink(outside, game / "alt/data/font/BIZUDPMincho-Regular.ttf");
    ::testing::internal::CaptureStderr();
    ManifestResources::init(Record::make({{u"rootPath", root()}}));
    ASSERT_TRUE(plat::Assets::loadLibrary(u"default"));
    EXPECT_FALSE(plat::Assets::getFont(u"data/font/BIZUDPMincho-Regular.ttf"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove(outside);
    const auto fonts = plat::Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0]->path(), u"");
    EXPECT_FALSE(fonts[0]->loaded());
    EXPECT_TRUE(fonts[1]->loaded());
    EXPECT_NE(err.find("leaves the game's folder; refused"), std::string::npos) << err;
    EXPECT_NE(err.find("BIZUDPMincho-Regular.ttf"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}
