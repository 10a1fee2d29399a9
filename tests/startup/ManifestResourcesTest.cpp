/*
 * Runs ManifestResources::init against the registries that Init empties and checks four things:
 * the root it settles on, the "default" library path it registers, the preload lists it fills, and
 * the display fonts and font classes it makes. MovedData supplies a game folder whose manifest
 * moves the data to "alt". Each test reads the globals that init leaves behind, so a test depends
 * only on the init calls it makes itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/app/System.h"
#include "platform/assets/Assets.h"
#include "platform/core/ClassRegistry.h"
#include "platform/text/Font.h"
#include "startup/FontAssets.h"
#include "startup/ManifestResources.h"
#include "tests/startup/ManifestFixture.h"

// The root is the configured "rootPath" with "/" appended, so "x" becomes "x/" and "" becomes "/".
// A backslash does not count as an ending, so "x\" becomes "x\/". A missing or null "rootPath"
// falls back to the executable's folder.
TEST_F(Init, RootRules) {
    struct Case {
        const char* what;
        plat::RecordPtr config;
        String root;
    };
    const Case cases[] = {
        {"no configuration", nullptr, exeDir()},
        {"no rootPath", Record::make({{u"width", 600}}), exeDir()},
        {"x", Record::make({{u"rootPath", u"x"}}), u"x/"},
        {"x/", Record::make({{u"rootPath", u"x/"}}), u"x/"},
        {"empty", Record::make({{u"rootPath", u""}}), u"/"},
        {"backslash", Record::make({{u"rootPath", u"x\\"}}), u"x\\/"},
        {"null", Record::make({{u"rootPath", nullptr}}), exeDir()},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();  // fonts below a made-up root do not load
        // Each init replaces the previous one's state, so the cases can run in a row on one
        // registry.
        ManifestResources::init(c.config);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ManifestResources::rootPath, c.root) << c.what;
        // The library path is the root followed by "manifest/default.json", so every root, the
        // executable's folder included, must end in a separator.
        EXPECT_EQ(plat::Assets::libraryPaths()[u"default"], c.root + u"manifest/default.json")
            << c.what;
        // No library was registered beforehand, so init names "default" for preloading instead of
        // holding a library object.
        EXPECT_TRUE(ManifestResources::preloadLibraries.empty()) << c.what;
        EXPECT_EQ(ManifestResources::preloadLibraryNames, std::vector<String>{u"default"})
            << c.what;
    }
    // The executable's folder, as the tests run from it too.
    const std::string dir = plat::toUtf8(exeDir());
    // Building from a u8string reads the bytes as UTF-8, so a folder name outside ASCII still
    // compares correctly.
    const std::filesystem::path path(std::u8string(dir.begin(), dir.end()));
    EXPECT_TRUE(path.is_absolute()) << dir;
    // The root ends in a separator, so parent_path only drops the empty last element and leaves
    // the folder itself.
    EXPECT_TRUE(std::filesystem::equivalent(path.parent_path(), Q2_BINARY_DIR)) << dir;
}

// The display fonts are registered Mincho first, then Pen, each at the root followed by its file
// name.
TEST_F(Init, RegistersBothDisplayFontsInOrderFromBelowTheRoot) {
    ManifestResources::init(nullptr);
    const auto fonts = plat::Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0]->fontName(), kMinchoName);
    EXPECT_EQ(fonts[1]->fontName(), kPenName);
    EXPECT_EQ(fonts[0]->path(), exeDir() + kMinchoFile);
    EXPECT_EQ(fonts[1]->path(), exeDir() + kPenFile);
    EXPECT_TRUE(fonts[0]->loaded());
    EXPECT_TRUE(fonts[1]->loaded());
    EXPECT_TRUE(plat::Font::find(kPenName));
}

TEST_F(Init, ASecondCallStartsAfresh) {
    ::testing::internal::CaptureStderr();
    ManifestResources::init(Record::make({{u"rootPath", u"elsewhere"}}));
    ::testing::internal::GetCapturedStderr();
    // This second init, with no configuration, must undo the root, the preload names and the fonts
    // of the first one.
    ManifestResources::init(nullptr);
    EXPECT_EQ(ManifestResources::rootPath, exeDir());
    EXPECT_EQ(ManifestResources::preloadLibraryNames.size(), 1u);
    EXPECT_TRUE(ManifestResources::preloadLibraries.empty());
    const auto fonts = plat::Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u) << "registered again under the same names, not added";
    EXPECT_EQ(fonts[0]->path(), exeDir() + kMinchoFile);
}

// A library already registered under "default" goes into preloadLibraries as that same object, and
// no name is added.
TEST_F(Init, AnAlreadyRegisteredLibraryIsPreloadedAsItIs) {
    auto lib =
        std::make_shared<plat::AssetLibrary>(std::vector<plat::AssetLibrary::Entry>{}, u"./");
    plat::Assets::registerLibrary(u"default", lib);
    ManifestResources::init(nullptr);
    ASSERT_EQ(ManifestResources::preloadLibraries.size(), 1u);
    EXPECT_EQ(ManifestResources::preloadLibraries[0], lib);
    EXPECT_TRUE(ManifestResources::preloadLibraryNames.empty());
}

// The display class and the library class of each font give the same file and font name.
TEST_F(Init, TheFourFontClassesAreRegisteredByTheirNamesAndTakeTheRootAtConstruction) {
    const char16_t* names[] = {kMinchoDisplayClass, kPenDisplayClass, kMinchoClass, kPenClass};
    const char16_t* files[] = {kMinchoFile, kPenFile, kMinchoFile, kPenFile};
    const char16_t* fontNames[] = {kMinchoName, kPenName, kMinchoName, kPenName};
    ManifestResources::init(nullptr);
    for (int i = 0; i < 4; ++i) {
        auto made = plat::ClassRegistry::create(names[i]);
        ASSERT_TRUE(made) << plat::toUtf8(names[i]);
        auto font = std::any_cast<std::shared_ptr<plat::Font>>(*made);
        EXPECT_EQ(font->path(), exeDir() + files[i]);
        EXPECT_EQ(font->fontName(), fontNames[i]);
        EXPECT_TRUE(font->loaded());
    }
    // A root set since, holding no manifest: the file right below it.
    const auto elsewhere = freshFolder("elsewhere");
    placeFont(elsewhere, kMinchoFile);
    // A font class reads rootPath when it is constructed, not when init runs, so a root changed
    // afterwards takes effect.
    ManifestResources::rootPath = plat::fromUtf8(elsewhere.string() + "/");
    ::testing::internal::CaptureStderr();
    auto later = std::any_cast<std::shared_ptr<plat::Font>>(*plat::ClassRegistry::create(names[2]));
    // Empty stderr shows the font loaded from the new root without any complaint.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(later->path(), ManifestResources::rootPath + kMinchoFile);
    EXPECT_TRUE(later->loaded());
    std::filesystem::remove_all(elsewhere);
}

// The library builds each font through its registered class, and getFont returns the same object
// on a second call.
TEST_F(Init, TheBuiltLibraryMakesItsFontsFromTheClasses) {
    ManifestResources::init(nullptr);
    auto lib = plat::Assets::loadLibrary(u"default");
    ASSERT_TRUE(lib);
    auto font = plat::Assets::getFont(kMinchoFile);
    ASSERT_TRUE(font);
    EXPECT_TRUE(dynamic_cast<ASSET_data_font_bizudpmincho_regular_ttf*>(font.get()));
    EXPECT_EQ(font->fontName(), u"BIZ UDPMincho");
    EXPECT_EQ(plat::Assets::getFont(kMinchoFile), font);
    auto pen = plat::Assets::getFont(kPenFile);
    ASSERT_TRUE(pen);
    EXPECT_TRUE(dynamic_cast<ASSET_data_font_tarvikpen_ttf*>(pen.get()));
}

// With the data moved by the manifest's "rootPath", the fonts are read from where the
// manifest places them, the display fonts and the ones the library makes alike.
TEST_F(MovedData, TheFontsFollowTheManifestsRoot) {
    ::testing::internal::CaptureStderr();
    // The manifest's "../alt/" is resolved from the "manifest" folder, so the files resolve to
    // game/alt/ joined with the system's separator.
    ManifestResources::init(Record::make({{u"rootPath", root()}}));
    const auto fonts = plat::Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0]->path(), placed(kMinchoFile));
    EXPECT_EQ(fonts[1]->path(), placed(kPenFile));
    EXPECT_TRUE(fonts[0]->loaded());
    EXPECT_TRUE(fonts[1]->loaded());
    ASSERT_TRUE(plat::Assets::loadLibrary(u"default"));
    auto font = plat::Assets::getFont(kMinchoFile);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->path(), placed(kMinchoFile));
    // Nothing on stderr means every font was found in its moved place.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A missing stage font is one line naming its file, from the placing of the display font
// through the font the preloader makes: the manifest is read once, and its read is the one
// the preloader loads.
TEST_F(MovedData, AMissingFontIsNamedOnce) {
    std::filesystem::remove(game / "alt" / plat::toUtf8(kMinchoFile));
    ::testing::internal::CaptureStderr();
    ManifestResources::init(Record::make({{u"rootPath", root()}}));
    // library() returns the one read of the manifest for this root, and loadLibrary must hand back
    // that same object.
    const auto read = ManifestResources::library();
    ASSERT_TRUE(read);
    EXPECT_EQ(ManifestResources::library(), read) << "read once for the root";
    const auto loaded = plat::Assets::loadLibrary(u"default");
    EXPECT_EQ(loaded, read) << "the preloader takes the start-up's read";
    // Preloading every id builds the missing font a second time, yet the count below still expects
    // a single line.
    for (const String& id : loaded->list()) loaded->preload(id);
    EXPECT_FALSE(plat::Assets::getFont(kMinchoFile));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(plat::toUtf8(placed(kMinchoFile))), std::string::npos) << err;
    // The display font that init registered for the missing file also stays unloaded.
    EXPECT_FALSE(plat::Font::enumerateFonts()[0]->loaded());
}
