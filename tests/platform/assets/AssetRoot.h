#pragma once
// The asset library's tests: a scratch asset root with a manifest and a few files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetLibrary.h"
#include "platform/assets/Assets.h"
#include "platform/assets/ReadAhead.h"
#include "platform/core/File.h"
#include "platform/display/BitmapData.h"

namespace fs = std::filesystem;
using plat::AssetLibrary;
using plat::Assets;
using plat::String;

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
    // The identity of the file a path names now.
    static plat::FileId idOf(const std::string& path) {
        plat::FileRead found;
        plat::openRegularFile(path, std::size_t(1) << 30, {}, found);
        return found.id;
    }
    // One way to make the file of an entry of the manifest writeFileCases() writes: "t" a
    // text, "p" a picture, "f" a font, "b" bytes; `named` is what the one line refusing it
    // says (null: the file is read, and nothing is said).
    struct FileCase {
        const char* what;
        const char* id;
        std::function<void()> make;  // changes the entry's file
        const char* named;
    };
    // Each case on its own: the four files removed, the case's made, and the entry read at
    // once (a refusal gives no value and one line naming the file below data/).
    void expectFileCases(const std::vector<FileCase>& cases) {
        writeManifest(R"({"rootPath":"../","assets":[
            {"id":"t","path":"data/t.txt","type":"TEXT"},
            {"id":"p","path":"data/img/p.png","type":"IMAGE"},
            {"id":"f","path":"data/font/f.ttf","type":"FONT"},
            {"id":"b","path":"data/b.bin","type":"BINARY"}]})");
        for (const FileCase& c : cases) {
            for (const char* rel :
                 {"data/t.txt", "data/img/p.png", "data/font/f.ttf", "data/b.bin"})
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
            EXPECT_NE(err.find((root / "data").string()), std::string::npos)
                << c.what << ": " << err;
        }
    }
};
