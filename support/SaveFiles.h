#pragma once
// Writing save files and pictures so that no failure, crash or other process can leave a file
// cut, and the few folder operations the file functions need. The system side of SAVE_LOAD:
// support/posix/SaveFiles.cpp and support/windows/SaveFiles.cpp implement what this header
// declares; support/SaveFiles.cpp holds the part both share.
//
// Paths are UTF-8, relative to the working directory or absolute, with "/" between their
// parts (a Windows source takes "\" as well); a source converts them to the system's own
// form (UTF-16 for Windows) only at the system call. Nothing here raises: each call says how
// it went, and where it failed, why, in the system's own words (strerror, FormatMessageW) as
// UTF-8. "A link" is a symbolic link (on Windows also a junction or other reparse point).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmo::etc::savefiles {

// Whether anything stands at the path: a file, a folder or a link, even one that leads
// nowhere.
bool standsAt(const std::string& path);

// Whether a folder stands at the path, or a link that leads to one.
bool isFolder(const std::string& path);

// Renames what stands at `from` (a link itself, not what it leads to) to `to`, but never
// over anything standing at `to`: then the result is `taken` and both stay as they were,
// also when something appears at `to` while the call runs (one step: renameat2 with
// RENAME_NOREPLACE, MoveFileExW without MOVEFILE_REPLACE_EXISTING).
enum class Renamed { done, taken, failed };
Renamed renameAside(const std::string& from, const std::string& to, std::string& why);

// Makes the folder at the path and every missing folder above it. True when a folder stands
// there afterwards, made now or there already; else false, and why.
bool makeFolders(const std::string& path, std::string& why);

// The lock that every write of a save takes, so that two writes in one folder, from one
// process or two, follow each other: an append reads the old content and writes it back
// longer under one lock, and no other write comes in between.
//
// The save file itself cannot carry the lock: every write renames a new file over it, and a
// lock on the old file does not pass to the new one. So the lock is a file of its own in the
// save folder, kLockFileName, made when first needed (the mode a new file gets) and never
// removed: removing a lock file lets a process that waited on the old one and a newcomer
// that made a new one both hold "the" lock. The whole file is locked exclusively (flock;
// LockFileEx with LOCKFILE_EXCLUSIVE_LOCK over the whole range), so the lock is freed when
// the SaveLock is destroyed or when its process ends, however it ends; two SaveLocks on one
// folder exclude each other in one process too. Only a regular file is used as the lock: a
// link at that name is never followed, and a link, a folder or a FIFO there fails the lock.
//
// Taking the lock waits at most `patience` for another holder to free it, and takes its turn
// as soon as the holder lets go (a blocking wait, not polling, which a process saving in a
// loop would starve: a blocking flock in a helper thread; LockFileEx on a handle opened
// with FILE_FLAG_OVERLAPPED, waited on with a timeout and cancelled with CancelIoEx). A hung
// or hostile process that keeps the lock fails it instead of stalling the caller for good.
// Where the file system keeps no locks at all, the lock counts as held: there is nothing to
// wait for.
class SaveLock {
  public:
    static constexpr const char* kLockFileName = ".saves.lock";

    // Takes the lock of the folder ("" is the working directory; a trailing "/" is allowed).
    SaveLock(const std::string& folder, std::chrono::milliseconds patience);
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    bool held() const { return handle_ != kNoHandle; }
    // Why the lock is not held: the lock file could not be made or opened, is no regular
    // file, or another holder kept it past the patience.
    const std::string& why() const { return why_; }

  private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // the open lock file: a descriptor, or a HANDLE
    std::string why_;
};

// How a replacement went. Where it failed, the file stayed exactly as it was.
struct Replaced {
    enum class Failure {
        none,
        // Nothing was written: the file may not be replaced (see replaceFile), or no
        // temporary could be made beside it (a missing folder, no right to write there).
        refused,
        // The temporary took the new content only in part (a full disk, a file-size limit),
        // or it could not be flushed or renamed over the file.
        writing,
    };
    Failure failure = Failure::none;
    std::string why;

    explicit operator bool() const { return failure == Failure::none; }
};

// Replaces the whole content of the file at the path with bytes, in one step: the new
// content goes to a temporary in the folder of the file replaced, is flushed to disk, and
// the temporary is then renamed over the file (rename; ReplaceFileW, or MoveFileExW with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). A reader sees the old content or the
// new one, whole; a failed write, a full disk or a process killed at any moment leaves the
// old content whole or the new one.
//
// The file replaced is the one at the path, or, where a link stands there, the end of its
// chain of links: the link stays and its target gets the new content. Only a regular file
// the user may write is replaced: one with a write permission bit that the system lets the
// user write (so root too leaves a file without write bits alone; on Windows, one without
// the read-only attribute that opens for writing). Where nothing stands at the path a new
// file is made there, with the mode a new file gets (the umask applied); a link that leads
// nowhere is refused, so no new file is ever made where a link points. Anything else is
// refused: a folder, a FIFO, a device, a socket, a chain of links that does not end. A
// replaced file keeps its permission bits (its attributes).
//
// Temporaries are named kTemporaryPrefix and six random letters or digits. While a
// replacement runs it holds its temporary locked (never waiting for that lock: a temporary
// that someone else holds is left to them and another name drawn), and each replacement
// first removes the temporaries in its folder that nobody holds: the remains of a
// replacement that was killed. Where the system can make a file without a name (O_TMPFILE),
// the temporary is named only for the rename, so a killed replacement mostly leaves nothing.
// A temporary is made exclusively under its fresh name: a link planted in the folder is
// never followed.
Replaced replaceFile(const std::string& path, const std::string& bytes);

// The names of temporaries, for the system sources: kTemporaryPrefix and kTemporaryRandom
// letters or digits.
inline constexpr const char* kTemporaryPrefix = ".save-";
inline constexpr std::size_t kTemporaryRandom = 6;
bool isTemporaryName(const std::string& name);
// A temporary's file name (no folder) made of kTemporaryRandom random bytes.
std::string temporaryName(const unsigned char* random);

// Seams for tests; the game leaves them as they are.
struct TestSeams {
    // Temporaries are named from the start, as where the system makes no file without a
    // name (a file system without O_TMPFILE). A source that always names them ignores it.
    bool namedTemporaries = false;
    // Called with the path of each named temporary as soon as it is made, before the
    // replacement locks or writes it.
    std::function<void(const std::string& path)> temporaryMade;
};
TestSeams& testSeams();

}  // namespace velmo::etc::savefiles
