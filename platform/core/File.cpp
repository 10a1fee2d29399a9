/*
 * Holds the part of file reading that both systems share: the text of a refusal, moving and
 * closing an OpenFile, and the bounded read. The system's openRegularFile checks a path and fills
 * both an OpenFile and a FileRead, readAll then reads the bytes from that one handle through the
 * system's readSome, and readRegularFile joins the two steps.
 */
#include "platform/core/File.h"

#include <algorithm>
#include <utility>

#include "platform/core/String.h"

namespace plat {

std::string whyNotRead(const FileRead& read) {
    // Only a file refused as outside, with a known real path, gets where it leads put in front;
    // that path goes through nameForMessage, so it is cut and masked like any name.
    if (read.refusal == FileRead::Refusal::outside && !read.resolved.empty())
        return "it leads to " + nameForMessage(read.resolved) + ", " + read.why;
    return read.why;
}

OpenFile::~OpenFile() { close(); }

// The source's handle becomes -1, so its destructor closes nothing this object now owns.
OpenFile::OpenFile(OpenFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      path_(std::move(other.path_)),
      resolved_(std::move(other.resolved_)),
      id_(other.id_),
      maxBytes_(other.maxBytes_) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
    if (this != &other) {
        // The handle held before is closed first; overwriting it would leave that descriptor open
        // for good.
        close();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
        resolved_ = std::move(other.resolved_);
        id_ = other.id_;
        maxBytes_ = other.maxBytes_;
    }
    return *this;
}

FileRead OpenFile::readAll() {
    FileRead result;
    result.resolved = resolved_;
    result.id = id_;
    if (handle_ == -1) {
        result.refusal = FileRead::Refusal::unreadable;
        result.why = "not open";
        return result;
    }
    std::string bytes;
    // One more byte than the bound shows a file that grew past it since it was opened.
    const std::size_t size = this->size();
    // The extra byte lets the loop see growth: opened at 100 bytes with a bound of 1000, the
    // buffer is 101, and a 101st byte read means the file grew.
    bytes.resize(size < maxBytes_ ? size + 1 : maxBytes_ + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            // The buffer never exceeds maxBytes + 1, so a full buffer of that size proves the file
            // is over the bound and reading stops; otherwise it grows, e.g. from 101 to min(1001,
            // 206 + 4096) = 1001.
            if (have > maxBytes_) break;
            bytes.resize(std::min(maxBytes_ + 1, bytes.size() * 2 + 4096));
        }
        const long long n = readSome(bytes.data() + have, bytes.size() - have, result.why);
        if (n < 0) {
            result.refusal = FileRead::Refusal::unreadable;
            return result;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have > maxBytes_) {
        result.refusal = FileRead::Refusal::tooLarge;
        result.why = "more than the " + std::to_string(maxBytes_) + " bytes allowed";
        return result;
    }
    bytes.resize(have);
    result.size = have;
    result.bytes = std::move(bytes);
    return result;
}

FileRead readRegularFile(const std::string& path, std::size_t maxBytes, const std::string& inside) {
    FileRead found;
    OpenFile file = openRegularFile(path, maxBytes, inside, found);
    // On refusal `found` already holds the reason, the resolved path and the size.
    if (!file) return found;
    return file.readAll();
}

}  // namespace plat
