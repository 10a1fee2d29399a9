#include <gtest/gtest.h>
#include <sys/stat.h>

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

namespace fs = std::filesystem;
using plat::AssetLibrary;
using plat::Assets;
using plat::String;

namespace {

// A scratch asset root with a manifest and a few files.
class AssetRoot : public ::testing::Test {
  protected:
    fs::path root;

    void SetUp() override {
        root = fs::temp_directory_path() /
               ("q2-assets-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "manifest");
        fs::create_directories(root / "data/img");
        write("data/hello.txt", "\xEF\xBB\xBFhello \xE3\x81\x82");
        write("data/img/dot.png", plat::BitmapData(2, 2, true, 0xFF00FF00).encodePng());
        write("data/img/broken.png", "not a picture");
        writeManifest(R"({"name":"default","rootPath":"../","assets":[
            {"id":"data/hello.txt","path":"data/hello.txt","type":"TEXT"},
            {"id":"data/img/dot.png","path":"data/img/dot.png","type":"IMAGE","preload":true},
            {"id":"data/img/broken.png","path":"data/img/broken.png","type":"IMAGE"},
            {"id":"data/gone.txt","path":"data/gone.txt","type":"TEXT"},
            {"id":"data/font/f.ttf","path":"data/font/f.ttf","type":"FONT","className":"TestFontClass"}]})");
    }
    void TearDown() override {
        Assets::unloadAll();
        fs::remove_all(root);
    }
    void write(const std::string& rel, const std::string& bytes) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
    void writeManifest(const std::string& json) { write("manifest/default.json", json); }
    String manifest() const { return plat::fromUtf8((root / "manifest/default.json").string()); }
    std::shared_ptr<AssetLibrary> load() { return AssetLibrary::fromManifest(manifest(), u""); }
    // A library with a read-ahead of its own, as the start-up hands it one; the read-ahead
    // lives as long as `ahead` holds it.
    std::shared_ptr<AssetLibrary> loadReadAhead(std::shared_ptr<plat::ReadAhead>& ahead) {
        auto lib = load();
        if (!lib) return lib;
        ahead = std::make_shared<plat::ReadAhead>(lib->preloadPictureFiles());
        lib->takePicturesFrom(ahead);
        return lib;
    }

    static int lines(const std::string& s) {
        return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    }
};

}  // namespace

TEST_F(AssetRoot, TextIsDecodedAndReadAfreshEachCall) {
    auto lib = load();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->getText(u"data/hello.txt"), String(u"hello \u3042"));
    write("data/hello.txt", "changed");
    EXPECT_EQ(lib->getText(u"data/hello.txt"), String(u"changed"));
}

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
        const bool empty = c.read();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(empty) << c.what;
        EXPECT_EQ(lines(err), 1) << c.what << ": " << err;
        for (const auto& n : c.named)
            EXPECT_NE(err.find(n), std::string::npos) << c.what << ": " << err;
    }
    EXPECT_FALSE(lib->exists(u"data/nope.dat"));
    EXPECT_TRUE(lib->exists(u"data/gone.txt"));
}

// A script may name thousands of pictures that are not there: a library names the first
// hundred assets it cannot give, says once that it names no more, and then stays quiet.
TEST_F(AssetRoot, AFloodOfMissingAssetsIsNamedUpToAHundred) {
    auto lib = load();
    ::testing::internal::CaptureStderr();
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

TEST_F(AssetRoot, AFontEntryWithoutClassLoadsItsFile) {
    fs::copy_file(Q2_FONT_MINCHO, root / "data/plain.ttf");
    write("data/notafont.ttf", "garbage");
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
    EXPECT_FALSE(Assets::getLibrary(u"default"));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Assets::loadLibrary(u"default")) << "no path registered yet";
    EXPECT_FALSE(Assets::getText(u"data/hello.txt"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 2) << err;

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
    Assets::registerLibrary(u"extra", other);
    EXPECT_EQ(Assets::getText(u"extra:t"), String(u"hello \u3042"));
    EXPECT_TRUE(Assets::exists(u"extra:t"));
}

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
    write("data/secret.txt", "outside?");
    fs::create_directories(root / "manifest/inner");
    fs::create_symlink("/", root / "data/toroot");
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
        {"../data/toroot", true},  // a link out of the folder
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
    writeManifest(
        R"({"rootPath":"../","assets":[{"id":"t","path":"data/hello.txt","type":"TEXT"}]})");
    auto lib = load();
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->getText(u"t"), u"hello \u3042");
}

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
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"gone","path":"data/img/gone.jpg","type":"IMAGE","preload":true},
        {"id":"broken","path":"data/img/broken.png","type":"IMAGE","preload":true},
        {"id":"broken again","path":"data/img/broken.png","type":"IMAGE"}]})");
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

