// File functions, each test in a working directory of its own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/Error.h"
#include "platform/display/BitmapData.h"
#include "support/SAVE_LOAD.h"
#include "tests/support/TestAssets.h"

namespace fs = std::filesystem;
using velmo::etc::SAVE_LOAD;

namespace {

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SaveLoad : public ::testing::Test {
protected:
    void SetUp() override {
        static int n = 0;
        dir_ = testsupport::tempRoot() / ("cwd" + std::to_string(n++));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        fs::current_path(dir_);
        SAVE_LOAD::_saveDir = u"Save/";
        SAVE_LOAD::_saveExp = u".dat";
    }
    void TearDown() override { fs::current_path(old_); }

    fs::path dir_, old_;
};

bool isPlaceholder(const plat::BitmapData& b) {
    return b.width() == 100 && b.height() == 100 && b.getPixel32(0, 0) == 0xCCCCCCCCu &&
           b.getPixel32(99, 99) == 0xCCCCCCCCu && b.getPixel32(50, 37) == 0xCCCCCCCCu;
}

}  // namespace

TEST_F(SaveLoad, LoadOfANameNeverSavedIsEmpty) { EXPECT_EQ(SAVE_LOAD::Load(u"never"), u""); }

TEST_F(SaveLoad, SaveAddAppendsLines) {
    SAVE_LOAD::SaveAdd(u"n", u"x");
    SAVE_LOAD::SaveAdd(u"n", u"y");
    EXPECT_EQ(read("Save/n.dat"), "x\ny\n");
    EXPECT_EQ(SAVE_LOAD::Load(u"n"), u"x\ny\n");
    EXPECT_TRUE(SAVE_LOAD::CheckSave(u"n"));
    EXPECT_TRUE(SAVE_LOAD::CheckSaveFile(u"n"));
    EXPECT_FALSE(SAVE_LOAD::CheckSave(u"m"));
    EXPECT_FALSE(SAVE_LOAD::CheckSaveFile(u"m"));
}

TEST_F(SaveLoad, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
    SAVE_LOAD::Save(u"n", u"a long first content");
    SAVE_LOAD::Save(u"n", u"短い");
    EXPECT_EQ(SAVE_LOAD::Load(u"n"), u"短い");
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator("Save")) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"n.dat"});
}

TEST_F(SaveLoad, SaveUsesTheSaveFolderAndEnding) {
    SAVE_LOAD::_saveDir = u"slots/";
    SAVE_LOAD::_saveExp = u".txt";
    SAVE_LOAD::Save(u"one", u"1");
    EXPECT_EQ(read("slots/one.txt"), "1");
}

TEST_F(SaveLoad, APlainFileNamedSaveIsRenamedAndKept) {
    testsupport::writeFile("Save", "old");
    SAVE_LOAD::Save(u"n", u"data");
    EXPECT_TRUE(fs::is_directory("Save"));
    EXPECT_EQ(read("Save_"), "old");
    EXPECT_EQ(read("Save/n.dat"), "data");
}

TEST_F(SaveLoad, TheRenameNeverReplacesWhatIsAlreadyThere) {
    testsupport::writeFile("Save", "in the way");
    testsupport::writeFile("Save_", "precious");
    EXPECT_THROW(SAVE_LOAD::Save(u"n", u"data"), plat::Error);
    EXPECT_EQ(read("Save_"), "precious");
    EXPECT_EQ(read("Save"), "in the way");
    // SaveAdd catches it.
    EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(u"n", u"x"));
}

TEST_F(SaveLoad, ASaveNameInAMissingSubfolderWritesNothingAndRaisesNothing) {
    EXPECT_NO_THROW(SAVE_LOAD::Save(u"sub/x", u"data"));
    EXPECT_FALSE(fs::exists("Save/sub"));
    EXPECT_TRUE(fs::is_empty("Save"));
    EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(u"sub/x", u"data"));
}

TEST_F(SaveLoad, ASaveNameIsUsedUnchangedInThePath) {
    // Nothing is escaped, trimmed or re-encoded on the way to the file name.
    const plat::String names[] = {u" 雨 の日 ", u"a b'c\"d", u"%s$HOME*", u"x.dat"};
    for (const plat::String& name : names) {
        SCOPED_TRACE(plat::toUtf8(name));
        SAVE_LOAD::Save(name, u"v" + name);
        const fs::path file = "Save/" + plat::toUtf8(name) + ".dat";  // bytes as they are
        EXPECT_EQ(read(file), "v" + plat::toUtf8(name));
        EXPECT_EQ(SAVE_LOAD::Load(name), u"v" + name);
    }
    int files = 0;
    for (const auto& e : fs::directory_iterator("Save")) files += e.is_regular_file();
    EXPECT_EQ(files, 4);
}

