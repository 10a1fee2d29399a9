#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/app/System.h"
#include "platform/assets/Assets.h"
#include "platform/core/ClassRegistry.h"
#include "platform/text/Font.h"
#include "startup/FontAssets.h"
#include "startup/ManifestResources.h"

using namespace fontassets;
using plat::Dynamic;
using plat::Record;
using plat::String;

namespace {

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

const String exeDir() { return plat::System::applicationDirectory(); }

// A folder of its own below the temporary folder, made afresh.
std::filesystem::path freshFolder(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("q2-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The built font file placed at dir/file (a hard link where the system allows one).
void placeFont(const std::filesystem::path& dir, const String& file) {
    const std::filesystem::path from = std::string(Q2_BINARY_DIR) + "/" + plat::toUtf8(file);
    const std::filesystem::path to = dir / plat::toUtf8(file);
    std::filesystem::create_directories(to.parent_path());
    std::error_code ec;
    std::filesystem::create_hard_link(from, to, ec);
    if (ec) std::filesystem::copy_file(from, to);
}

}  // namespace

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
        ManifestResources::init(c.config);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(ManifestResources::rootPath, c.root) << c.what;
        EXPECT_EQ(plat::Assets::libraryPaths()[u"default"], c.root + u"manifest/default.json")
            << c.what;
        EXPECT_TRUE(ManifestResources::preloadLibraries.empty()) << c.what;
        EXPECT_EQ(ManifestResources::preloadLibraryNames, std::vector<String>{u"default"})
            << c.what;
    }
    EXPECT_EQ(exeDir(), plat::fromUtf8(std::string(Q2_BINARY_DIR) + "/"));
}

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
    ManifestResources::init(nullptr);
    EXPECT_EQ(ManifestResources::rootPath, exeDir());
    EXPECT_EQ(ManifestResources::preloadLibraryNames.size(), 1u);
    EXPECT_TRUE(ManifestResources::preloadLibraries.empty());
    const auto fonts = plat::Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u) << "registered again under the same names, not added";
    EXPECT_EQ(fonts[0]->path(), exeDir() + kMinchoFile);
}

TEST_F(Init, AnAlreadyRegisteredLibraryIsPreloadedAsItIs) {
    auto lib =
        std::make_shared<plat::AssetLibrary>(std::vector<plat::AssetLibrary::Entry>{}, u"./");
    plat::Assets::registerLibrary(u"default", lib);
    ManifestResources::init(nullptr);
    ASSERT_EQ(ManifestResources::preloadLibraries.size(), 1u);
    EXPECT_EQ(ManifestResources::preloadLibraries[0], lib);
    EXPECT_TRUE(ManifestResources::preloadLibraryNames.empty());
}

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
    ManifestResources::rootPath = plat::fromUtf8(elsewhere.string() + "/");
    ::testing::internal::CaptureStderr();
    auto later = std::any_cast<std::shared_ptr<plat::Font>>(*plat::ClassRegistry::create(names[2]));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(later->path(), ManifestResources::rootPath + kMinchoFile);
    EXPECT_TRUE(later->loaded());
    std::filesystem::remove_all(elsewhere);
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

namespace {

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

    std::filesystem::path game;
};

}  // namespace

// With the data moved by the manifest's "rootPath", the fonts are read from where the
// manifest places them, the display fonts and the ones the library makes alike.
TEST_F(MovedData, TheFontsFollowTheManifestsRoot) {
    ::testing::internal::CaptureStderr();
    ManifestResources::init(Record::make({{u"rootPath", root()}}));
    const auto fonts = plat::Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0]->path(), root() + u"alt/" + kMinchoFile);
    EXPECT_EQ(fonts[1]->path(), root() + u"alt/" + kPenFile);
    EXPECT_TRUE(fonts[0]->loaded());
    EXPECT_TRUE(fonts[1]->loaded());
    ASSERT_TRUE(plat::Assets::loadLibrary(u"default"));
    auto font = plat::Assets::getFont(kMinchoFile);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->path(), root() + u"alt/" + kMinchoFile);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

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

// A missing stage font is one line naming its file, from the placing of the display font
// through the font the preloader makes: the manifest is read once, and its read is the one
// the preloader loads.
TEST_F(MovedData, AMissingFontIsNamedOnce) {
    std::filesystem::remove(game / "alt" / plat::toUtf8(kMinchoFile));
    ::testing::internal::CaptureStderr();
    ManifestResources::init(Record::make({{u"rootPath", root()}}));
    const auto read = ManifestResources::library();
    ASSERT_TRUE(read);
    EXPECT_EQ(ManifestResources::library(), read) << "read once for the root";
    const auto loaded = plat::Assets::loadLibrary(u"default");
    EXPECT_EQ(loaded, read) << "the preloader takes the start-up's read";
    for (const String& id : loaded->list()) loaded->preload(id);
    EXPECT_FALSE(plat::Assets::getFont(kMinchoFile));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("alt/" + plat::toUtf8(kMinchoFile)), std::string::npos) << err;
    EXPECT_FALSE(plat::Font::enumerateFonts()[0]->loaded());
}
