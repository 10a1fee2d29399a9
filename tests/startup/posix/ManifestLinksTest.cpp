// The start-up's fonts where the game's folder holds a link out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "startup/ManifestResources.h"
#include "tests/startup/ManifestFixture.h"

// A font the manifest places on a link out of the game's folder is not read: the display
// font gets no file, the library refuses it, and the one line says so.
TEST_F(MovedData, AFontLinkedOutOfTheGameIsNotRead) {
    const std::filesystem::path outside = game.string() + "-outside.ttf";
    std::filesystem::rename(game / "alt" / plat::toUtf8(kMinchoFile), outside);
    std::filesystem::create_symlink(outside, game / "alt" / plat::toUtf8(kMinchoFile));
    ::testing::internal::CaptureStderr();
    ManifestResources::init(Record::make({{u"rootPath", root()}}));
    ASSERT_TRUE(plat::Assets::loadLibrary(u"default"));
    EXPECT_FALSE(plat::Assets::getFont(kMinchoFile));
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::filesystem::remove(outside);
    const auto fonts = plat::Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0]->path(), u"");
    EXPECT_FALSE(fonts[0]->loaded());
    EXPECT_TRUE(fonts[1]->loaded());
    EXPECT_NE(err.find("leaves the game's folder; refused"), std::string::npos) << err;
    EXPECT_NE(err.find(plat::toUtf8(kMinchoFile)), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A root whose manifest cannot be read, or names no fonts: each font is taken right below the
// root, which it must not leave: a font linked out of it is not read, and named once.
TEST_F(Init, WithoutAManifestEntryAFontStaysBelowTheRoot) {
    const auto game = freshFolder("no-entry");
    const auto outside = freshFolder("no-entry-outside");
    placeFont(game, kPenFile);
    placeFont(outside, kMinchoFile);
    std::filesystem::create_symlink(outside / plat::toUtf8(kMinchoFile),
                                    game / plat::toUtf8(kMinchoFile));
    for (const char* manifest : {"", R"({"assets":[]})"}) {
        std::filesystem::create_directories(game / "manifest");
        std::ofstream(game / "manifest/default.json") << manifest;
        ::testing::internal::CaptureStderr();
        ManifestResources::init(Record::make({{u"rootPath", plat::fromUtf8(game.string())}}));
        std::string err = ::testing::internal::GetCapturedStderr();
        const auto fonts = plat::Font::enumerateFonts();
        ASSERT_EQ(fonts.size(), 2u);
        EXPECT_FALSE(fonts[0]->loaded()) << manifest;
        EXPECT_EQ(fonts[0]->path(), u"") << manifest;
        EXPECT_TRUE(fonts[1]->loaded()) << manifest;
        EXPECT_EQ(fonts[1]->path(), plat::fromUtf8(game.string() + "/") + kPenFile);
        // The line about the manifest waits for the preloader's load.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("Font: cannot read " + game.string() + "/" + plat::toUtf8(kMinchoFile)),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("it leads to " + outside.string()), std::string::npos) << err;
        plat::Font::clearRegistry();
    }
    std::filesystem::remove_all(game);
    std::filesystem::remove_all(outside);
}
