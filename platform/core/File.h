#pragma once
// Reading data files that may be hostile: the open never waits (a FIFO or a device named
// where a file should be does not block), only a regular file is read, and only up to a
// bound the caller gives for that kind of file. Optionally the file opened must lie inside a
// folder, however the path reached it (links included).
#include <cstddef>
#include <optional>
#include <string>

namespace plat {

struct FileRead {
    enum class Refusal { none, missing, unreadable, notRegular, tooLarge, outside };

    std::optional<std::string> bytes;  // the whole file, where it was read
    Refusal refusal = Refusal::none;
    std::string why;       // why not, for a message: "not a regular file", "No such file..."
    std::string resolved;  // the file's real path, where it was found
    std::size_t size = 0;  // its size when opened
};

// The folder's real path (links resolved, no trailing "/" but for "/" itself), for the
// `inside` arguments below; empty when it cannot be resolved.
std::string realFolder(const std::string& path);

// Opens the path for reading without waiting and checks what was opened: a regular file of
// at most maxBytes, lying below the real folder `inside` where that is not empty. The open
// descriptor (the caller closes it), or -1; either way `result` says what was found.
int openRegularFile(const std::string& path, std::size_t maxBytes, const std::string& inside,
                    FileRead& result);

// The whole file, read under the checks of openRegularFile; a file that grows past maxBytes
// while it is read is refused all the same.
FileRead readRegularFile(const std::string& path, std::size_t maxBytes,
                         const std::string& inside = {});

}  // namespace plat