// Pictures are cached by id, but one file's pixels are held once: 200 ids naming one file
// (with the read-ahead worker and without) give one BitmapData. An uncached read is the
// caller's own.
TEST_F(AssetRoot, IdsNamingOneFileShareOneDecodedPicture) {
    std::string assets;
    for (int i = 0; i < 200; ++i) {
        if (i) assets += ",";
        assets += R"({"id":"extra)" + std::to_string(i) +
                  R"(","path":"data/img/dot.png","type":"IMAGE","preload":true})";
    }
    writeManifest(R"({"rootPath":"../","assets":[)" + assets + "]}");
    for (bool ahead : {false, true}) {
        std::shared_ptr<plat::ReadAhead> worker;
        auto lib = ahead ? loadReadAhead(worker) : load();
        ASSERT_TRUE(lib);
        for (const String& id : lib->preloadIds()) lib->preload(id);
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

// A name of megabytes (an id, a path) is cut in the line that names it, which stays short.
TEST_F(AssetRoot, LongNamesAreCutInReports) {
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
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"dot","path":"data/img/dot.png","type":"IMAGE","preload":true},
        {"id":"broken","path":"data/img/broken.png","type":"IMAGE","preload":true},
        {"id":"gone","path":"data/img/gone.png","type":"IMAGE","preload":true},
        {"id":"later","path":"data/img/dot.png","type":"IMAGE"}]})");
    const std::string base = plat::toUtf8(load()->rootPath());
    const std::string dotFile = base + "data/img/dot.png";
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
        plat::ReadAhead worker(load()->preloadPictureFiles());
        auto taken = worker.take(dotFile);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->getPixel32(1, 1), 0xFF00FF00u);
        EXPECT_FALSE(worker.take(dotFile)) << "handed over once";
        EXPECT_FALSE(worker.take(base + "data/img/broken.png"));
        EXPECT_FALSE(worker.take("/no/such/picture.png"));
        worker.stop();
        EXPECT_FALSE(worker.take(dotFile)) << "nothing after stop";
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the worker reports nothing";

    const auto [ahead, aheadErr] = loadAll(true);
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
        worker.reset();
        EXPECT_TRUE(lib->getBitmapData(u"dot"));
        plat::ReadAhead none({});
        EXPECT_FALSE(none.take(dotFile));
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Every file the library opens is a regular file, inside the game's folder (links
// resolved), within the bound of its kind; anything else gives no value at once and one line
// naming the file, a file leading out of the folder in the words of a refused root.
TEST_F(AssetRoot, FilesMustBeRegularInsideTheGameAndWithinTheirBound) {
    const fs::path outside = root.string() + "-outside";
    fs::create_directories(outside / "img");
    std::ofstream(outside / "story.txt") << "the story from outside";
    std::ofstream(outside / "img/dot.png", std::ios::binary) << plat::BitmapData(2, 2).encodePng();
    std::ofstream(outside / "f.ttf") << "a font from outside";
    write("data/other.txt", "another file of the game");
    struct Case {
        const char* what;
        const char* id;
        std::function<void()> make;  // changes the entry's file
        const char* named;           // in the line; null: read, no line
    };
    const auto sparse = [&](const char* rel, std::uintmax_t size) {
        write(rel, "");
        fs::resize_file(root / rel, size);
    };
    const std::vector<Case> cases = {
        {"FIFO", "t", [&] { ASSERT_EQ(::mkfifo((root / "data/t.txt").c_str(), 0644), 0); },
         "not a regular file"},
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
        {"a link out", "t", [&] { fs::create_symlink(outside / "story.txt", root / "data/t.txt"); },
         "which leaves the game's folder; refused"},
        {"a picture linked out", "p",
         [&] { fs::create_symlink(outside / "img/dot.png", root / "data/img/p.png"); },
         "which leaves the game's folder; refused"},
        {"a font linked out", "f",
         [&] { fs::create_symlink(outside / "f.ttf", root / "data/font/f.ttf"); },
         "which leaves the game's folder; refused"},
        {"a link inside", "t", [&] { fs::create_symlink("other.txt", root / "data/t.txt"); },
         nullptr},
    };
    writeManifest(R"({"rootPath":"../","assets":[
        {"id":"t","path":"data/t.txt","type":"TEXT"},
        {"id":"p","path":"data/img/p.png","type":"IMAGE"},
        {"id":"f","path":"data/font/f.ttf","type":"FONT"},
        {"id":"b","path":"data/b.bin","type":"BINARY"}]})");
    for (const Case& c : cases) {
        for (const char* rel : {"data/t.txt", "data/img/p.png", "data/font/f.ttf", "data/b.bin"})
            fs::remove(root / rel);
        c.make();
        auto lib = load();
        ASSERT_TRUE(lib);
        const String id = plat::fromUtf8(c.id);
        ::testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        const bool got = id == u"p"   ? bool(lib->getBitmapData(id))
                         : id == u"f" ? bool(lib->getFont(id))
                         : id == u"b" ? bool(lib->getBytes(id))
                                      : bool(lib->getText(id));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
        if (!c.named) {
            EXPECT_TRUE(got) << c.what << ": " << err;
            EXPECT_EQ(err, "") << c.what;
            continue;
        }
        EXPECT_FALSE(got) << c.what;
        EXPECT_EQ(lines(err), 1) << c.what << ": " << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find((root / "data").string()), std::string::npos) << c.what << ": " << err;
    }
    EXPECT_EQ(load()->getText(u"t"), String(u"another file of the game"));

    // The data folder linked out, and the manifest itself leading out.
    fs::rename(root / "data", outside / "data");
    fs::create_symlink(outside / "data", root / "data");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load()->getText(u"t"));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("leaves the game's folder; refused"), std::string::npos) << err;
    fs::rename(root / "manifest/default.json", outside / "default.json");
    fs::create_symlink(outside / "default.json", root / "manifest/default.json");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("the manifest " + (root / "manifest/default.json").string()),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("leaves the game's folder; refused"), std::string::npos) << err;
    fs::remove_all(outside);
}

