// The save files' system interface: what holds on every system. Each test in a working
// directory of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/SaveFiles.h"
#include "tests/support/SaveLoadFixture.h"
#include "tests/support/TestAssets.h"

namespace fs = std::filesystem;
namespace savefiles = velmo::etc::savefiles;
using namespace std::chrono_literals;
using savefiles::Renamed;
using savefiles::Replaced;
using savefiles::SaveLock;
using saveload::kLock;
using saveload::namesIn;
using saveload::read;
using saveload::SaveFiles;

TEST_F(SaveFiles, StandsAtAndIsFolder) {
    testsupport::writeFile("file", "x");
    fs::create_directory("folder");
    EXPECT_TRUE(savefiles::standsAt("file"));
    EXPECT_FALSE(savefiles::isFolder("file"));
    EXPECT_TRUE(savefiles::standsAt("folder"));
    EXPECT_TRUE(savefiles::isFolder("folder/"));
    EXPECT_FALSE(savefiles::standsAt("missing"));
    EXPECT_FALSE(savefiles::isFolder("missing"));
}

TEST_F(SaveFiles, RenameAsideNeverReplaces) {
    testsupport::writeFile("a", "A");
    testsupport::writeFile("b", "B");
    std::string why;
    EXPECT_EQ(savefiles::renameAside("a", "b", why), Renamed::taken);
    EXPECT_EQ(read("a"), "A");
    EXPECT_EQ(read("b"), "B");
    EXPECT_EQ(savefiles::renameAside("a", "c", why), Renamed::done);
    EXPECT_FALSE(fs::exists("a"));
    EXPECT_EQ(read("c"), "A");
    EXPECT_EQ(savefiles::renameAside("missing", "d", why), Renamed::failed);
    EXPECT_FALSE(why.empty());
}

TEST_F(SaveFiles, MakeFolders) {
    std::string why;
    EXPECT_TRUE(savefiles::makeFolders("a/b/c", why)) << why;
    EXPECT_TRUE(fs::is_directory("a/b/c"));
    EXPECT_TRUE(savefiles::makeFolders("a/b", why)) << "there already";
    testsupport::writeFile("file", "in the way");
    EXPECT_FALSE(savefiles::makeFolders("file/sub", why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(read("file"), "in the way");
}

// A new file is made; an old one gets the new content whole; a folder, or a file in a
// folder that does not exist, is refused with a reason, and nothing is left behind.
TEST_F(SaveFiles, ReplaceFile) {
    EXPECT_TRUE(savefiles::replaceFile("f", "first"));
    EXPECT_EQ(read("f"), "first");
    EXPECT_TRUE(savefiles::replaceFile("f", std::string(100000, 'x')));
    EXPECT_EQ(read("f"), std::string(100000, 'x'));
    EXPECT_TRUE(savefiles::replaceFile("f", ""));
    EXPECT_EQ(read("f"), "");
    fs::create_directory("folder");
    for (const char* path : {"folder", "missing/f"}) {
        SCOPED_TRACE(path);
        const Replaced replaced = savefiles::replaceFile(path, "x");
        EXPECT_EQ(replaced.failure, Replaced::Failure::refused);
        EXPECT_FALSE(replaced.why.empty());
    }
    EXPECT_TRUE(fs::is_empty("folder"));
    EXPECT_EQ(namesIn("."), (std::vector<std::string>{"f", "folder"}));
}

TEST_F(SaveFiles, TemporaryNames) {
    const unsigned char random[savefiles::kTemporaryRandom] = {0, 25, 26, 61, 62, 255};
    const std::string name = savefiles::temporaryName(random);
    EXPECT_EQ(name, ".save-AZa9AH");
    EXPECT_TRUE(savefiles::isTemporaryName(name));
    for (const char* other : {".save-AbC12", ".save-AbC1234", ".save-AbC12.", ".saved-AbC123",
                              "save-AbC123", ".save-", kLock.c_str()})
        EXPECT_FALSE(savefiles::isTemporaryName(other)) << other;
}

// One holder at a time, in one process too; the lock file stays for the next holder. A lock
// in a folder that does not exist is not held, and says which file it could not make.
TEST_F(SaveFiles, ALockHasOneHolderAtATime) {
    fs::create_directory("f");
    {
        const SaveLock first("f", 0ms);
        ASSERT_TRUE(first.held()) << first.why();
        const SaveLock second("f/", 50ms);
        EXPECT_FALSE(second.held());
        EXPECT_NE(second.why().find("f/" + kLock), std::string::npos) << second.why();
        EXPECT_TRUE(SaveLock("", 0ms).held()) << "another folder, another lock";
    }
    EXPECT_TRUE(SaveLock("f", 5s).held());
    EXPECT_EQ(namesIn("f"), std::vector<std::string>{kLock});
    const SaveLock missing("missing", 0ms);
    EXPECT_FALSE(missing.held());
    EXPECT_NE(missing.why().find("missing/" + kLock), std::string::npos) << missing.why();
}

// A waiter does not wait for its patience to run out: it takes the lock once the holder
// lets go.
TEST_F(SaveFiles, AWaiterTakesTheLockWhenTheHolderLetsGo) {
    auto holder = std::make_unique<SaveLock>("", 0ms);
    ASSERT_TRUE(holder->held());
    std::thread letGo([&] {
        std::this_thread::sleep_for(100ms);
        holder.reset();
    });
    const SaveLock waiter("", 60s);
    letGo.join();
    EXPECT_TRUE(waiter.held()) << waiter.why();
}
