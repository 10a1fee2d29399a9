#include "platform/core/ExecutableFolder.h"

#include <unistd.h>

namespace plat {

std::string executableFolder() {
    // The kernel's own link to the executable, read into a buffer that grows until the
    // whole path fits.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n <= 0) return {};
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            break;
        }
        if (path.size() >= (std::size_t(1) << 20)) return {};
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1);
}

}  // namespace plat
