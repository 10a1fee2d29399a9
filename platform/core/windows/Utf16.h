#pragma once
// For the Windows sources: paths and texts are UTF-8 inside the game and UTF-16 at every
// call of the system (its "W" functions); the ANSI code page is never used, since it cannot
// hold every name (a folder named in Japanese on an English system, say).
#include <string>
#include <string_view>

#include "platform/core/String.h"

namespace plat::windows {

// UTF-8 to the system's UTF-16 (invalid sequences become U+FFFD, as everywhere in the game).
inline std::wstring wide(std::string_view utf8) {
    const String text = fromUtf8(utf8);
    return std::wstring(text.begin(), text.end());
}

// The system's UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
inline std::string utf8(std::wstring_view text) { return toUtf8(String(text.begin(), text.end())); }

}  // namespace plat::windows
