#include "platform/core/ExecutableFolder.h"

#include <windows.h>

#include "platform/core/windows/Utf16.h"

namespace plat {

std::string executableFolder() {
    // The path may be longer than MAX_PATH: the buffer grows until the whole name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const std::size_t sep = path.find_last_of(L"\\/");
    if (sep == std::wstring::npos) return {};
    return windows::utf8(std::wstring_view(path).substr(0, sep + 1));
}

}  // namespace plat
