// File functions: what POSIX systems have and do (links, FIFOs, sockets, permission bits,
// the umask, file-size limits, processes and their locks). Each test in a working directory
// of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/display/BitmapData.h"
#include "support/SAVE_LOAD.h"
#include "support/SaveFiles.h"
#include "tests/support/SaveLoadFixture.h"
#include "tests/support/TestAssets.h"

namespace fs = std::filesystem;
namespace savefiles = velmo::etc::savefiles;
using saveload::isPlaceholder;
using saveload::kLock;
using saveload::namesIn;
using saveload::read;
using saveload::SaveLoad;
using velmo::etc::SAVE_LOAD;

namespace {

// What stands at a path, to tell that a save left it alone.
struct Standing {
    fs::file_type type;
    fs::perms perms;
    std::string content;  // of a regular file
    bool operator==(const Standing&) const = default;
};

Standing standing(const fs::path& p) {
    const fs::file_status st = fs::symlink_status(p);
    return {st.type(), st.permissions(), st.type() == fs::file_type::regular ? read(p) : ""};
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".save-", 0) == 0)
            found.push_back(e.path().filename().string());
    return found;
}

// A socket file: neither a regular file nor a FIFO, as a device would be.
void makeSocket(const fs::path& p) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << p;
    ::close(s);
}

// What a write may find in the folder: "fifo", "socket", "readonly" (0444), "folder", and
// "writable", a regular file holding the given content.
void makeTargets(const fs::path& folder, const std::string& writable) {
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
    makeSocket(folder / "socket");
    testsupport::writeFile(folder / "readonly", "read only");
    fs::permissions(folder / "readonly",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(folder / "folder");
    testsupport::writeFile(folder / "writable", writable);
}

// Runs f in a child that an alarm ends after 5 s, so a read that waits fails the test
// instead of hanging it; true when the child ran f to its end.
bool endsAtOnce(const std::function<void()>& f) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        f();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The exit code of the child, or -1 where it did not exit (a signal ended it).
int exitCodeOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The tests that go through both kinds of temporary: unnamed until the rename (O_TMPFILE),
// and named from the start, as where the file system has no unnamed files.
class SaveLoadTemporaries : public SaveLoad, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        SaveLoad::SetUp();
        savefiles::testSeams().namedTemporaries = GetParam();
    }
};

INSTANTIATE_TEST_SUITE_P(, SaveLoadTemporaries, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "named" : "unnamed");
                         });

}  // namespace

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

// (A file without write bits is not replaced at all: see above.)
TEST_P(SaveLoadTemporaries, ReplacingTheFileKeepsItsPermissionBits) {
    using fs::perms;
    SAVE_LOAD::Save(u"n", u"first");
    for (perms bits : {perms::owner_read | perms::owner_write,
                       perms::owner_read | perms::owner_write | perms::group_read,
                       perms::owner_all | perms::group_read | perms::group_write}) {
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
    for (const auto& e : fs::directory_iterator("elsewhere"))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"real.dat"});
}

// A write that fails part-way (a file-size limit is hit, as a full disk would be) leaves
// the old content whole, byte for byte, and no temporary: a save's silently, a picture's
// with an error that says the write failed.
TEST_P(SaveLoadTemporaries, AWriteThatFailsPartWayKeepsTheOldContent) {
    const std::string old(3000, 'o');
    SAVE_LOAD::Save(u"n", plat::fromUtf8(old));
    SAVE_LOAD saver;
    saver.SaveBitmap(u"shot", plat::BitmapData(3, 2, true, 0xFF102030));
    const std::string oldPicture = read("shot.png");
    // Noise does not compress: its PNG is far above the limit.
    plat::BitmapData noise(64, 64, true, 0);
    unsigned seed = 99;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel32(x, y, 0xFF000000u | (seed = seed * 1103515245u + 12345u) >> 8);
    ASSERT_GT(noise.encodePng().size(), 4096u);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SAVE_LOAD::Save(u"n", plat::fromUtf8(std::string(5000, 'n')));
        SAVE_LOAD::SaveAdd(u"n", plat::fromUtf8(std::string(5000, 'a')));
        const std::string error = testsupport::errorOf([&] { saver.SaveBitmap(u"shot", noise); });
        ::_exit(error.rfind("Error writing file shot.png: File too large", 0) == 0 ? 0 : 1);
    }
    EXPECT_EQ(exitCodeOf(child), 0) << "SaveBitmap did not raise the failed write";
    EXPECT_EQ(read("Save/n.dat"), old);
    EXPECT_EQ(read("shot.png"), oldPicture);
    EXPECT_EQ(namesIn("Save"), (std::vector<std::string>{kLock, "n.dat"}));
    EXPECT_TRUE(temporariesIn(".").empty());
}

