// Opening data files on POSIX systems. The path is walked one part at a time from "/", each
// part looked up in the folder before it with O_PATH | O_NOFOLLOW: that opens nothing (a FIFO
// does not wait, a device's driver is not called) and follows no link, so every link is met as
// a link and resolved here, with ".." taken back along the folders the walk came through, as
// the kernel would. The walk gives where the path leads without asking anyone else (neither
// /proc nor realpath, which a link swapped in meanwhile could fool). Only the file it ends on
// is opened, from the folder the walk found it in, without following a link, and it must be
// the very file the walk checked.
#include "platform/core/File.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

namespace plat {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// A descriptor, closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Where a walk ended: the folders from "/" down to the one holding the end, and the end
// itself where it is not a folder.
struct Walk {
    struct Folder {
        Descriptor fd;
        std::string name;  // empty for "/"
    };
    std::vector<Folder> folders;
    Descriptor end;  // O_PATH; none when the path names a folder
    std::string endName;
    struct stat st {};  // of what the path leads to

    // The real path the walk took.
    std::string path() const {
        std::string p;
        for (std::size_t i = 1; i < folders.size(); ++i) p += "/" + folders[i].name;
        if (end.get() >= 0) p += "/" + endName;
        return p.empty() ? "/" : p;
    }
};

// Puts the parts of path, in order, before the parts still to walk.
void putFirst(std::deque<std::string>& parts, const std::string& path) {
    std::vector<std::string> split;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        split.push_back(path.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    parts.insert(parts.begin(), split.begin(), split.end());
}

// The target of the link open (O_PATH) at fd; errno and false where it cannot be read.
bool linkTarget(int fd, std::string& target) {
    target.assign(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= target.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.resize(static_cast<std::size_t>(n));
    return true;
}

// Walks the path (relative to the working folder unless absolute); 0, or the errno of the
// part that could not be walked.
int walk(const std::string& path, Walk& w) {
    if (path.empty()) return ENOENT;
    if (path.size() >= PATH_MAX) return ENAMETOOLONG;
    std::deque<std::string> parts;
    putFirst(parts, path);
    if (path[0] != '/') {
        std::string cwd(PATH_MAX, '\0');
        if (!::getcwd(cwd.data(), cwd.size())) return errno;
        cwd.resize(std::strlen(cwd.c_str()));
        if (cwd.empty() || cwd[0] != '/') return ENOENT;  // a working folder out of reach
        putFirst(parts, cwd);
    }
    Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) return errno;
    w.folders.clear();
    w.folders.push_back({std::move(root), {}});
    int links = 0;
    while (!parts.empty()) {
        std::string name = std::move(parts.front());
        parts.pop_front();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (w.folders.size() > 1) w.folders.pop_back();
            continue;
        }
        Descriptor fd(
            ::openat(w.folders.back().fd.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (fd.get() < 0) return errno;
        struct stat st;
        if (::fstat(fd.get(), &st) != 0) return errno;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return ELOOP;
            std::string target;
            if (!linkTarget(fd.get(), target)) return errno;
            if (target.empty()) return ENOENT;
            if (target[0] == '/') w.folders.erase(w.folders.begin() + 1, w.folders.end());
            putFirst(parts, target);
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            w.folders.push_back({std::move(fd), std::move(name)});
            continue;
        }
        // Anything after a part that is no folder ("file/", "file/.") cannot be walked.
        if (!parts.empty()) return ENOTDIR;
        w.end = std::move(fd);
        w.endName = std::move(name);
        w.st = st;
        return 0;
    }
    if (::fstat(w.folders.back().fd.get(), &w.st) != 0) return errno;
    return 0;
}

bool below(const std::string& file, const std::string& folder) {
    if (folder == "/") return !file.empty() && file[0] == '/' && file.size() > 1;
    return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

OpenFile refuse(FileRead& result, FileRead::Refusal refusal, std::string why) {
    result.refusal = refusal;
    result.why = std::move(why);
    return OpenFile();
}

FileId identity(const struct stat& st) {
    return FileId{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::uint64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::string tooLarge(off_t size, std::size_t maxBytes) {
    return std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " allowed";
}

}  // namespace

std::string realFolder(const std::string& path) {
    Walk w;
    if (walk(path.empty() ? "." : path, w) != 0 || w.end.get() >= 0) return {};
    return w.path();
}

OpenFile openRegularFile(const std::string& path, std::size_t maxBytes, const std::string& inside,
                         FileRead& result) {
    result = FileRead();
    Walk w;
    if (const int code = walk(path, w)) {
        return refuse(result,
                      code == ENOENT ? FileRead::Refusal::missing : FileRead::Refusal::unreadable,
                      std::strerror(code));
    }
    result.resolved = w.path();
    if (!inside.empty() && !below(result.resolved, inside))
        return refuse(result, FileRead::Refusal::outside, "outside its folder");
    if (w.end.get() < 0) return refuse(result, FileRead::Refusal::notRegular, "it is a folder");
    if (!S_ISREG(w.st.st_mode))
        return refuse(result, FileRead::Refusal::notRegular, "not a regular file");
    result.size = static_cast<std::size_t>(w.st.st_size);
    if (static_cast<unsigned long long>(w.st.st_size) > maxBytes)
        return refuse(result, FileRead::Refusal::tooLarge, tooLarge(w.st.st_size, maxBytes));

    // O_NONBLOCK and O_NOFOLLOW: should the name have been swapped for a FIFO or a link since
    // the walk, the open neither waits nor follows it, and the check below refuses it.
    Descriptor fd(::openat(w.folders.back().fd.get(), w.endName.c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return refuse(result, FileRead::Refusal::unreadable, std::strerror(errno));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return refuse(result, FileRead::Refusal::unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode) || st.st_dev != w.st.st_dev || st.st_ino != w.st.st_ino)
        return refuse(result, FileRead::Refusal::unreadable, "it changed while it was opened");
    result.size = static_cast<std::size_t>(st.st_size);
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return refuse(result, FileRead::Refusal::tooLarge, tooLarge(st.st_size, maxBytes));
    result.id = identity(st);

    OpenFile file;
    file.handle_ = fd.release();
    file.path_ = path;
    file.resolved_ = result.resolved;
    file.id_ = result.id;
    file.maxBytes_ = maxBytes;
    return file;
}

long long OpenFile::readSome(char* into, std::size_t n, std::string& why) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), into, n);
        if (got >= 0) return got;
        if (errno != EINTR) {
            why = std::strerror(errno);
            return -1;
        }
    }
}

void OpenFile::close() {
    if (handle_ != -1) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

}  // namespace plat
