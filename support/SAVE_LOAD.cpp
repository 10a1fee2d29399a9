#include "support/SAVE_LOAD.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/Error.h"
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
    return fs::symlink_status(toPath(path), ec).type() != fs::file_type::not_found &&
           !ec;
}

// The whole file as bytes; raises with the path in the text when it cannot be read.
std::string readBytes(const String& path) {
    std::error_code ec;
    if (fs::is_directory(toPath(path), ec)) throw plat::Error(u"Cannot read " + path + u": it is a folder");
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in) throw plat::Error(u"Cannot open " + path + u": " + systemError(errno));
    try {
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw plat::Error(u"Cannot read " + path);
        return bytes;
    } catch (const std::ios_base::failure& e) {
        throw plat::Error(u"Cannot read " + path + u": " + plat::fromUtf8(e.what()));
    }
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
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return {};
}

// Writes the file through a temporary beside it, flushed to disk and renamed over the old
// file: the old content stays whole until the new one is complete. The temporary gets a
// fresh name of its own, created exclusively (a link planted in the folder is never
// followed), short enough beside any legal file name. The new file keeps the old one's
// permission bits.
bool replaceFile(const String& path, const std::string& bytes) {
    const std::string target = finalTarget(plat::toUtf8(path));
    if (target.empty()) return false;
    const std::size_t slash = target.rfind('/');
    std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                       ".save-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    mode_t mode;
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        // A new file gets what creating it would give; the program has one thread.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// The save file's bytes as they stand, "" where there is none.
std::string saveBytes(const String& saveName) {
    const String path = savePath(saveName);
    return existsAt(path) ? readBytes(path) : std::string();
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
    FILE* out = ::fopen(plat::toUtf8(file).c_str(), "wb");
    if (!out) throw plat::Error(u"Cannot open " + file + u" for writing: " + systemError(errno));
    sys(u"length:" + number(bytes.size()));
    if (::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && ::fflush(out) == 0) {
        sys(u"save path done: " + file);
    } else {
        error(u"Error writing file " + file + u": " + systemError(errno));
    }
    ::fclose(out);
}

std::shared_ptr<plat::BitmapData> SAVE_LOAD::getImage(const String& path) {
    auto placeholder = std::make_shared<plat::BitmapData>(100, 100, true, 0xCCCCCCCCu);
    try {
        auto picture = plat::BitmapData::fromBytes(readBytes(path));
        if (picture) return picture;
    } catch (const std::exception&) {
        // Missing, unreadable or undecodable: the placeholder stands in.
    }
    return placeholder;
}

}  // namespace velmo::etc
