#include "support/SAVE_LOAD.h"

#include <chrono>
#include <string>
#include <vector>

#include "platform/assets/AssetLibrary.h"
#include "platform/core/Error.h"
#include "platform/core/File.h"
#include "platform/display/BitmapData.h"
#include "support/SaveFiles.h"

namespace velmo::etc {

using plat::String;

String SAVE_LOAD::_saveDir = u"Save/";
String SAVE_LOAD::_saveExp = u".dat";

namespace {

String number(std::size_t n) { return plat::fromUtf8(std::to_string(n)); }

String savePath(const String& saveName) {
    return SAVE_LOAD::_saveDir + saveName + SAVE_LOAD::_saveExp;
}

bool existsAt(const String& path) { return savefiles::standsAt(plat::toUtf8(path)); }

// The largest file read back: a save (Load, SaveAdd) and a picture (getImage). Far above
// what either holds, far below what would exhaust memory.
constexpr std::size_t kMaxSaveBytes = std::size_t(64) << 20;
constexpr std::size_t kMaxPictureBytes = plat::AssetLibrary::kMaxPictureBytes;

// How long a write waits for another process's write of a save in the same folder. One
// write takes far less, even of the largest save; a process that keeps the lock longer is
// hung or hostile, and the write fails rather than hang the game.
constexpr std::chrono::milliseconds kLockPatience(5000);

// The whole file as bytes; raises with the path in the text when it cannot be read. Only a
// regular file of at most maxBytes is read; a FIFO or a device is refused without waiting.
std::string readBytes(const String& path, std::size_t maxBytes) {
    plat::FileRead read = plat::readRegularFile(plat::toUtf8(path), maxBytes);
    if (!read.bytes) throw plat::Error(u"Cannot read " + path + u": " + plat::fromUtf8(read.why));
    return std::move(*read.bytes);
}

// The save file's bytes as they stand, "" where there is none.
std::string saveBytes(const String& saveName) {
    const String path = savePath(saveName);
    return existsAt(path) ? readBytes(path, kMaxSaveBytes) : std::string();
}

// The lock of the folder that holds the save file (a save name may name a subfolder), taken
// after the save folder is made.
savefiles::SaveLock lockSave(const String& saveName) {
    SAVE_LOAD::CheckDir2Make4path(SAVE_LOAD::_saveDir);
    const std::string path = plat::toUtf8(savePath(saveName));
    const std::size_t slash = path.rfind('/');
    return savefiles::SaveLock(slash == std::string::npos ? std::string() : path.substr(0, slash),
                               kLockPatience);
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
    const std::string folder = plat::toUtf8(path);
    std::string why;
    if (existsAt(path)) {
        if (savefiles::isFolder(folder)) return;
        sys(u"Rename & Create Dir:" + path);
        // Never replace what already stands at path + "_": it is kept like the file itself.
        switch (savefiles::renameAside(folder, folder + "_", why)) {
            case savefiles::Renamed::done:
                break;
            case savefiles::Renamed::taken:
                throw plat::Error(u"Cannot rename " + path + u" to " + path +
                                  u"_: something with that name exists already");
            case savefiles::Renamed::failed:
                throw plat::Error(u"Cannot rename " + path + u" to " + path + u"_: " +
                                  plat::fromUtf8(why));
        }
    } else {
        sys(u"Create Dir:" + path);
    }
    if (!savefiles::makeFolders(folder, why))
        throw plat::Error(u"Cannot create the folder " + path + u": " + plat::fromUtf8(why));
}

bool SAVE_LOAD::CheckFile(const String& path) { return existsAt(path); }

bool SAVE_LOAD::CheckSave(const String& saveName) { return existsAt(savePath(saveName)); }

bool SAVE_LOAD::CheckSaveFile(const String& saveName) { return CheckSave(saveName); }

String SAVE_LOAD::Load(const String& saveName) {
    sys(u"Load:" + saveName);
    return plat::fromUtf8(saveBytes(saveName));
}

void SAVE_LOAD::Save(const String& saveName, const String& data) {
    const savefiles::SaveLock lock = lockSave(saveName);
    if (lock.held()) savefiles::replaceFile(plat::toUtf8(savePath(saveName)), plat::toUtf8(data));
}

void SAVE_LOAD::SaveAdd(const String& saveName, const String& data) {
    sys(u"SaveAdd:" + saveName);
    try {
        // One lock from the read to the write, so that no other write comes in between and
        // is lost.
        const savefiles::SaveLock lock = lockSave(saveName);
        if (!lock.held()) throw plat::Error(plat::fromUtf8(lock.why()));
        // The existing bytes go back exactly as they are: decoding them as text would drop a
        // byte-order mark and turn invalid UTF-8 into U+FFFD.
        sys(u"Load:" + saveName);
        savefiles::replaceFile(plat::toUtf8(savePath(saveName)),
                               saveBytes(saveName) + plat::toUtf8(data + u"\n"));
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
    sys(u"length:" + number(bytes.size()));
    // Written whole or not at all: a picture cut short by a full disk would pass for one.
    const savefiles::Replaced written = savefiles::replaceFile(plat::toUtf8(file), bytes);
    const String why = plat::fromUtf8(written.why);
    switch (written.failure) {
        case savefiles::Replaced::Failure::none:
            sys(u"save path done: " + file);
            return;
        case savefiles::Replaced::Failure::refused:
            throw plat::Error(u"Cannot open " + file + u" for writing: " + why);
        case savefiles::Replaced::Failure::writing:
            error(u"Error writing file " + file + u": " + why);
            throw plat::Error(u"Error writing file " + file + u": " + why);
    }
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
