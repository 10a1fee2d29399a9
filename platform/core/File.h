#pragma once
// Reading data files that may be hostile. A file is opened once and checked as it was opened:
// it must be a regular file (a FIFO, a socket or a device named where a file should be is
// refused before it is opened, so nothing waits and no device is touched), no larger than a
// bound the caller gives for that kind of file, and, where the caller names a folder, lie
// inside that folder however the path reaches it (links resolved, each as it is met: a link
// swapped in after the check is never followed). Its bytes are read from that one open file,
// so what is read is what was checked. Paths are UTF-8.
//
// The open is the system's: posix/File.cpp (each part of the path looked up on its own,
// without following links or opening anything but the final file), windows/File.cpp
// (CreateFileW on the UTF-16 path, the handle's type, file information and final path).
// What both share, the bounded read among it, is in File.cpp.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

// Which file an open reached, as it was then: two opens of one unchanged file give equal
// identities whatever path reached it (another spelling, a link, a hard link), so that what
// is made from a file (a decoded picture, a font face) can be shared by everything naming it;
// a file written since (another size or time of change) gives another identity.
struct FileId {
    std::uint64_t volume = 0;  // the device (POSIX), the volume's serial number (Windows)
    std::uint64_t index = 0;   // the inode, the file index
    std::uint64_t size = 0;
    std::int64_t changed = 0;  // the time of the last change of its bytes, in the system's units
    auto operator<=>(const FileId&) const = default;
};

struct FileRead {
    enum class Refusal { none, missing, unreadable, notRegular, tooLarge, outside };

    std::optional<std::string> bytes;  // the whole file, where it was read
    Refusal refusal = Refusal::none;
    // Why not, for a message, naming nothing: "not a regular file", "No such file...". Where
    // the file leads out of its folder, `resolved` says where (whyNotRead puts the two together).
    std::string why;
    std::string resolved;  // the file's real path, where it was found
    std::size_t size = 0;  // its size when opened; the bytes read, once read
    FileId id;             // the file opened, where one was
};

// Why a read was refused, for a message: FileRead::why, and where a file leading out of its
// folder leads (cut and masked as every name in a message is).
std::string whyNotRead(const FileRead& read);

// A regular file opened for reading by openRegularFile, closed when the object goes.
class OpenFile {
  public:
    OpenFile() = default;  // no file
    ~OpenFile();
    OpenFile(OpenFile&& other) noexcept;
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    explicit operator bool() const { return handle_ != -1; }
    const std::string& path() const { return path_; }          // as it was given
    const std::string& resolved() const { return resolved_; }  // its real path
    const FileId& id() const { return id_; }
    std::size_t size() const { return static_cast<std::size_t>(id_.size); }

    // The whole file, read from its start, within the bound it was opened with: a file that
    // grew past the bound since it was opened is refused all the same. Read it once.
    FileRead readAll();

  private:
    friend OpenFile openRegularFile(const std::string&, std::size_t, const std::string&, FileRead&);
    // The system's part: reading up to n bytes at the file's position (0 at its end, -1 on
    // an error, with the reason in `why`), and closing.
    long long readSome(char* into, std::size_t n, std::string& why);
    void close();

    std::intptr_t handle_ = -1;  // a descriptor, a HANDLE; -1: none
    std::string path_;
    std::string resolved_;
    FileId id_;
    std::size_t maxBytes_ = 0;
};

// The folder's real path (links resolved, no trailing "/" but for "/" itself), for the
// `inside` arguments below; empty when it is not a folder that can be reached.
std::string realFolder(const std::string& path);

// Opens the path for reading once it is known to lead to a regular file of at most maxBytes
// that lies below the real folder `inside` (where that is not empty), and checks that the
// file opened is the one checked. Not open (and `result` says why) otherwise; `result` also
// gives where the path led and the file's identity.
OpenFile openRegularFile(const std::string& path, std::size_t maxBytes, const std::string& inside,
                         FileRead& result);

// The whole file, opened and read as above.
FileRead readRegularFile(const std::string& path, std::size_t maxBytes,
                         const std::string& inside = {});

}  // namespace plat