// A save file that is a link is written through only to a regular file the user may write;
// a FIFO, a socket (standing in for a device), a folder, a file without write bits or
// nothing at all (a link that leads nowhere: no file is made where it points) stays exactly
// as it was, and so does a save file that is itself not a regular file or read-only. The
// link stays as it was too. Nothing is raised, and no temporary is left.
TEST_F(SaveLoad, ASaveReplacesOnlyARegularFileTheUserMayWrite) {
    fs::create_directories("Save");
    makeTargets(dir_ / "out", "old");
    struct Case {
        const char* saveName;
        const char* target;  // what the save file links to; null: the save file itself
        bool written;
    };
    const Case cases[] = {
        {"fifo", "../out/fifo", false},         {"socket", "../out/socket", false},
        {"readonly", "../out/readonly", false}, {"folder", "../out/folder", false},
        {"writable", "../out/writable", true},  {"new", "../out/new", false},
        {"inside", "missing.dat", false},  // nothing there, in the save folder itself
        {"chain", "fifo.dat", false},      // a link to the link to the FIFO
    };
    for (const Case& c : cases)
        fs::create_symlink(c.target, std::string("Save/") + c.saveName + ".dat");
    ASSERT_EQ(::mkfifo("Save/ownfifo.dat", 0644), 0);
    makeSocket(dir_ / "Save/ownsocket.dat");
    for (const char* readOnly : {"Save/ownreadonly.dat", "Save/ownallread.dat"})
        testsupport::writeFile(readOnly, "kept as it is\n");
    fs::permissions("Save/ownreadonly.dat", fs::perms::owner_read);  // 0400
    fs::permissions("Save/ownallread.dat",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saveName);
        const fs::path link = std::string("Save/") + c.saveName + ".dat";
        const fs::path target = fs::path("Save") / c.target;
        const Standing before = standing(target);
        const plat::String name = plat::fromUtf8(c.saveName);
        EXPECT_NO_THROW(SAVE_LOAD::Save(name, u"saved"));
        EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(name, u"line"));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.target);
        if (c.written) {
            EXPECT_EQ(read(target), "savedline\n");
        } else {
            EXPECT_TRUE(standing(target) == before);
        }
    }
    for (const char* own : {"Save/ownfifo.dat", "Save/ownsocket.dat", "Save/ownreadonly.dat",
                            "Save/ownallread.dat"}) {
        SCOPED_TRACE(own);
        const Standing before = standing(own);
        const std::string name(own + 5, std::strlen(own) - 9);
        EXPECT_NO_THROW(SAVE_LOAD::Save(plat::fromUtf8(name), u"saved"));
        EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(plat::fromUtf8(name), u"line"));
        EXPECT_TRUE(standing(own) == before);
    }
    EXPECT_TRUE(temporariesIn("Save").empty());
    EXPECT_TRUE(temporariesIn("out").empty());
}

