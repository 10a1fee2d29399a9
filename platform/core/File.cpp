#include "platform/core/File.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace plat {

namespace {

// Where the open descriptor really leads: the kernel's own record of it, so that no link
// swapped in after the open can fool the check; the path resolved now where there is no
// /proc to ask.
std::string openedPath(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::string link(4096, '\0');
    const ssize_t n = ::readlink(self.c_str(), link.data(), link.size());
    if (n > 0 && static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        return link;
    }
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string resolved = real;
    ::free(real);
    return resolved;
}

bool below(const std::string& file, const std::string& folder) {
    if (folder == "/") return !file.empty() && file[0] == '/';
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

int refuse(FileRead& result, FileRead::Refusal refusal, std::string why, int fd = -1) {
    if (fd >= 0) ::close(fd);
    result.refusal = refusal;
    result.why = std::move(why);
    return -1;
}

}  // namespace

std::string realFolder(const std::string& path) {
    char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
    if (!real) return {};
    std::string resolved = real;
    ::free(real);
    return resolved;
}

int openRegularFile(const std::string& path, std::size_t maxBytes, const std::string& inside,
                    FileRead& result) {
    result = FileRead();
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would otherwise wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return refuse(result,
                      code == ENOENT ? FileRead::Refusal::missing : FileRead::Refusal::unreadable,
                      std::strerror(code));
    }
    if (!inside.empty()) {
        result.resolved = openedPath(fd, path);
        if (!below(result.resolved, inside)) {
            return refuse(
                result, FileRead::Refusal::outside,
                "it leads to " +
                    (result.resolved.empty() ? std::string("an unknown place") : result.resolved) +
                    ", outside " + inside,
                fd);
        }
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return refuse(result, FileRead::Refusal::unreadable, std::strerror(errno), fd);
    if (!S_ISREG(st.st_mode)) {
        return refuse(result, FileRead::Refusal::notRegular,
                      S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file", fd);
    }
    result.size = static_cast<std::size_t>(st.st_size);
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        return refuse(result, FileRead::Refusal::tooLarge,
                      std::to_string(st.st_size) + " bytes, more than the " +
                          std::to_string(maxBytes) + " allowed",
                      fd);
    }
    // Reads of a regular file never wait anyway; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FileRead readRegularFile(const std::string& path, std::size_t maxBytes, const std::string& inside) {
    FileRead result;
    const int fd = openRegularFile(path, maxBytes, inside, result);
    if (fd < 0) return result;
    std::string bytes;
    // One more byte than the bound shows a file that grew past it since the check.
    bytes.resize(result.size < maxBytes ? result.size + 1 : maxBytes + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > maxBytes) break;
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse(result, FileRead::Refusal::unreadable, std::strerror(errno), fd);
            return result;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (have > maxBytes) {
        refuse(result, FileRead::Refusal::tooLarge,
               "more than the " + std::to_string(maxBytes) + " bytes allowed");
        return result;
    }
    bytes.resize(have);
    result.size = have;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace plat
