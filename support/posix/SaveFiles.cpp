// Save files on POSIX systems (Linux): the calls behind support/SaveFiles.h.
#include "support/SaveFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>

namespace velmo::etc::savefiles {

namespace fs = std::filesystem;

namespace {

std::string systemError(int code) { return std::strerror(code); }

// "" for the working directory, else the folder with one "/" after it.
std::string folderPrefix(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The folder part of a path, "/" included: "" for a bare file name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char* openable(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n == 0) errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file a write at path really replaces: the end of the chain of links standing there
// (path itself where none does), so that a save kept as a link is written through to its
// target. Empty for a chain that does not end.
std::string finalTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || std::size_t(n) >= link.size()) return {};
        link.resize(std::size_t(n));
        path = link[0] == '/' ? link : folderOf(path) + link;
    }
    return {};
}

std::string randomTemporary(const std::string& folder) {
    unsigned char random[kTemporaryRandom];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        static std::mt19937_64 fallback(std::random_device{}());
        for (unsigned char& r : random) r = static_cast<unsigned char>(fallback());
    }
    return folder + temporaryName(random);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries in the folder that no replacement holds any more: every live one
// keeps its temporary locked until the rename, so one that can be locked was left by a
// replacement that was killed (or by a program that did not lock it).
void clearStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(openable(folder));
    if (!dir) return;
    const int at = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat named;
        if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        int fd = ::openat(at, entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            fd = ::openat(at, entry->d_name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(named, held)) {
            ::unlinkat(at, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// A file a replacement may write: a regular file with a write bit (none counts as read-only,
// for root too) that the user may write.
bool mayWrite(const std::string& path, const struct stat& st) {
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Replaced failed(Replaced::Failure failure, std::string why) { return {failure, std::move(why)}; }

Replaced refused(std::string why) { return failed(Replaced::Failure::refused, std::move(why)); }

Replaced writingFailed(int code) { return failed(Replaced::Failure::writing, systemError(code)); }

// The new content into the temporary, flushed to disk, with the mode the replaced file had:
// 0, or the error of the step that failed.
int fill(int fd, const std::optional<mode_t>& mode, const std::string& bytes) {
    if (mode && ::fchmod(fd, *mode) != 0) return errno;
    if (!writeAll(fd, bytes)) return errno;
    if (::fsync(fd) != 0) return errno;
    return 0;
}

// Renames the filled temporary over the target; its name is gone afterwards either way.
// Closing drops its lock, once nothing can find the temporary any more.
Replaced renameOver(int fd, const std::string& temp, const std::string& target) {
    const bool ok = ::rename(temp.c_str(), target.c_str()) == 0;
    const int code = errno;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    return ok ? Replaced() : writingFailed(code);
}

// The temporary made without a name, filled, then named at the last moment: until then a
// killed replacement leaves nothing behind. Empty where the system cannot do so here (no
// O_TMPFILE on this file system, no /proc to name it through): the caller goes on with a
// named temporary.
std::optional<Replaced> replaceThroughUnnamed(const std::string& folder,
                                              const std::optional<mode_t>& mode,
                                              const std::string& bytes, const std::string& target) {
    const int fd = ::open(openable(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return std::nullopt;
    // Nothing else can reach it yet, so the lock is free; never wait on it all the same.
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (const int code = fill(fd, mode, bytes)) {
        ::close(fd);
        return writingFailed(code);
    }
    // A name taken already is a clash of random names: draw again.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int tries = 0; tries < 100; ++tries) {
        const std::string temp = randomTemporary(folder);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0))
            return renameOver(fd, temp, target);
        if (errno != EEXIST) break;
    }
    ::close(fd);
    return std::nullopt;
}

// A temporary under a fresh name of its own, made exclusively, locked without waiting.
Replaced replaceThroughNamed(const std::string& folder, const std::optional<mode_t>& mode,
                             const std::string& bytes, const std::string& target) {
    int lastError = EEXIST;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string temp = randomTemporary(folder);
        const int fd =
            ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return refused(systemError(errno));
        }
        if (testSeams().temporaryMade) testSeams().temporaryMade(temp);
        // Someone got hold of it between the making and the lock: another replacement that
        // takes it for stale and removes it, or a process that means to keep it. Never wait
        // on it: leave it (removed where it is still ours) and draw another name. Where the
        // file system keeps no locks, no replacement clears anything either.
        struct stat held, named;
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!locked && (errno == EWOULDBLOCK || errno == EINTR)) {
            lastError = EWOULDBLOCK;
            if (::fstat(fd, &held) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
                sameFile(held, named))
                ::unlink(temp.c_str());
            ::close(fd);
            continue;
        }
        // Cleared as stale by another replacement before the lock was taken: start again.
        if (::fstat(fd, &held) != 0 || ::lstat(temp.c_str(), &named) != 0 ||
            !sameFile(held, named)) {
            ::close(fd);
            continue;
        }
        if (const int code = fill(fd, mode, bytes)) {
            ::unlink(temp.c_str());
            ::close(fd);
            return writingFailed(code);
        }
        return renameOver(fd, temp, target);
    }
    return refused("no temporary could be made beside the file: " + systemError(lastError));
}

