/*
 * Tests the asset library on a scratch game folder from the AssetRoot fixture: load() builds a
 * library from manifest/default.json under root, write and writeManifest change files between
 * steps, and stderr captured around each step is counted with lines(). Text is read anew each
 * call; pictures and fonts are cached by id and held once per file however its path is spelled.
 * Each failure gives an empty result and one short line naming id and file, once per file, up to a
 * hundred. Assets keeps libraries by name, and ReadAhead decodes preloaded pictures on a worker
 * that hands each over once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/assets/AssetLibrary.h"
#include "platform/assets/Assets.h"
#include "platform/assets/ReadAhead.h"
#include "platform/core/ClassRegistry.h"
#include "platform/display/BitmapData.h"
#include "platform/text/Font.h"
#include "tests/platform/assets/AssetRoot.h"

// Rewriting the file between two calls changes the result, so text is never served from a cache.
TEST_F(AssetRoot, TextIsDecodedAndReadAfreshEachCall) {
    auto lib = load();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->getText(u"data/hello.txt"), String(u"hello \u3042"));
    write("data/hello.txt", "changed");
    EXPECT_EQ(lib->getText(u"data/hello.txt"), String(u"changed"));
}

// A cached read returns the same shared object; passing false decodes a new copy and leaves the
// cached one in place.
TEST_F(AssetRoot, PicturesAreCachedByIdUnlessAskedOtherwise) {
    auto lib = load();
    auto a = lib->getBitmapData(u"data/img/dot.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 2);
    EXPECT_EQ(a->getPixel32(1, 1), 0xFF00FF00u);
    EXPECT_EQ(lib->getBitmapData(u"data/img/dot.png"), a);
    auto fresh = lib->getBitmapData(u"data/img/dot.png", false);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, a);
    EXPECT_EQ(lib->getBitmapData(u"data/img/dot.png"), a)
        << "an uncached read leaves the cache alone";
}

// Each case runs a read that must fail, with stderr captured around it, and lists what its one
// line must contain: the manifest's name for an id it lacks, the id and file name for a missing
// file, the full path for a picture that does not decode.
TEST_F(AssetRoot, EachFailureGivesNoValueAndOneLineNamingIdAndFile) {
    auto lib = load();
    struct Case {
        const char* what;
        std::function<bool()> read;
        std::vector<std::string> named;
    };
    const std::vector<Case> cases = {
        {"unknown id",
         [&] { return !lib->getText(u"data/nope.dat"); },
         {"data/nope.dat", "default.json"}},
        {"missing file",
         [&] { return !lib->getText(u"data/gone.txt"); },
         {"data/gone.txt", "gone.txt"}},
        {"missing picture",
         [&] { return !lib->getBitmapData(u"data/gone.txt"); },
         {"data/gone.txt"}},
        {"undecodable picture",
         [&] { return !lib->getBitmapData(u"data/img/broken.png"); },
         {"data/img/broken.png", (root / "data/img/broken.png").string()}},
        {"missing font file",
         [&] { return !lib->getFont(u"data/font/f.ttf"); },
         {"data/font/f.ttf"}},
        {"unknown id, bytes", [&] { return !lib->getBytes(u"x"); }, {"\"x\""}},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The read runs inside the capture so its line, and only its line, is counted.
        const bool empty = c.read();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(empty) << c.what;
        EXPECT_EQ(lines(err), 1) << c.what << ": " << err;
        for (const auto& n : c.named)
            EXPECT_NE(err.find(n), std::string::npos) << c.what << ": " << err;
    }
    // exists answers from the manifest: data/gone.txt is listed though its file is missing, while
    // data/nope.dat is not listed.
    EXPECT_FALSE(lib->exists(u"data/nope.dat"));
    EXPECT_TRUE(lib->exists(u"data/gone.txt"));
}

// A script may name thousands of pictures that are not there: a library names the first
// hundred assets it cannot give, says once that it names no more, and then stays quiet.
TEST_F(AssetRoot, AFloodOfMissingAssetsIsNamedUpToAHundred) {
    auto lib = load();
    ::testing::internal::CaptureStderr();
    // 1000 missing pictures, p0 to p999, then one missing text: p0 to p99 get a line each, one
    // more line says the naming stops, and p100 onward and the text get none, so 100 + 1 = 101
    // lines.
    for (int i = 0; i < 1000; ++i)
        EXPECT_FALSE(lib->getBitmapData(plat::fromUtf8("data/img/p" + std::to_string(i) + ".png")));
    EXPECT_FALSE(lib->getText(u"data/gone.txt"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 101) << err.substr(0, 400);
    EXPECT_NE(err.find("\"data/img/p99.png\""), std::string::npos);
    EXPECT_EQ(err.find("\"data/img/p100.png\""), std::string::npos);
    EXPECT_NE(err.find("after 100, the rest are not named"), std::string::npos)
        << err.substr(err.size() - 200);
}

// Every manifest fault, from a missing file to a number the JSON library cannot hold, gives no
// library and one line naming the manifest.
TEST_F(AssetRoot, BadManifestsAreNamedAndGiveNoLibrary) {
    struct Case {
        const char* what;
        std::optional<std::string> json;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"not JSON", "{ this is not json"},
        {"no asset list", R"({"name":"default"})"},
        // The JSON library's other faults: a number it cannot hold, anywhere in the file.
        {"number out of range", R"({"n":1e999,"assets":[]})"},
        {"number out of range in an entry",
         R"({"assets":[{"id":"a","path":"x","type":"TEXT","w":-1e400}]})"},
    };
    for (const Case& c : cases) {
        // The file is removed first so the missing case does not find the previous case's
        // manifest.
        fs::remove(root / "manifest/default.json");
        if (c.json) writeManifest(*c.json);
        ::testing::internal::CaptureStderr();
        auto lib = load();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(lib) << c.what;
        EXPECT_EQ(lines(err), 1) << c.what;
        EXPECT_NE(err.find("default.json"), std::string::npos) << c.what << ": " << err;
    }
}

// Of nine entries only ok is whole and inside the root; the other eight each give a line: a lacks
// a path, the next an id, b a type, c has an unknown type, up, abs and win leave the root, and 7
// is not an object. Entries are counted from 0.
TEST_F(AssetRoot, EntriesLackingFieldsOrLeavingTheRootAreSkipped) {
    writeManifest(R"({"assets":[
        {"id":"a","type":"TEXT"},
        {"path":"data/hello.txt","type":"TEXT"},
        {"id":"b","path":"data/hello.txt"},
        {"id":"c","path":"data/hello.txt","type":"SOUND"},
        {"id":"up","path":"../secret.txt","type":"TEXT"},
        {"id":"abs","path":"/etc/passwd","type":"TEXT"},
        {"id":"win","path":"data\\..\\..\\x","type":"TEXT"},
        7,
        {"id":"ok","path":"data/hello.txt","type":"TEXT"}]})");
    ::testing::internal::CaptureStderr();
    auto lib = load();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->list(), std::vector<String>{u"ok"});
    EXPECT_EQ(lines(err), 8) << err;
    EXPECT_NE(err.find("default.json entry 0"), std::string::npos) << err;
}

// The font file must exist even though the font itself comes from the function registered under
// TestFontClass; that function loads the Mincho file, and a second getFont returns the same
// object.
TEST_F(AssetRoot, FontsComeFromTheClassRegistryAndAreCached) {
    write("data/font/f.ttf", "");  // the class below loads its own file
    plat::ClassRegistry::add(u"TestFontClass", [] {
        auto f = std::make_shared<plat::Font>(u"Test Font", plat::fromUtf8(Q2_FONT_MINCHO));
        f->load();
        return std::any(f);
    });
    auto lib = load();
    auto font = lib->getFont(u"data/font/f.ttf");
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->loaded());
    EXPECT_EQ(lib->getFont(u"data/font/f.ttf"), font);
}

// With no class named, a FONT entry loads its file; a file that is not a font gives no font and a
// line naming it.
TEST_F(AssetRoot, AFontEntryWithoutClassLoadsItsFile) {
    fs::copy_file(Q2_FONT_MINCHO, root / "data/plain.ttf");
    write("data/notafont.ttf", "garbage");
    // rootPath "../" is taken from the manifest folder, so entry paths start at root.
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"plain","path":"data/plain.ttf","type":"FONT"},
        {"id":"bad","path":"data/notafont.ttf","type":"FONT"}]})");
    auto lib = load();
    auto font = lib->getFont(u"plain");
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->loaded());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lib->getFont(u"bad"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("notafont.ttf"), std::string::npos) << err;
}

TEST_F(AssetRoot, AssetsReadFromTheLibraryRegisteredByName) {
    // Before a path is registered for "default" nothing is loaded: the failed load and the failed
    // read give one line each.
    EXPECT_FALSE(Assets::getLibrary(u"default"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Assets::loadLibrary(u"default")) << "no path registered yet";
    EXPECT_FALSE(Assets::getText(u"data/hello.txt"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 2) << err;

    // Once libraryPaths maps the name to the manifest, loadLibrary reads it and registers the
    // result, which the static Assets calls then read from.
    Assets::libraryPaths()[u"default"] = manifest();
    auto lib = Assets::loadLibrary(u"default");
    ASSERT_TRUE(lib);
    EXPECT_EQ(Assets::getLibrary(u"default"), lib);
    EXPECT_TRUE(Assets::exists(u"data/hello.txt"));
    EXPECT_FALSE(Assets::exists(u"data/nope"));
    EXPECT_EQ(Assets::getText(u"data/hello.txt"), String(u"hello \u3042"));
    EXPECT_EQ(Assets::getBitmapData(u"data/img/dot.png"),
              Assets::getBitmapData(u"data/img/dot.png"));

    // "name:id" reads from another registered library.
    auto other = std::make_shared<AssetLibrary>(
        std::vector<AssetLibrary::Entry>{
            {u"t", u"data/hello.txt", plat::AssetType::TEXT, u"", false}},
        plat::fromUtf8(root.string() + "/"));
    // An id of the form name:id is looked up in the library registered under that name; this one
    // is built from one entry and a root ending in a slash, to which entry paths are joined.
    Assets::registerLibrary(u"extra", other);
    EXPECT_EQ(Assets::getText(u"extra:t"), String(u"hello \u3042"));
    EXPECT_TRUE(Assets::exists(u"extra:t"));
}

// preload decodes the 3 by 3 file into the cache, so the 5 by 5 file written afterwards is never
// read by getBitmapData.
TEST_F(AssetRoot, PreloadFillsTheCachesOfMarkedEntries) {
    auto lib = load();
    EXPECT_EQ(lib->preloadIds(), std::vector<String>{u"data/img/dot.png"});
    write("data/img/dot.png", plat::BitmapData(3, 3).encodePng());
    lib->preload(u"data/img/dot.png");
    write("data/img/dot.png", plat::BitmapData(5, 5).encodePng());
    EXPECT_EQ(lib->getBitmapData(u"data/img/dot.png")->width(), 3) << "served from the cache";
}

// The root is the manifest's folder joined with a relative rootPath that stays inside the
// folder holding it (the game's): an absolute root or one that climbs out is refused, and no
// file outside is read.
TEST_F(AssetRoot, ARootPathLeavingTheGamesFolderIsRefused) {
    // The manifest sits in root/manifest, so "../" is root itself and "../../" its parent; inner
    // lets a path climb through a real folder, as inner/../../ ends at root and inner/../../../
    // above it. Absolute, network and drive roots are refused whatever they point at.
    write("data/secret.txt", "outside?");
    fs::create_directories(root / "manifest/inner");
    struct Case {
        const char* rootPath;
        bool refused;
    };
    const Case cases[] = {
        {"/", true},
        {"/etc", true},
        {"\\\\server\\\\share", true},
        {"C:/", true},
        {"../../", true},
        {"../..", true},
        {"../data/../../", true},
        {"inner/../../../", true},
        {"../", false},
        {"..", false},
        {"", false},
        {".", false},
        {"inner/../../", false},
        {"../data/", false},
    };
    for (const Case& c : cases) {
        writeManifest(std::string(R"({"rootPath":")") + c.rootPath +
                      R"(","assets":[{"id":"t","path":"data/hello.txt","type":"TEXT"}]})");
        ::testing::internal::CaptureStderr();
        auto lib = load();
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.refused) {
            EXPECT_FALSE(lib) << c.rootPath;
            EXPECT_NE(err.find("default.json"), std::string::npos) << c.rootPath << ": " << err;
            EXPECT_NE(err.find("refused"), std::string::npos) << c.rootPath << ": " << err;
        } else {
            ASSERT_TRUE(lib) << c.rootPath << ": " << err;
            EXPECT_EQ(lines(err), 0) << c.rootPath << ": " << err;
        }
    }
    // After the loop, a root of "../" reads data/hello.txt through an entry id that is not the
    // path.
    writeManifest(
        R"({"rootPath":"../","assets":[{"id":"t","path":"data/hello.txt","type":"TEXT"}]})");
    auto lib = load();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->getText(u"t"), u"hello \u3042");
}

// A picture that fails at preload is remembered as failed, so the two later reads add no line.
TEST_F(AssetRoot, APictureThatFailsToDecodeIsReportedOnce) {
    auto lib = load();
    ::testing::internal::CaptureStderr();
    lib->preload(u"data/img/broken.png");
    EXPECT_FALSE(lib->getBitmapData(u"data/img/broken.png"));
    EXPECT_FALSE(lib->getBitmapData(u"data/img/broken.png"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
}

// A preloaded picture whose file is missing or undecodable, then drawn by the game (with the
// read-ahead worker and without): one line for it, whatever asks for it afterwards.
TEST_F(AssetRoot, AFailingPreloadedPictureIsReportedOnce) {
    // Three ids fail but only two lines come, one per file: broken again names the file broken
    // already reported, though it is not preloaded.
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"gone","path":"data/img/gone.jpg","type":"IMAGE","preload":true},
        {"id":"broken","path":"data/img/broken.png","type":"IMAGE","preload":true},
        {"id":"broken again","path":"data/img/broken.png","type":"IMAGE"}]})");
    // Each pass loads a new library, with and without the worker, so the counts hold for both.
    for (bool ahead : {false, true}) {
        std::shared_ptr<plat::ReadAhead> worker;
        ::testing::internal::CaptureStderr();
        auto lib = ahead ? loadReadAhead(worker) : load();
        ASSERT_TRUE(lib);
        for (const String& id : lib->preloadIds()) lib->preload(id);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(lib->getBitmapData(u"gone"));
            EXPECT_FALSE(lib->getBitmapData(u"broken"));
            EXPECT_FALSE(lib->getBitmapData(u"broken again"));
        }
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(err), 2) << (ahead ? "read ahead: " : "") << err;
        EXPECT_NE(err.find("gone.jpg"), std::string::npos) << err;
        EXPECT_NE(err.find("broken.png"), std::string::npos) << err;
    }
}

// Pictures are cached by id, but one file's pixels are held once: 200 ids naming one file,
// however their paths spell it (with the read-ahead worker and without), give one BitmapData.
// An uncached read is the caller's own.
TEST_F(AssetRoot, IdsNamingOneFileShareOneDecodedPicture) {
    // A folder link, a file link and a hard link give eight spellings of one file; the 200 ids
    // take them in turn, i % 8.
    fs::create_symlink("img", root / "data/same");
    fs::create_symlink("dot.png", root / "data/img/link.png");
    fs::create_hard_link(root / "data/img/dot.png", root / "data/img/hard.png");
    const char* spellings[] = {"data/img/dot.png",  "./data/img/dot.png",
                               "data//img/dot.png", "data/./img/dot.png",
                               "data/same/dot.png", "data/img/link.png",
                               "data/img/hard.png", "./././data/img//./dot.png"};
    std::string assets;
    for (int i = 0; i < 200; ++i) {
        if (i) assets += ",";
        assets += R"({"id":"extra)" + std::to_string(i) + R"(","path":")" +
                  spellings[i % std::size(spellings)] + R"(","type":"IMAGE","preload":true})";
    }
    writeManifest(R"({"rootPath":"../","assets":[)" + assets + "]}");
    for (bool ahead : {false, true}) {
        std::shared_ptr<plat::ReadAhead> worker;
        auto lib = ahead ? loadReadAhead(worker) : load();
        ASSERT_TRUE(lib);
        for (const String& id : lib->preloadIds()) lib->preload(id);
        // Every id shares the first decoded picture; the uncached read of extra7 is a new object
        // with the same pixels.
        const auto first = lib->getBitmapData(u"extra0");
        ASSERT_TRUE(first);
        for (int i = 1; i < 200; ++i) {
            EXPECT_EQ(lib->getBitmapData(u"extra" + plat::fromUtf8(std::to_string(i))), first) << i;
        }
        const auto own = lib->getBitmapData(u"extra7", false);
        ASSERT_TRUE(own);
        EXPECT_NE(own, first);
        EXPECT_EQ(own->getPixel32(1, 1), first->getPixel32(1, 1));
    }
}

// One font file is read once and held once, however many ids name it and however their paths
// spell it: every font the library makes from it shares its one face.
TEST_F(AssetRoot, IdsNamingOneFontFileShareOneFace) {
    // Five spellings, a folder link among them, name one font file for 200 ids.
    fs::create_directories(root / "data/font");
    fs::copy_file(Q2_FONT_MINCHO, root / "data/font/m.ttf");
    fs::create_symlink("font", root / "data/same");
    const char* spellings[] = {"data/font/m.ttf", "./data/font/m.ttf", "data//font/m.ttf",
                               "data/same/m.ttf", "data/font/./m.ttf"};
    std::string assets;
    for (int i = 0; i < 200; ++i) {
        if (i) assets += ",";
        assets += R"({"id":"font)" + std::to_string(i) + R"(","path":")" +
                  spellings[i % std::size(spellings)] + R"(","type":"FONT","preload":true})";
    }
    writeManifest(R"({"rootPath":"../","assets":[)" + assets + "]}");
    auto lib = load();
    ASSERT_TRUE(lib);
    for (const String& id : lib->preloadIds()) lib->preload(id);
    const auto first = lib->getFont(u"font0");
    ASSERT_TRUE(first && first->face());
    EXPECT_EQ(first->fontName(), u"BIZ UDPMincho");
    for (int i = 1; i < 200; ++i) {
        const auto font = lib->getFont(u"font" + plat::fromUtf8(std::to_string(i)));
        ASSERT_TRUE(font) << i;
        EXPECT_EQ(font->face(), first->face()) << i;
    }
    // A font of that file opened by path, from anywhere, shares it too.
    plat::Font byPath(u"", plat::fromUtf8((root / "data/font/m.ttf").string()));
    EXPECT_EQ(byPath.face(), first->face());
}

// A font's bytes come from the file the library opened and checked: a link out of the game
// swapped in for it before the font reads it is not followed.
TEST_F(AssetRoot, AFontIsReadFromTheFileTheLibraryOpened) {
    // The file is opened before it is swapped for a link to another font outside root; loading
    // from the open handle still gives the first font's name, and the font's path is the library's
    // root joined with the entry path.
    fs::create_directories(root / "data/font");
    fs::copy_file(Q2_FONT_MINCHO, root / "data/font/m.ttf");
    const fs::path outside = root.string() + "-outside.ttf";
    fs::copy_file(Q2_FONT_PEN, outside, fs::copy_options::overwrite_existing);
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"m","path":"data/font/m.ttf","type":"FONT"}]})");
    auto lib = load();
    plat::OpenFile file = lib->openFile(u"m");
    ASSERT_TRUE(file);
    fs::remove(root / "data/font/m.ttf");
    fs::create_symlink(outside, root / "data/font/m.ttf");
    plat::Font font;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(font.load(std::move(file)));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(font.fontName(), u"BIZ UDPMincho") << "the file checked, not the one swapped in";
    EXPECT_EQ(font.path(), lib->rootPath() + u"data/font/m.ttf");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lib->getFont(u"m")) << "the link is refused when it is opened";
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("leaves the game's folder"),
              std::string::npos);
    fs::remove(outside);
}

// A manifest that is not JSON is named with the parser's whole reason (where, and what it
// met); only what the reason quotes from the file is cut, as a name is.
TEST_F(AssetRoot, AManifestsFaultIsGivenWhole) {
    std::string json = "{\"rootPath\":\"../\",\"assets\":[\n";
    for (int i = 1; i < 119; ++i)
        json += R"({"id":"t)" + std::to_string(i) +
                R"(","path":"data/hello.txt","type":"TEXT"},)"
                "\n";
    json += "oops\n";
    writeManifest(json);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("is not valid JSON (parse error at line 120, column 1: syntax error while "
                       "parsing value - invalid literal; last read: '"),
              std::string::npos)
        << err;
    // The reason ends with what the parser last read, quoted whole, and no cut mark appears since
    // that text is short.
    EXPECT_TRUE(err.ends_with("o')\n")) << err;
    EXPECT_EQ(err.find("\xE2\x80\xA6"), std::string::npos) << "nothing cut: " << err;
    EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;

    // 13 characters of {"rootPath":" and 100000 r's come before the control byte, so the parser
    // stops at column 100014; the quoted text is cut to keep the line under 600 bytes, and the
    // control byte does not reach stderr.
    writeManifest(R"({"rootPath":")" + std::string(100'000, 'r') + "\x1b[2J\"}");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err.substr(0, 300);
    EXPECT_LT(err.size(), 600u) << err.substr(0, 300);
    EXPECT_NE(err.find("parse error at line 1, column 100014: syntax error"), std::string::npos)
        << err;
    EXPECT_NE(err.find("r\xE2\x80\xA6r"), std::string::npos) << "the quoted text is cut: " << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
}

// A name of megabytes (an id, a path) is cut in the line that names it, which stays short.
TEST_F(AssetRoot, LongNamesAreCutInReports) {
    // A million-character name appears in four lines: the NOPE entry skipped at load, the missing
    // file, the undecodable picture and an unknown id of y's; each line stays under 600 bytes and
    // carries the cut mark.
    const std::string longName = "data/img/" + std::string(1'000'000, 'x') + ".png";
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":")" +
                  longName + R"(","path":")" + longName + R"(","type":"IMAGE"},
        {"id":")" +
                  longName + R"(2","path":"data/img/broken.png","type":"IMAGE"},
        {"id":")" +
                  longName + R"(3","path":"data/x","type":"NOPE"}]})");
    ::testing::internal::CaptureStderr();
    auto lib = load();
    ASSERT_TRUE(lib);
    EXPECT_FALSE(lib->getBitmapData(plat::fromUtf8(longName)));
    EXPECT_FALSE(lib->getBitmapData(plat::fromUtf8(longName + "2")));
    EXPECT_FALSE(lib->getBitmapData(plat::fromUtf8("data/img/" + std::string(1'000'000, 'y'))));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 4) << err.substr(0, 2000);
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        EXPECT_LT(line.size(), 600u) << line.substr(0, 300);
        EXPECT_NE(line.find("\xE2\x80\xA6"), std::string::npos) << line;
    }
}

// The pictures a manifest preloads are decoded by a worker and handed over once; the
// library then reports exactly what it reports without the worker, and the worker nothing.
TEST_F(AssetRoot, PicturesReadAheadAreHandedOverOnceAndReportedByTheLibrary) {
    // later names dot's file without preloading it, so with the worker it must still come out as
    // the same picture.
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"dot","path":"data/img/dot.png","type":"IMAGE","preload":true},
        {"id":"broken","path":"data/img/broken.png","type":"IMAGE","preload":true},
        {"id":"gone","path":"data/img/gone.png","type":"IMAGE","preload":true},
        {"id":"later","path":"data/img/dot.png","type":"IMAGE"}]})");
    const std::string base = plat::toUtf8(load()->rootPath());
    const std::string dotFile = base + "data/img/dot.png";
    // Each run captures its own stderr and returns the four pictures with it, so the runs with and
    // without the worker can be compared line for line.
    auto loadAll = [this](bool readingAhead) {
        ::testing::internal::CaptureStderr();
        std::shared_ptr<plat::ReadAhead> worker;
        auto lib = readingAhead ? loadReadAhead(worker) : load();
        EXPECT_TRUE(lib);
        std::vector<std::shared_ptr<plat::BitmapData>> got;
        for (const char16_t* id : {u"dot", u"broken", u"gone", u"later"})
            got.push_back(lib->getBitmapData(id));
        return std::pair{got, ::testing::internal::GetCapturedStderr()};
    };
    const auto [alone, aloneErr] = loadAll(false);

    ::testing::internal::CaptureStderr();
    {
        // The worker is given the preloaded picture files and asked by path and file identity; it
        // hands the decoded dot over once, has nothing for the broken or an unknown file, and
        // nothing after stop.
        plat::ReadAhead worker(load()->preloadPictureFiles());
        const plat::FileId dot = idOf(dotFile);
        auto taken = worker.take(dotFile, dot);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->getPixel32(1, 1), 0xFF00FF00u);
        EXPECT_FALSE(worker.take(dotFile, dot)) << "handed over once";
        EXPECT_FALSE(worker.take(base + "data/img/broken.png", idOf(base + "data/img/broken.png")));
        EXPECT_FALSE(worker.take("/no/such/picture.png", {}));
        worker.stop();
        EXPECT_FALSE(worker.take(dotFile, dot)) << "nothing after stop";
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the worker reports nothing";

    const auto [ahead, aheadErr] = loadAll(true);
    // With the worker the library writes the same two lines, for broken and gone, as it does
    // alone.
    EXPECT_EQ(aheadErr, aloneErr);
    EXPECT_EQ(lines(aheadErr), 2) << aheadErr;
    ASSERT_TRUE(ahead[0] && ahead[3]);
    EXPECT_EQ(ahead[0]->getPixel32(0, 0), alone[0]->getPixel32(0, 0));
    EXPECT_FALSE(ahead[1] || ahead[2]);
    EXPECT_EQ(ahead[0], ahead[3]) << "an entry naming the same file shares its picture";

    // A library whose read-ahead has ended, and a read-ahead without files, leave everything
    // to the library.
    ::testing::internal::CaptureStderr();
    {
        std::shared_ptr<plat::ReadAhead> worker;
        auto lib = loadReadAhead(worker);
        // The worker is dropped before any read, so the library decodes dot itself; a ReadAhead
        // built from an empty list has nothing to give.
        worker.reset();
        EXPECT_TRUE(lib->getBitmapData(u"dot"));
        plat::ReadAhead none({});
        EXPECT_FALSE(none.take(dotFile, idOf(dotFile)));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Every file the library opens is a regular file within the bound of its kind; anything else
// gives no value at once and one line naming the file. (FIFOs and links: posix/.)
TEST_F(AssetRoot, FilesMustBeRegularAndWithinTheirBound) {
    // sparse makes a file of the given size by resizing an empty one, so a bound can be passed
    // without writing its bytes.
    const auto sparse = [&](const char* rel, std::uintmax_t size) {
        write(rel, "");
        fs::resize_file(root / rel, size);
    };
    // Each case gives a description, an id, its setup and the word its one line must hold; a file
    // at exactly its bound expects no word.
    expectFileCases({
        {"a script over its bound", "t",
         [&] { sparse("data/t.txt", AssetLibrary::kMaxTextBytes + 1); }, "allowed"},
        {"a script at its bound", "t", [&] { sparse("data/t.txt", AssetLibrary::kMaxTextBytes); },
         nullptr},
        {"a picture over its bound", "p",
         [&] { sparse("data/img/p.png", AssetLibrary::kMaxPictureBytes + 1); }, "allowed"},
        {"a font over its bound", "f",
         [&] { sparse("data/font/f.ttf", plat::Font::kMaxFileBytes + 1); }, "allowed"},
        {"bytes over their bound", "b",
         [&] { sparse("data/b.bin", AssetLibrary::kMaxBinaryBytes + 1); }, "allowed"},
        {"a folder", "t", [&] { fs::create_directories(root / "data/t.txt"); }, "folder"},
    });
}

// A caller may bound a kind of text more tightly (a layout); a manifest has a bound too.
TEST_F(AssetRoot, TextTakesTheCallersBoundAndManifestsTheirOwn) {
    auto lib = load();
    ::testing::internal::CaptureStderr();
    // The second argument bounds this read alone: hello.txt is refused at 5 and read at 12, with
    // one line naming it for the refusal.
    EXPECT_FALSE(lib->getText(u"data/hello.txt", 5));
    EXPECT_TRUE(lib->getText(u"data/hello.txt", 12));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("hello.txt"), std::string::npos) << err;
    write("manifest/default.json", "");
    // A manifest one byte over kMaxManifestBytes gives no library.
    fs::resize_file(root / "manifest/default.json", AssetLibrary::kMaxManifestBytes + 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("allowed"), std::string::npos);
}

// The start-up reads the manifest before the library loads: the load takes that read, and
// writes its lines about the manifest then, once; a later load, or one from another
// manifest, reads afresh.
TEST_F(AssetRoot, ALoadTakesTheReadBeforeItAndItsLines) {
    // The first entry lacks fields, so each load of this manifest writes exactly one line.
    writeManifest(R"({"rootPath":"../","assets":[{"path":"x"},
        {"id":"data/hello.txt","path":"data/hello.txt","type":"TEXT"}]})");
    Assets::libraryPaths()[u"default"] = manifest();
    ::testing::internal::CaptureStderr();
    // readLibrary parses now but holds its lines, and registers nothing.
    const auto read = Assets::readLibrary(u"default", manifest());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the lines wait for the load";
    ASSERT_TRUE(read);
    EXPECT_FALSE(Assets::getLibrary(u"default")) << "read, not registered";

    ::testing::internal::CaptureStderr();
    // The load takes the earlier read, returning that same object and writing its held line.
    EXPECT_EQ(Assets::loadLibrary(u"default"), read);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("entry 0 lacks"), std::string::npos) << err;
    EXPECT_EQ(Assets::getLibrary(u"default"), read);

    ::testing::internal::CaptureStderr();
    // With the read already taken, a second load parses the manifest again and writes its line
    // again.
    const auto again = Assets::loadLibrary(u"default");
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(again && again != read) << "read afresh";
    EXPECT_EQ(lines(err), 1) << err;

    // A read that failed is reported by the load, once; a read of another manifest is not
    // taken for this one.
    Assets::unloadAll();
    Assets::libraryPaths()[u"default"] = manifest();
    ::testing::internal::CaptureStderr();
    // A failed read of another manifest is not taken by the load of default, which reads its own
    // file; the one line is that manifest's entry line.
    EXPECT_FALSE(Assets::readLibrary(u"default", u"/no/such/manifest.json"));
    EXPECT_TRUE(Assets::loadLibrary(u"default")) << "its own manifest, read";
    EXPECT_EQ(lines(::testing::internal::GetCapturedStderr()), 1);
    Assets::libraryPaths()[u"default"] = u"/no/such/manifest.json";
    ::testing::internal::CaptureStderr();
    // When the read and the registered path are the same missing file, the failure is written
    // once, by the load, naming the path.
    EXPECT_FALSE(Assets::readLibrary(u"default", u"/no/such/manifest.json"));
    EXPECT_FALSE(Assets::loadLibrary(u"default"));
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("/no/such/manifest.json"), std::string::npos) << err;
}

// A file that openFile refuses is named once for its id, whoever asks again (the start-up
// placing a font, then the library making it).
TEST_F(AssetRoot, ARefusedFontFileIsNamedOnce) {
    // No f.ttf is written, so every open fails; two openFile calls and getFont give one line for
    // the id, yet the file is looked for again on each call and found once written.
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"data/font/f.ttf","path":"data/font/f.ttf","type":"FONT"}]})");
    auto lib = load();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lib->openFile(u"data/font/f.ttf"));
    EXPECT_FALSE(lib->openFile(u"data/font/f.ttf"));
    EXPECT_FALSE(lib->getFont(u"data/font/f.ttf"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("data/font/f.ttf"), std::string::npos) << err;
    write("data/font/f.ttf", "now there");
    EXPECT_TRUE(lib->openFile(u"data/font/f.ttf")) << "looked for again each time";
}