// SaveBitmap writes the same way: through a link only into a regular file the user may
// write. A FIFO (with or without a reader), a socket (standing in for a device), a folder,
// a file without write bits (behind a link or not) or a link that leads nowhere raises as a
// failed open, at once, and stays as it was.
TEST_F(SaveLoad, SaveBitmapWritesOnlyIntoARegularFileTheUserMayWrite) {
    makeTargets(dir_ / "out", "a longer old content than the picture's bytes");
    ASSERT_EQ(::mkfifo("own.png", 0644), 0);
    testsupport::writeFile("ownreadonly.png", "read only");
    fs::permissions("ownreadonly.png", fs::perms::owner_read);
    const struct {
        const char* name;
        const char* target;  // what name.png links to; null: name.png itself
        bool written;
    } cases[] = {
        {"fifo", "out/fifo", false},         {"socket", "out/socket", false},
        {"readonly", "out/readonly", false}, {"folder", "out/folder", false},
        {"writable", "out/writable", true},  {"own", nullptr, false},
        {"dangling", "out/none", false},     {"ownreadonly", nullptr, false},
    };
    plat::BitmapData picture(3, 2, true, 0xFF102030);
    const std::string png = picture.encodePng();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = std::string(c.name) + ".png";
        if (c.target) fs::create_symlink(c.target, file);
        const fs::path target = c.target ? fs::path(c.target) : file;
        const Standing before = standing(target);
        const plat::String path = plat::fromUtf8(c.name);
        EXPECT_TRUE(endsAtOnce([&] {
            SAVE_LOAD saver;
            try {
                saver.SaveBitmap(path, picture);
            } catch (const plat::Error&) {
                if (c.written) ::_exit(1);
                return;
            }
            if (!c.written) ::_exit(1);
        }));
        if (c.written) {
            EXPECT_EQ(read(target), png);
        } else {
            EXPECT_TRUE(standing(target) == before);
        }
    }
    // A FIFO that someone reads is refused too, not written into.
    const int reader = ::open("out/fifo", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    SAVE_LOAD saver;
    EXPECT_THROW(saver.SaveBitmap(u"fifo", picture), plat::Error);
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

// Reading a save or a picture that is no regular file, or is larger than a save or a
// picture may be, fails at once: Load raises naming the file, SaveAdd adds nothing, getImage
// gives the placeholder. The large file is sparse: it takes no room on disk.
TEST_F(SaveLoad, ReadsRefuseFifosAndOversizedFilesAtOnce) {
    fs::create_directories("Save");
    ASSERT_EQ(::mkfifo("Save/fifo.dat", 0644), 0);
    ASSERT_EQ(::mkfifo("fifo.png", 0644), 0);
    testsupport::writeFile("Save/huge.dat", "");
    fs::resize_file("Save/huge.dat", (std::uintmax_t(64) << 20) + 1);
    testsupport::writeFile("huge.png", "");
    fs::resize_file("huge.png", (std::uintmax_t(64) << 20) + 1);
    for (const char* name : {"fifo", "huge"}) {
        SCOPED_TRACE(name);
        const plat::String save = plat::fromUtf8(name);
        const std::string error = testsupport::errorOf([&] { SAVE_LOAD::Load(save); });
        EXPECT_NE(error.find(std::string("Save/") + name + ".dat"), std::string::npos) << error;
        EXPECT_TRUE(endsAtOnce([&] { SAVE_LOAD::SaveAdd(save, u"x"); }));
        EXPECT_TRUE(endsAtOnce([&] {
            if (!isPlaceholder(*SAVE_LOAD::getImage(plat::fromUtf8(std::string(name) + ".png"))))
                ::_exit(1);
        }));
    }
    EXPECT_TRUE(fs::is_fifo("Save/fifo.dat"));
    EXPECT_EQ(fs::file_size("Save/huge.dat"), (std::uintmax_t(64) << 20) + 1);
}

// A save killed at any moment keeps the old content or the new one whole, and leaves at
// most the temporary of the last kill, which the next save clears.
TEST_P(SaveLoadTemporaries, SavesKilledMidWriteLeaveNoTemporaryBehind) {
    const std::string a(4 << 20, 'a'), b(4 << 20, 'b');
    const plat::String dataA = plat::fromUtf8(a), dataB = plat::fromUtf8(b);
    SAVE_LOAD::Save(u"n", dataA);
    unsigned seed = 7;
    for (int i = 0; i < 50; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (bool flip = false;; flip = !flip) SAVE_LOAD::Save(u"n", flip ? dataA : dataB);
        }
        seed = seed * 1103515245u + 12345u;
        ::usleep(2000 + (seed >> 16) % 30000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string now = read("Save/n.dat");
        ASSERT_TRUE(now == a || now == b)
            << "torn after kill " << i << ": " << now.size() << " bytes";
    }
    EXPECT_LE(temporariesIn("Save").size(), 1u);
    SAVE_LOAD::Save(u"n", u"after");
    EXPECT_TRUE(temporariesIn("Save").empty());
}

// Temporaries of our name pattern that no live save holds are cleared by the next save in
// their folder; one a save holds (locked), and files of other names, stay.
TEST_F(SaveLoad, ASaveClearsStaleTemporariesOnly) {
    fs::create_directories("Save");
    for (const char* name :
         {"Save/.save-AbC123", "Save/.save-zzzzzz", "Save/.save-long123", "Save/.saved-abcdef"})
        testsupport::writeFile(name, "left");
    testsupport::writeFile("Save/.save-HELD00", "in use");
    const int held = ::open("Save/.save-HELD00", O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    testsupport::writeFile("elsewhere", "kept");
    fs::create_symlink("../elsewhere", "Save/.save-link00");
    SAVE_LOAD::Save(u"n", u"x");
    std::vector<std::string> left = temporariesIn("Save");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".save-HELD00", ".save-link00", ".save-long123"}));
    EXPECT_EQ(read("elsewhere"), "kept");
    ::close(held);
    SAVE_LOAD::Save(u"n", u"y");
    EXPECT_FALSE(fs::exists("Save/.save-HELD00")) << "cleared once nothing holds it";
}