TEST_F(SaveLoad, LoadOfAFolderRaisesAndSaveAddSwallowsIt) {
    fs::create_directories("Save/d.dat");
    EXPECT_THROW(SAVE_LOAD::Load(u"d"), plat::Error);
    EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(u"d", u"x"));
    EXPECT_TRUE(fs::is_directory("Save/d.dat"));
}

TEST_F(SaveLoad, CheckDir2Make4path) {
    SAVE_LOAD::CheckDir2Make4path(u"a/b/c.txt");
    EXPECT_TRUE(fs::is_directory("a/b"));
    EXPECT_FALSE(fs::exists("a/b/c.txt"));
    SAVE_LOAD::CheckDir2Make4path(u"x/y/");
    EXPECT_TRUE(fs::is_directory("x/y"));
    SAVE_LOAD::CheckDir2Make4path(u"lone");
    EXPECT_FALSE(fs::exists("lone"));
    // An absolute path starts at the root, which is there already.
    const plat::String abs = plat::fromUtf8((dir_ / "abs/z/").string());
    SAVE_LOAD::CheckDir2Make4path(abs);
    EXPECT_TRUE(fs::is_directory(dir_ / "abs/z"));
}

TEST_F(SaveLoad, CheckFileSeesFilesAndFolders) {
    testsupport::writeFile("f", "1");
    fs::create_directory("d");
    EXPECT_TRUE(SAVE_LOAD::CheckFile(u"f"));
    EXPECT_TRUE(SAVE_LOAD::CheckFile(u"d"));
    EXPECT_FALSE(SAVE_LOAD::CheckFile(u"nothing"));
}

TEST_F(SaveLoad, SaveBitmapWritesAPngThatDecodesToTheSamePixels) {
    plat::BitmapData picture(7, 5, true, 0x00000000);
    picture.setPixel32(0, 0, 0xFFFF0000);
    picture.setPixel32(6, 4, 0xFF00FF00);
    picture.setPixel32(3, 2, 0x800000FF);
    SAVE_LOAD saver;
    saver.SaveBitmap(u"shot", picture);
    ASSERT_TRUE(fs::exists("shot.png"));
    auto back = SAVE_LOAD::getImage(u"shot.png");
    ASSERT_EQ(back->width(), 7);
    ASSERT_EQ(back->height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(back->getPixel32(x, y), picture.getPixel32(x, y)) << x << "," << y;
}

TEST_F(SaveLoad, SaveBitmapIntoAMissingFolderRaises) {
    SAVE_LOAD saver;
    plat::BitmapData picture(2, 2);
    EXPECT_THROW(saver.SaveBitmap(u"missing/shot", picture), plat::Error);
    plat::BitmapData empty(0, 0);
    EXPECT_THROW(saver.SaveBitmap(u"empty", empty), plat::Error);
}

TEST_F(SaveLoad, GetImageGivesThePlaceholderForWhatIsNoPicture) {
    testsupport::writeFile("text.png", "just some text");
    const std::string png = testsupport::solid(20, 20, 0xFF123456)->encodePng();
    testsupport::writeFile("cut.png", png.substr(0, png.size() / 2));
    testsupport::writeFile("empty.png", "");
    fs::create_directory("folder.png");
    for (const char16_t* path : {u"missing.png", u"text.png", u"cut.png", u"empty.png", u"folder.png"}) {
        SCOPED_TRACE(plat::toUtf8(path));
        auto image = SAVE_LOAD::getImage(path);
        ASSERT_TRUE(image);
        EXPECT_TRUE(isPlaceholder(*image));
    }
    // A fresh placeholder each time: drawing on one does not change the next.
    SAVE_LOAD::getImage(u"missing.png")->fillRect({0, 0, 100, 100}, 0);
    EXPECT_TRUE(isPlaceholder(*SAVE_LOAD::getImage(u"missing.png")));
}

// /proc takes no new folders or files, whoever asks.
TEST_F(SaveLoad, AnUnwritableWorkingDirectory) {
    fs::current_path("/proc");
    EXPECT_THROW(SAVE_LOAD::Save(u"n", u"x"), plat::Error);
    EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(u"n", u"x"));
    EXPECT_EQ(SAVE_LOAD::Load(u"n"), u"");
    SAVE_LOAD saver;
    plat::BitmapData picture(2, 2);
    EXPECT_THROW(saver.SaveBitmap(u"shot", picture), plat::Error);
    EXPECT_TRUE(isPlaceholder(*SAVE_LOAD::getImage(u"shot.png")));
}