// Takes the lock on the open file, waiting at most `patience`: 0, ETIMEDOUT (the descriptor
// then belongs to a thread that waits on and frees it, and closes it), or another error.
// The wait is the system's own blocking flock, so a waiter takes its turn as soon as the
// holder lets go; polling would have to catch a free moment, which a process saving in a
// loop hardly leaves. The blocking call cannot be cut short, so it runs in a thread of its
// own, left to wait where the patience runs out. Where the file system keeps no locks at
// all, the lock counts as taken: there is nothing to wait for. (A flock belongs to the open
// file, so a child forked while it is held holds it too, until it closes its copy.)
int lockWithin(int fd, std::chrono::milliseconds patience) {
    const auto unlocked = [](int code) { return code == EWOULDBLOCK || code == EINTR; };
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || !unlocked(errno)) return 0;
    if (patience <= std::chrono::milliseconds(0)) return ETIMEDOUT;
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<int> result;
        bool abandoned = false;
    };
    const auto wait = std::make_shared<Wait>();
    std::thread waiter;
    try {
        waiter = std::thread([wait, fd] {
            int code;
            do code = ::flock(fd, LOCK_EX) == 0 ? 0 : errno;
            while (code == EINTR);
            const std::lock_guard<std::mutex> lock(wait->mutex);
            if (wait->abandoned) {
                ::close(fd);
                return;
            }
            wait->result = code;
            wait->done.notify_one();
        });
    } catch (const std::system_error& e) {
        return e.code().value() ? e.code().value() : EAGAIN;
    }
    std::unique_lock<std::mutex> lock(wait->mutex);
    if (!wait->done.wait_for(lock, patience, [&] { return wait->result.has_value(); })) {
        wait->abandoned = true;
        lock.unlock();
        waiter.detach();
        return ETIMEDOUT;
    }
    lock.unlock();
    waiter.join();
    return *wait->result;
}

}  // namespace

bool standsAt(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Renamed renameAside(const std::string& from, const std::string& to, std::string& why) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Renamed::done;
    if (errno == EEXIST) return Renamed::taken;
    why = systemError(errno);
    return Renamed::failed;
}

bool makeFolders(const std::string& path, std::string& why) {
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    if (!ec) return true;
    why = ec.message();
    return false;
}

SaveLock::SaveLock(const std::string& folder, std::chrono::milliseconds patience) {
    const std::string file = folderPrefix(folder) + kLockFileName;
    // O_NONBLOCK: a FIFO planted at the name does not hold up the open.
    const int fd = ::open(
        file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        why_ = "Cannot open " + file + ": " + systemError(errno);
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why_ = "Cannot lock " + file + ": not a regular file";
        ::close(fd);
        return;
    }
    switch (const int code = lockWithin(fd, patience)) {
        case 0:
            handle_ = fd;
            return;
        case ETIMEDOUT:
            why_ = "Cannot lock " + file + ": another process holds it";
            return;  // the descriptor went to the waiting thread
        default:
            why_ = "Cannot lock " + file + ": " + systemError(code);
            ::close(fd);
            return;
    }
}

SaveLock::~SaveLock() {
    if (held()) ::close(static_cast<int>(handle_));
}

Replaced replaceFile(const std::string& path, const std::string& bytes) {
    const std::string target = finalTarget(path);
    if (target.empty()) return refused(systemError(ELOOP));
    std::optional<mode_t> mode;
    struct stat old;
    if (::lstat(target.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return refused("not a regular file");
        if (!mayWrite(target, old)) return refused("it is read-only");
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return refused(systemError(errno));
    } else if (target != path) {
        return refused("it is a link that leads nowhere");
    }
    const std::string folder = folderOf(target);
    clearStaleTemporaries(folder);
    if (!testSeams().namedTemporaries) {
        if (std::optional<Replaced> done = replaceThroughUnnamed(folder, mode, bytes, target))
            return *done;
    }
    return replaceThroughNamed(folder, mode, bytes, target);
}

}  // namespace velmo::etc::savefiles
