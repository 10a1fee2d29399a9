#include "support/SAVE_LOAD.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "platform/assets/AssetLibrary.h"
#include "platform/core/Error.h"
#include "platform/core/File.h"
#include "platform/display/BitmapData.h"

namespace velmo::etc {

using plat::String;
namespace fs = std::filesystem;

String SAVE_LOAD::_saveDir = u"Save/";
String SAVE_LOAD::_saveExp = u".dat";

namespace {

fs::path toPath(const String& path) { return fs::path(plat::toUtf8(path)); }

String number(std::size_t n) { return plat::fromUtf8(std::to_string(n)); }

String systemError(int code) { return plat::fromUtf8(std::strerror(code)); }

String savePath(const String& saveName) {
    return SAVE_LOAD::_saveDir + saveName + SAVE_LOAD::_saveExp;
}

bool existsAt(const String& path) {
    std::error_code ec;
    // A dangling symbolic link is still something standing at the path.
    return fs::symlink_status(toPath(path), ec).type() != fs::file_type::not_found && !ec;
}

// The largest file read back: a save (Load, SaveAdd) and a picture (getImage). Far above
// what either holds, far below what would exhaust memory.
constexpr std::size_t kMaxSaveBytes = std::size_t(64) << 20;
constexpr std::size_t kMaxPictureBytes = plat::AssetLibrary::kMaxPictureBytes;

// The whole file as bytes; raises with the path in the text when it cannot be read. Only a
// regular file of at most maxBytes is read; a FIFO or a device is refused without waiting.
std::string readBytes(const String& path, std::size_t maxBytes) {
    plat::FileRead read = plat::readRegularFile(plat::toUtf8(path), maxBytes);
    if (!read.bytes) throw plat::Error(u"Cannot read " + path + u": " + plat::fromUtf8(read.why));
    return std::move(*read.bytes);
}

bool writeAll(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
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
        const std::size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return {};
}

// Temporaries are named ".save-" and six letters or digits, in the folder of the file they
// replace.
constexpr const char* kTempPrefix = ".save-";
constexpr std::size_t kTempRandom = 6;

bool isTemporaryName(const char* name) {
    if (std::strncmp(name, kTempPrefix, std::strlen(kTempPrefix)) != 0) return false;
    const char* rest = name + std::strlen(kTempPrefix);
    if (std::strlen(rest) != kTempRandom) return false;
    for (const char* c = rest; *c; ++c) {
        const bool letterOrDigit =
            (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

std::string temporaryName(const std::string& folder) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kTempRandom];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        static std::mt19937_64 fallback(std::random_device{}());
        for (unsigned char& r : random) r = static_cast<unsigned char>(fallback());
    }
    std::string name = folder + kTempPrefix;
    for (unsigned char r : random) name += letters[r % (sizeof letters - 1)];
    return name;
}

// Removes the temporaries in the folder that no save holds any more: every live save keeps
// its temporary locked until the rename, so one that can be locked was left by a save that
// was killed (or by a program that did not lock it).
void clearStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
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
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(at, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// A file a save may replace: only a regular file, and where the save file is a link, only a
// target the user may write (one without any write bit counts as read-only, for root too).
// A FIFO, a device or a folder is never replaced.
bool mayReplace(const std::string& target, const struct stat& st, bool throughLink) {
    if (!S_ISREG(st.st_mode)) return false;
    if (!throughLink) return true;
    return (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// The new content into the temporary, flushed to disk, with the mode the replaced file had.
bool fill(int fd, const std::optional<mode_t>& mode, const std::string& bytes) {
    return (!mode || ::fchmod(fd, *mode) == 0) && writeAll(fd, bytes) && ::fsync(fd) == 0;
}

// Renames the filled temporary over the target; its name is gone afterwards either way.
// Closing drops the lock, once nothing can find the temporary any more.
bool renameOver(int fd, const std::string& temp, const std::string& target) {
    const bool ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    return ok;
}

// Writes the file through a temporary beside it, flushed to disk and renamed over the old
// file: the old content stays whole until the new one is complete. The temporary is an
// unnamed file where the system offers one, named only for the rename, so a save killed on
// the way leaves nothing; else a fresh name of its own, created exclusively (a link planted
// in the folder is never followed). Either is locked while the save lives, which lets a
// later save clear one that a killed save left. A new file gets the mode that creating it
// gives (the umask applied by the system); a replaced one keeps its permission bits.
bool replaceFile(const String& path, const std::string& bytes) {
    const std::string given = plat::toUtf8(path);
    const std::string target = finalTarget(given);
    if (target.empty()) return false;
    std::optional<mode_t> mode;
    struct stat old;
    if (::lstat(target.c_str(), &old) == 0) {
        if (!mayReplace(target, old, target != given)) return false;
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    clearStaleTemporaries(folder);

    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::flock(fd, LOCK_EX);
        if (!fill(fd, mode, bytes)) {
            ::close(fd);
            return false;
        }
        // Named at the last moment: until here a killed save leaves nothing behind. A name
        // taken already is a clash of random names: draw again.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        for (int tries = 0; tries < 100; ++tries) {
            const std::string temp = temporaryName(folder);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                (errno != EEXIST && ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0))
                return renameOver(fd, temp, target);
            if (errno != EEXIST) break;
        }
        ::close(fd);
        // It cannot be named here (no /proc to name it through): a named temporary instead.
    }
    // No unnamed files here (an older kernel, a file system without them): a named one.
    for (int tries = 0; tries < 100; ++tries) {
        const std::string temp = temporaryName(folder);
        fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Another save may have cleared it as stale before the lock was taken: start again.
        // (Where the file system has no locks, no save clears anything either.)
        ::flock(fd, LOCK_EX);
        struct stat held, named;
        if (::fstat(fd, &held) != 0 || ::lstat(temp.c_str(), &named) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        if (!fill(fd, mode, bytes)) {
            ::unlink(temp.c_str());
            ::close(fd);
            return false;
        }
        return renameOver(fd, temp, target);
    }
    return false;
}

// Opens the picture file for writing, made where there is none. The open never waits (a
// FIFO named there) and truncates nothing: what stands there is checked first. Only a regular
// file is written, and where the path is a link, only one the user may write, as for a save;
// anything else raises as a failed open does.
int openForPicture(const String& file) {
    const std::string path = plat::toUtf8(file);
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) throw plat::Error(u"Cannot open " + file + u" for writing: " + systemError(errno));
    struct stat st, named;
    const bool throughLink = ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
    if (::fstat(fd, &st) != 0) {
        const int why = errno;
        ::close(fd);
        throw plat::Error(u"Cannot open " + file + u" for writing: " + systemError(why));
    }
    if (!mayReplace(path, st, throughLink)) {
        ::close(fd);
        throw plat::Error(u"Cannot open " + file + u" for writing: " +
                          (S_ISREG(st.st_mode) ? u"it is read-only" : u"not a regular file"));
    }
    return fd;
}

// The save file's bytes as they stand, "" where there is none.
std::string saveBytes(const String& saveName) {
    const String path = savePath(saveName);
    return existsAt(path) ? readBytes(path, kMaxSaveBytes) : std::string();
}

void writeSave(const String& saveName, const std::string& bytes) {
    SAVE_LOAD::CheckDir2Make4path(SAVE_LOAD::_saveDir);
    replaceFile(savePath(saveName), bytes);
}

}  // namespace

void SAVE_LOAD::sys(const String&) {}
void SAVE_LOAD::error(const String&) {}
void SAVE_LOAD::sysTitle(const String&) {}

void SAVE_LOAD::CheckDir2Make4path(const String& path) {
    sys(u"CheckDir2Make4path:" + path);
    std::vector<String> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find(u'/', start);
        if (slash == String::npos) {
            parts.push_back(path.substr(start));
            break;
        }
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    std::size_t dirMax = parts.size();
    if (path.empty() || path.back() != u'/') {
        sys(u"path is & filenames :" + path);
        --dirMax;
    }
    sys(u"dirMax:" + number(dirMax) + u" --- start Create");
    String prefix;
    for (std::size_t i = 0; i < dirMax; ++i) {
        CheckDir2Make(prefix + parts[i]);
        prefix += parts[i] + u"/";
    }
}

void SAVE_LOAD::CheckDir2Make(const String& path) {
    sys(u"CheckDir2Make:" + path);
    // The empty path is where a path starting with "/" begins: the root, always there.
    if (path.empty()) return;
    const fs::path p = toPath(path);
    std::error_code ec;
    if (existsAt(path)) {
        if (fs::is_directory(p, ec)) return;
        sys(u"Rename & Create Dir:" + path);
        const std::string from = plat::toUtf8(path);
        const std::string to = from + "_";
        // Never replace what already stands at path + "_": it is kept like the file itself.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            int code = errno;
            if (code == EEXIST) {
                throw plat::Error(u"Cannot rename " + path + u" to " + path +
                                  u"_: something with that name exists already");
            }
            throw plat::Error(u"Cannot rename " + path + u" to " + path + u"_: " +
                              systemError(code));
        }
    } else {
        sys(u"Create Dir:" + path);
    }
    fs::create_directories(p, ec);
    if (ec) {
        throw plat::Error(u"Cannot create the folder " + path + u": " +
                          plat::fromUtf8(ec.message()));
    }
}

bool SAVE_LOAD::CheckFile(const String& path) { return existsAt(path); }

bool SAVE_LOAD::CheckSave(const String& saveName) { return existsAt(savePath(saveName)); }

bool SAVE_LOAD::CheckSaveFile(const String& saveName) { return CheckSave(saveName); }

String SAVE_LOAD::Load(const String& saveName) {
    sys(u"Load:" + saveName);
    return plat::fromUtf8(saveBytes(saveName));
}

void SAVE_LOAD::Save(const String& saveName, const String& data) {
    writeSave(saveName, plat::toUtf8(data));
}

void SAVE_LOAD::SaveAdd(const String& saveName, const String& data) {
    sys(u"SaveAdd:" + saveName);
    try {
        // The existing bytes go back exactly as they are: decoding them as text would drop a
        // byte-order mark and turn invalid UTF-8 into U+FFFD.
        sys(u"Load:" + saveName);
        writeSave(saveName, saveBytes(saveName) + plat::toUtf8(data + u"\n"));
    } catch (const plat::Error& e) {
        error(u"e:" + e.message());
    } catch (const std::exception& e) {
        error(u"e:" + plat::fromUtf8(e.what()));
    }
}

void SAVE_LOAD::SaveBitmap(const String& path, const plat::BitmapData& picture) {
    sys(u"[!] SaveBitmap:" + path);
    const String file = path + u".png";
    sys(u"save file name:" + file);
    if (picture.width() <= 0 || picture.height() <= 0) {
        throw plat::Error(u"Cannot encode an empty picture as " + file);
    }
    const std::string bytes = picture.encodePng();
    const int out = openForPicture(file);
    sys(u"length:" + number(bytes.size()));
    if (::ftruncate(out, 0) == 0 && writeAll(out, bytes)) {
        sys(u"save path done: " + file);
    } else {
        error(u"Error writing file " + file + u": " + systemError(errno));
    }
    ::close(out);
}

std::shared_ptr<plat::BitmapData> SAVE_LOAD::getImage(const String& path) {
    auto placeholder = std::make_shared<plat::BitmapData>(100, 100, true, 0xCCCCCCCCu);
    try {
        auto picture = plat::BitmapData::fromBytes(readBytes(path, kMaxPictureBytes));
        if (picture) return picture;
    } catch (const std::exception&) {
        // Missing, unreadable or undecodable: the placeholder stands in.
    }
    return placeholder;
}

}  // namespace velmo::etc
