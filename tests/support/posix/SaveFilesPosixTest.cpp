// The save files' system interface on POSIX systems: links and other processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "support/SaveFiles.h"
#include "tests/support/SaveLoadFixture.h"
#include "tests/support/TestAssets.h"

namespace fs = std::filesystem;
namespace savefiles = velmo::etc::savefiles;
using namespace std::chrono_literals;
using savefiles::Renamed;
using savefiles::SaveLock;
using saveload::read;
using saveload::SaveFiles;

// A link counts as standing there even where it leads nowhere; a link to a folder is a
// folder; renaming a link moves the link, not what it leads to.
TEST_F(SaveFiles, Links) {
    fs::create_directory("folder");
    testsupport::writeFile("target", "t");
    fs::create_symlink("nothing", "dangling");
    fs::create_symlink("folder", "toFolder");
    fs::create_symlink("target", "toTarget");
    EXPECT_TRUE(savefiles::standsAt("dangling"));
    EXPECT_FALSE(savefiles::isFolder("dangling"));
    EXPECT_TRUE(savefiles::isFolder("toFolder"));
    std::string why;
    EXPECT_EQ(savefiles::renameAside("toTarget", "moved", why), Renamed::done);
    EXPECT_TRUE(fs::is_symlink("moved"));
    EXPECT_EQ(read("target"), "t");
    EXPECT_EQ(savefiles::renameAside("moved", "dangling", why), Renamed::taken)
        << "a link that leads nowhere is something in the way too";
    EXPECT_TRUE(fs::is_symlink("moved"));
}

// Another process that keeps the lock fails it once the patience runs out, and the lock is
// free again as soon as that process ends, killed as it is.
TEST_F(SaveFiles, ALockThatAnotherProcessKeepsFailsAndIsFreedWhenItEnds) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const SaveLock lock("", 0ms);
        ::write(ready[1], lock.held() ? "!" : "?", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, '!');
    {
        const SaveLock waiter("", 200ms);
        EXPECT_FALSE(waiter.held());
        EXPECT_NE(waiter.why().find("another process holds it"), std::string::npos) << waiter.why();
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(SaveLock("", 5s).held());
}
