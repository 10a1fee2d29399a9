// Reading files that may be hostile: only regular files, within a bound, inside a folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// A FIFO without a writer, a folder or a missing file is refused without waiting; a sparse
// file far over the bound is refused before anything is read.
TEST_F(File, RefusesWhatIsNoRegularFileAtOnce) {
    ASSERT_EQ(::mkfifo(at("game/data/fifo").c_str(), 0644), 0);
    write("game/data/sparse", "");
    fs::resize_file(base / "game/data/sparse", std::uintmax_t(1) << 30);
    struct Case {
        const char* path;
        FileRead::Refusal refusal;
    };
    const Case cases[] = {{"game/data/fifo", FileRead::Refusal::notRegular},
                          {"game/data", FileRead::Refusal::notRegular},
                          {"game/data/none", FileRead::Refusal::missing},
                          {"game/data/sparse", FileRead::Refusal::tooLarge}};
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const FileRead r = plat::readRegularFile(at(c.path), 1 << 20);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
        EXPECT_FALSE(r.bytes) << c.path;
        EXPECT_EQ(r.refusal, c.refusal) << c.path << ": " << r.why;
        EXPECT_FALSE(r.why.empty()) << c.path;
    }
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
}
