// The asset library over what only POSIX has here: FIFOs, links and its limit on a path's
// length. A file leading out of the game's folder is refused in the words of a refused root.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/text/Font.h"
#include "tests/platform/assets/AssetRoot.h"

TEST_F(AssetRoot, FilesMustBeRegularInsideTheGameLinksResolved) {
    // A sibling of root, not below it, so it lies outside the game's folder; TearDown removes only
    // root, hence the remove_all at the end.
    const fs::path outside = root.string() + "-outside";
    fs::create_directories(outside / "img");
    std::ofstream(outside / "story.txt") << "the story from outside";
    std::ofstream(outside / "img/dot.png", std::ios::binary) << plat::BitmapData(2, 2).encodePng();
    std::ofstream(outside / "f.ttf") << "a font from outside";
    write("data/other.txt", "another file of the game");
    // SetUp makes data/ and data/img but not data/font, where the font case places its link.
    fs::create_directories(root / "data/font");
    // Each case starts with the four files removed; the FIFO case also shows the read returns
    // within two seconds rather than blocking on the open, and the inside link (relative to data/)
    // is read with nothing on stderr.
    expectFileCases({
        {"FIFO", "t", [&] { ASSERT_EQ(::mkfifo((root / "data/t.txt").c_str(), 0644), 0); },
         "not a regular file"},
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
    });
    // The last case left data/t.txt as the link to other.txt, so a fresh library reads the text
    // through it.
    EXPECT_EQ(load()->getText(u"t"), String(u"another file of the game"));

    // The data folder linked out, and the manifest itself leading out.
    fs::rename(root / "data", outside / "data");
    // With data/ itself a link out, even an entry whose own path has no link resolves outside and
    // is refused.
    fs::create_symlink(outside / "data", root / "data");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load()->getText(u"t"));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("leaves the game's folder; refused"), std::string::npos) << err;
    // Now the manifest resolves outside; the whole load fails with one line naming the manifest by
    // the path it was given, not by where the link leads.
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

TEST_F(AssetRoot, ARootPathLinkedOutOfTheGamesFolderIsRefused) {
    // The rootPath passes through data/toroot, a link to "/", so it resolves outside the game's
    // folder and the load is refused with a message naming default.json.
    fs::create_symlink("/", root / "data/toroot");
    writeManifest(R"({"rootPath":"../data/toroot","assets":[
        {"id":"t","path":"data/hello.txt","type":"TEXT"}]})");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(load());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("default.json"), std::string::npos) << err;
    EXPECT_NE(err.find("refused"), std::string::npos) << err;
}

// A rootPath longer than a path may be (4096 bytes) is reported as such, not as leaving the folder.
TEST_F(AssetRoot, ATooLongRootPathIsReportedForWhatItIs) {
    // "../" plus 3000 "a/" is 6003 bytes, over the 4096 limit; the folders do not exist, and the
    // one message must not mention leaving the folder.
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