// A caller may bound a kind of text more tightly (a layout); a manifest has a bound too.
TEST_F(AssetRoot, TextTakesTheCallersBoundAndManifestsTheirOwn) {
    auto lib = load();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lib->getText(u"data/hello.txt", 5));
    EXPECT_TRUE(lib->getText(u"data/hello.txt", 12));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("hello.txt"), std::string::npos) << err;
    write("manifest/default.json", "");
    fs::resize_file(root / "manifest/default.json", AssetLibrary::kMaxManifestBytes + 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("allowed"), std::string::npos);
}

// A rootPath too long for the system is reported as such, not as leaving the folder.
TEST_F(AssetRoot, ATooLongRootPathIsReportedForWhatItIs) {
    std::string rootPath = "../";
    for (int i = 0; i < 3000; ++i) rootPath += "a/";
    writeManifest(R"({"rootPath":")" + rootPath + R"(","assets":[]})");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("longer than a path may be; refused"), std::string::npos) << err;
    EXPECT_EQ(err.find("leaves"), std::string::npos) << err;
}

// The start-up reads the manifest before the library loads: the load takes that read, and
// writes its lines about the manifest then, once; a later load, or one from another
// manifest, reads afresh.
TEST_F(AssetRoot, ALoadTakesTheReadBeforeItAndItsLines) {
    writeManifest(R"({"rootPath":"../","assets":[{"path":"x"},
        {"id":"data/hello.txt","path":"data/hello.txt","type":"TEXT"}]})");
    Assets::libraryPaths()[u"default"] = manifest();
    ::testing::internal::CaptureStderr();
    const auto read = Assets::readLibrary(u"default", manifest());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the lines wait for the load";
    ASSERT_TRUE(read);
    EXPECT_FALSE(Assets::getLibrary(u"default")) << "read, not registered";

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Assets::loadLibrary(u"default"), read);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("entry 0 lacks"), std::string::npos) << err;
    EXPECT_EQ(Assets::getLibrary(u"default"), read);

    ::testing::internal::CaptureStderr();
    const auto again = Assets::loadLibrary(u"default");
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(again && again != read) << "read afresh";
    EXPECT_EQ(lines(err), 1) << err;

    // A read that failed is reported by the load, once; a read of another manifest is not
    // taken for this one.
    Assets::unloadAll();
    Assets::libraryPaths()[u"default"] = manifest();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Assets::readLibrary(u"default", u"/no/such/manifest.json"));
    EXPECT_TRUE(Assets::loadLibrary(u"default")) << "its own manifest, read";
    EXPECT_EQ(lines(::testing::internal::GetCapturedStderr()), 1);
    Assets::libraryPaths()[u"default"] = u"/no/such/manifest.json";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Assets::readLibrary(u"default", u"/no/such/manifest.json"));
    EXPECT_FALSE(Assets::loadLibrary(u"default"));
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("/no/such/manifest.json"), std::string::npos) << err;
}

// A file that checkedFile refuses is named once for its id, whoever asks again (the start-up
// placing a font, then the library making it).
TEST_F(AssetRoot, ARefusedFontFileIsNamedOnce) {
    auto lib = load();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(lib->checkedFile(u"data/font/f.ttf"));
    EXPECT_FALSE(lib->checkedFile(u"data/font/f.ttf"));
    EXPECT_FALSE(lib->getFont(u"data/font/f.ttf"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(err), 1) << err;
    EXPECT_NE(err.find("data/font/f.ttf"), std::string::npos) << err;
    write("data/font/f.ttf", "now there");
    EXPECT_TRUE(lib->checkedFile(u"data/font/f.ttf")) << "looked for again each time";
}