// A new save file gets the mode that creating a file gives under the umask.
TEST_P(SaveLoadTemporaries, ANewSaveFileFollowsTheUmask) {
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(027)}) {
        const mode_t old = ::umask(mask);
        fs::remove("Save/n.dat");
        SAVE_LOAD::Save(u"n", u"x");
        ::umask(old);
        struct stat st;
        ASSERT_EQ(::stat("Save/n.dat", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    }
}

// Names that only some systems take as they are: spaces at either end, quotes, "*".
TEST_F(SaveLoad, ASaveNameIsUsedUnchangedInThePathEvenWhereOtherSystemsRefuseIt) {
    expectSavedUnderTheirOwnNames({u" 雨 の日 ", u"a b'c\"d", u"%s$HOME*"});
}

// Two processes appending to one save at the same time: every line of both is kept, each
// process's lines in the order it added them.
TEST_P(SaveLoadTemporaries, TwoProcessesAppendingToOneSaveKeepEveryLine) {
    constexpr int kLines = 300;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = ::fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            ::close(start[1]);
            char go;
            ::read(start[0], &go, 1);  // both start together, when the pipe is closed
            for (int i = 0; i < kLines; ++i)
                SAVE_LOAD::SaveAdd(u"n",
                                   plat::fromUtf8(std::to_string(k) + " " + std::to_string(i)));
            ::_exit(0);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t child : children) EXPECT_EQ(exitCodeOf(child), 0);
    std::istringstream lines(read("Save/n.dat"));
    int next[2] = {0, 0}, kept = 0;
    for (std::string line; std::getline(lines, line); ++kept) {
        const int k = line[0] - '0';
        ASSERT_TRUE((k == 0 || k == 1) && line == std::to_string(k) + " " + std::to_string(next[k]))
            << "line " << kept << ": " << line;
        ++next[k];
    }
    EXPECT_EQ(kept, 2 * kLines);
}

// Where temporaries are named from the start, another process can open one and lock it
// before the save does. The save never waits on it: it leaves that one (removing it, as it
// is still its own) and writes through another, while the other process still holds the
// first.
TEST_F(SaveLoad, ANamedTemporaryHeldByAnotherProcessDoesNotHoldUpTheSave) {
    savefiles::testSeams().namedTemporaries = true;
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    EXPECT_TRUE(endsAtOnce([&] {
        int made = 0;
        savefiles::testSeams().temporaryMade = [&](const std::string& path) {
            if (made++) return;
            int ready[2];
            if (::pipe(ready) != 0) ::_exit(2);
            const pid_t holder = ::fork();
            if (holder == 0) {
                // Only what it needs, so that it holds no copy of the save's own lock.
                for (int fd = 3; fd < 1024; ++fd)
                    if (fd != ready[1] && fd != release[0]) ::close(fd);
                const int fd = ::open(path.c_str(), O_RDONLY);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(1);
                ::write(ready[1], "!", 1);
                char end;
                ::read(release[0], &end, 1);  // until the test lets go
                ::_exit(0);
            }
            ::close(ready[1]);
            char locked = 0;
            if (::read(ready[0], &locked, 1) != 1) ::_exit(3);
            ::close(ready[0]);
        };
        SAVE_LOAD::Save(u"n", u"saved");
        SAVE_LOAD::SaveAdd(u"n", u"line");
        if (made < 3) ::_exit(4);  // the held one, the one written instead, the append's
    }));
    EXPECT_EQ(read("Save/n.dat"), "savedline\n");
    EXPECT_TRUE(temporariesIn("Save").empty());
    ::close(release[0]);
    ::close(release[1]);
}

// The lock's name is fixed, so whatever is planted there is never followed or waited on: a
// link (to a file elsewhere or to nothing), a FIFO or a folder at that name fails every write
// of a save in the folder, and it stays as it was; a plain file there is a lock like any.
TEST_F(SaveLoad, WhatIsPlantedAtTheLocksNameIsNeverFollowed) {
    testsupport::writeFile("elsewhere", "kept");
    const struct {
        const char* folder;
        std::function<void(const fs::path&)> plant;
        bool written;
    } cases[] = {
        {"link", [](const fs::path& p) { fs::create_symlink("../elsewhere", p); }, false},
        {"dangling", [](const fs::path& p) { fs::create_symlink("../nothing", p); }, false},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, false},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, false},
        {"file", [](const fs::path& p) { testsupport::writeFile(p, "whatever"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::create_directories(c.folder);
        const fs::path lock = fs::path(c.folder) / kLock;
        c.plant(lock);
        const Standing before = standing(lock);
        SAVE_LOAD::_saveDir = plat::fromUtf8(std::string(c.folder) + "/");
        EXPECT_TRUE(endsAtOnce([] {
            SAVE_LOAD::Save(u"n", u"saved");
            SAVE_LOAD::SaveAdd(u"n", u"line");
        }));
        EXPECT_EQ(fs::exists(fs::path(c.folder) / "n.dat"), c.written);
        EXPECT_TRUE(standing(lock) == before);
    }
    EXPECT_EQ(read("elsewhere"), "kept");
    EXPECT_FALSE(fs::exists("nothing"));
}
