// Reading files that may be hostile, with the kinds of file and the races of POSIX systems:
// what is no regular file is refused before it is opened, and a path whose links change while
// it is read never leads out of its folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/core/File.h"

namespace fs = std::filesystem;
using plat::FileRead;

namespace {

class PosixFile : public ::testing::Test {
  protected:
    void SetUp() override {
        base = fs::temp_directory_path() /
               ("q2-posix-file-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base);
        fs::create_directories(base / "game/data/dir");
        fs::create_directories(base / "outside/dir");
        write("game/data/ten.txt", "0123456789");
        write("game/data/dir/x.txt", "inside");
        write("outside/secret.txt", "secret");
        write("outside/dir/x.txt", "secret");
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

// A FIFO without a writer, a socket and a device are refused as what they are, at once: none
// is opened (opening a socket fails, so a refusal that says "not a regular file" for it was
// made before any open). So are a regular file named as a folder and links that never end.
TEST_F(PosixFile, WhatIsNoRegularFileIsRefusedUnopened) {
    ASSERT_EQ(::mkfifo(at("game/data/fifo").c_str(), 0644), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = at("game/data/socket");
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A character device like the system's null device, where this user may make one.
    const bool device = ::mknod(at("game/data/device").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
    fs::create_symlink("loop2", base / "game/data/loop1");
    fs::create_symlink("loop1", base / "game/data/loop2");
    struct Case {
        const char* path;
        FileRead::Refusal refusal;
    };
    std::vector<Case> cases = {{"game/data/fifo", FileRead::Refusal::notRegular},
                               {"game/data/socket", FileRead::Refusal::notRegular},
                               {"game/data/ten.txt/", FileRead::Refusal::unreadable},
                               {"game/data/ten.txt/x", FileRead::Refusal::unreadable},
                               {"game/data/loop1", FileRead::Refusal::unreadable}};
    if (device) cases.push_back({"game/data/device", FileRead::Refusal::notRegular});
    for (const Case& c : cases) {
        for (const std::string& inside : {std::string(), game}) {
            const auto start = std::chrono::steady_clock::now();
            const FileRead r = plat::readRegularFile(at(c.path), 1 << 20, inside);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.path;
            EXPECT_FALSE(r.bytes) << c.path;
            EXPECT_EQ(r.refusal, c.refusal) << c.path << ": " << r.why;
            EXPECT_FALSE(r.why.empty()) << c.path;
        }
    }
    ::close(sock);
}

// Links swapped back and forth between a file inside the folder and one outside, and a folder
// of the path swapped between one inside and one outside, while the file is read over and
// over: each read gives the inside file or is refused, never the file outside.
TEST_F(PosixFile, LinksChangingDuringTheReadsNeverLeadOut) {
    fs::create_symlink("ten.txt", base / "game/data/flip");
    fs::create_symlink("dir", base / "game/data/flipdir");
    std::atomic<bool> done = false;
    std::thread swapper([&] {
        const fs::path fileLink = base / "game/data/flip", dirLink = base / "game/data/flipdir";
        const fs::path next = base / "game/data/next";
        for (int i = 0; !done; ++i) {
            // A new link put in place by a rename: the name always exists.
            fs::create_symlink(i % 2 ? fs::path("ten.txt") : base / "outside/secret.txt", next);
            fs::rename(next, fileLink);
            fs::create_symlink(i % 2 ? fs::path("dir") : base / "outside/dir", next);
            fs::rename(next, dirLink);
        }
    });
    int inside = 0, refused = 0;
    for (int i = 0; i < 2000; ++i) {
        for (const char* path : {"game/data/flip", "game/data/flipdir/x.txt"}) {
            const FileRead r = plat::readRegularFile(at(path), 100, game);
            if (r.bytes) {
                EXPECT_NE(*r.bytes, "secret") << path << " was read from outside";
                ++inside;
            } else {
                EXPECT_NE(r.refusal, FileRead::Refusal::none) << path;
                ++refused;
            }
        }
    }
    done = true;
    swapper.join();
    EXPECT_EQ(inside + refused, 4000);
}
