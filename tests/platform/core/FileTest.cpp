// Reading files that may be hostile: only regular files, within a bound, inside a folder,
// read from the one open that was checked. What needs the system's own kinds of file (FIFOs,
// sockets, devices) is in posix/FileTest.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/core/File.h"

namespace fs = std::filesystem;
using plat::FileRead;

namespace {

class File : public ::testing::Test {
  protected:
    void SetUp() override {
        base = fs::temp_directory_path() /
               ("q2-file-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base / "game/data");
        fs::create_directories(base / "outside");
        write("game/data/ten.txt", "0123456789");
        write("outside/secret.txt", "secret");
        game = plat::realFolder((base / "game").string());
    }
    void TearDown() override { fs::remove_all(base); }
    void write(const std::string& rel, const std::string& bytes) {
        std::ofstream(base / rel, std::ios::binary) << bytes;
    }
    std::string at(const std::string& rel) const { return (base / rel).string(); }

    fs::path base;
    std::string game;
};

}  // namespace

TEST_F(File, ReadsARegularFileUpToItsBound) {
    EXPECT_EQ(plat::readRegularFile(at("game/data/ten.txt"), 10).bytes,
              std::optional<std::string>("0123456789"));
    const FileRead over = plat::readRegularFile(at("game/data/ten.txt"), 9);
    EXPECT_FALSE(over.bytes);
    EXPECT_EQ(over.refusal, FileRead::Refusal::tooLarge);
    EXPECT_NE(over.why.find("10 bytes"), std::string::npos) << over.why;
    write("game/data/empty.txt", "");
    EXPECT_EQ(plat::readRegularFile(at("game/data/empty.txt"), 0).bytes,
              std::optional<std::string>(""));
}

// Inside a folder: whatever the path passes through, the file opened must lie below it.
TEST_F(File, AFileMustLieInsideTheFolderItIsReadFrom) {
    fs::create_symlink("ten.txt", base / "game/data/near");
    fs::create_symlink(base / "outside/secret.txt", base / "game/data/far");
    fs::create_symlink(base / "outside", base / "game/linked");
    fs::create_symlink("../../outside/secret.txt", base / "game/data/climbing");
    struct Case {
        const char* path;
        bool read;
    };
    const Case cases[] = {{"game/data/ten.txt", true},
                          {"game/data/near", true},
                          {"game/data/../data/ten.txt", true},
                          {"game/data/far", false},
                          {"game/linked/secret.txt", false},
                          {"game/data/climbing", false},
                          {"game/data/../../outside/secret.txt", false}};
    for (const Case& c : cases) {
        const FileRead r = plat::readRegularFile(at(c.path), 100, game);
        EXPECT_EQ(r.bytes.has_value(), c.read) << c.path << ": " << r.why;
        if (!c.read) {
            EXPECT_EQ(r.refusal, FileRead::Refusal::outside) << c.path;
            EXPECT_EQ(r.resolved, plat::realFolder(at("outside")) + "/secret.txt") << c.path;
        }
    }
    // The folder itself is not a file inside it; the root holds everything.
    EXPECT_EQ(plat::readRegularFile(at("game"), 100, game).refusal, FileRead::Refusal::outside);
    EXPECT_TRUE(plat::readRegularFile(at("outside/secret.txt"), 100, "/").bytes);
    EXPECT_EQ(plat::realFolder(at("game/linked")), plat::realFolder(at("outside")));
    EXPECT_EQ(plat::realFolder(at("none")), "");
    EXPECT_EQ(plat::realFolder(at("game/data/ten.txt")), "") << "a file is no folder";
}

// A folder or a missing file is refused at once, and so is a sparse file far over the bound,
// before anything is read, and a path longer than the system takes.
TEST_F(File, RefusesWhatIsNoRegularFileAtOnce) {
    write("game/data/sparse", "");
    fs::resize_file(base / "game/data/sparse", std::uintmax_t(1) << 30);
    struct Case {
        std::string path;
        FileRead::Refusal refusal;
    };
    const Case cases[] = {{"game/data", FileRead::Refusal::notRegular},
                          {"game/data/none", FileRead::Refusal::missing},
                          {"game/data/none/deeper.txt", FileRead::Refusal::missing},
                          {"game/data/sparse", FileRead::Refusal::tooLarge},
                          {"game/" + std::string(5000, 'a'), FileRead::Refusal::unreadable},
                          {"", FileRead::Refusal::missing}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const FileRead r = plat::readRegularFile(c.path.empty() ? "" : at(c.path), 1 << 20);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
        EXPECT_FALSE(r.bytes) << c.path;
        EXPECT_EQ(r.refusal, c.refusal) << c.path.substr(0, 40) << ": " << r.why;
        EXPECT_FALSE(r.why.empty()) << c.path;
    }
}

// One file reached by several paths (other spellings, links, a hard link) is one identity;
// another file, or the same file written since, is another.
TEST_F(File, EveryPathToOneFileGivesOneIdentity) {
    fs::create_symlink("data", base / "game/same");
    fs::create_symlink("ten.txt", base / "game/data/link.txt");
    fs::create_hard_link(base / "game/data/ten.txt", base / "game/data/hard.txt");
    write("game/data/other.txt", "0123456789");
    const FileRead first = plat::readRegularFile(at("game/data/ten.txt"), 100, game);
    ASSERT_TRUE(first.bytes);
    for (const char* path :
         {"game/data/./ten.txt", "game//data///ten.txt", "game/data/../data/ten.txt",
          "game/same/ten.txt", "game/data/link.txt", "game/data/hard.txt"}) {
        const FileRead r = plat::readRegularFile(at(path), 100, game);
        EXPECT_TRUE(r.bytes) << path << ": " << r.why;
        EXPECT_EQ(r.id, first.id) << path;
    }
    EXPECT_NE(plat::readRegularFile(at("game/data/other.txt"), 100, game).id, first.id);
    fs::last_write_time(base / "game/data/ten.txt",
                        fs::last_write_time(base / "game/data/ten.txt") + std::chrono::seconds(10));
    EXPECT_NE(plat::readRegularFile(at("game/data/ten.txt"), 100, game).id, first.id)
        << "written since";
}

// What is read comes from the file that was opened and checked: a link to elsewhere swapped
// in for it afterwards is not followed, and a file that grew past its bound since is refused.
TEST_F(File, TheBytesReadAreThoseOfTheFileChecked) {
    FileRead found;
    plat::OpenFile file = plat::openRegularFile(at("game/data/ten.txt"), 10, game, found);
    ASSERT_TRUE(file) << found.why;
    EXPECT_EQ(file.path(), at("game/data/ten.txt"));
    EXPECT_EQ(file.resolved(), game + "/data/ten.txt");
    EXPECT_EQ(found.resolved, file.resolved());
    EXPECT_EQ(file.id(), found.id);
    EXPECT_EQ(file.size(), 10u);
    fs::remove(base / "game/data/ten.txt");
    fs::create_symlink(base / "outside/secret.txt", base / "game/data/ten.txt");
    EXPECT_EQ(file.readAll().bytes, std::optional<std::string>("0123456789"));
    EXPECT_EQ(plat::readRegularFile(at("game/data/ten.txt"), 10, game).refusal,
              FileRead::Refusal::outside);

    write("game/data/grows.txt", "0123456789");
    plat::OpenFile grows = plat::openRegularFile(at("game/data/grows.txt"), 10, game, found);
    ASSERT_TRUE(grows);
    std::ofstream(base / "game/data/grows.txt", std::ios::app) << "more";
    const FileRead r = grows.readAll();
    EXPECT_FALSE(r.bytes);
    EXPECT_EQ(r.refusal, FileRead::Refusal::tooLarge);

    plat::OpenFile moved = std::move(grows);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(grows);  // NOLINT: a moved-from file is closed
    EXPECT_FALSE(plat::OpenFile().readAll().bytes);
}