// A link planted where a fixed temporary name would be must not be followed: the file it
// points to outside the save folder stays as it was.
TEST_F(SaveLoad, SaveNeverWritesThroughALinkPlantedBesideTheFile) {
    fs::create_directories("Save");
    std::ofstream("outside.txt") << "keep me";
    for (const char* planted : {"Save/n.dat.tmp", "Save/n.tmp", "Save/.n.dat.tmp"})
        fs::create_symlink(dir_ / "outside.txt", planted);
    SAVE_LOAD::Save(u"n", u"the save");
    EXPECT_EQ(read("outside.txt"), "keep me");
    EXPECT_EQ(read("Save/n.dat"), "the save");
    EXPECT_FALSE(fs::is_symlink("Save/n.dat"));
    EXPECT_TRUE(fs::is_symlink("Save/n.dat.tmp"));
}

// File names of up to 255 bytes are legal, so save names of up to 251 (+ ".dat"); the
// temporary must fit beside every one of them.
TEST_F(SaveLoad, TheLongestLegalSaveNamesCanBeSaved) {
    for (std::size_t length : {248u, 250u, 251u}) {
        const std::string name(length, 'a');
        const plat::String saveName = plat::fromUtf8(name);
        SAVE_LOAD::Save(saveName, u"long");
        EXPECT_EQ(read("Save/" + name + ".dat"), "long") << length;
        SAVE_LOAD::SaveAdd(saveName, u"more");
        EXPECT_EQ(SAVE_LOAD::Load(saveName), u"longmore\n") << length;
    }
}

TEST_F(SaveLoad, ReplacingTheFileKeepsItsPermissionBits) {
    SAVE_LOAD::Save(u"n", u"first");
    for (fs::perms bits : {fs::perms::owner_read, fs::perms::owner_read | fs::perms::owner_write |
                                                       fs::perms::group_read}) {
        fs::permissions("Save/n.dat", bits);
        SAVE_LOAD::Save(u"n", u"again");
        EXPECT_EQ(read("Save/n.dat"), "again");
        EXPECT_EQ(fs::status("Save/n.dat").permissions() & fs::perms::mask, bits);
        SAVE_LOAD::SaveAdd(u"n", u"x");
        EXPECT_EQ(fs::status("Save/n.dat").permissions() & fs::perms::mask, bits);
    }
}

// A save kept as a link (into a folder of its own, say) stays a link: its target is written.
TEST_F(SaveLoad, ASaveFileThatIsALinkIsWrittenThrough) {
    fs::create_directories("Save");
    fs::create_directories("elsewhere");
    std::ofstream("elsewhere/real.dat") << "old";
    fs::create_symlink("../elsewhere/real.dat", "Save/n.dat");
    SAVE_LOAD::Save(u"n", u"new");
    EXPECT_TRUE(fs::is_symlink("Save/n.dat"));
    EXPECT_EQ(read("elsewhere/real.dat"), "new");
    SAVE_LOAD::SaveAdd(u"n", u"line");
    EXPECT_TRUE(fs::is_symlink("Save/n.dat"));
    EXPECT_EQ(read("elsewhere/real.dat"), "newline\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("elsewhere")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"real.dat"});
}

// A write that fails part-way (the file-size limit is hit) leaves the old content whole.
TEST_F(SaveLoad, AWriteThatFailsPartWayKeepsTheOldContent) {
    const std::string old(3000, 'o');
    SAVE_LOAD::Save(u"n", plat::fromUtf8(old));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SAVE_LOAD::Save(u"n", plat::fromUtf8(std::string(5000, 'n')));
        SAVE_LOAD::SaveAdd(u"n", plat::fromUtf8(std::string(5000, 'a')));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(read("Save/n.dat"), old);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator("Save")) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"n.dat"});
}

// Appending leaves what is there byte for byte: no byte-order mark dropped, no invalid UTF-8
// turned into U+FFFD.
TEST_F(SaveLoad, SaveAddAppendsWithoutRewritingWhatIsThere) {
    std::string noise;
    unsigned seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += char(seed >> 16);
    }
    for (const std::string& before : {std::string("caf\xE9\n"), std::string("\xEF\xBB\xBFhead\n"), noise}) {
        fs::create_directories("Save");
        std::ofstream("Save/n.dat", std::ios::binary | std::ios::trunc) << before;
        SAVE_LOAD::SaveAdd(u"n", u"x");
        EXPECT_EQ(read("Save/n.dat"), before + "x\n") << before.size();
    }
}
