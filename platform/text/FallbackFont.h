#pragma once
// The font file that text is drawn with when no registered font loads, so that text shows
// even before the game registers any: a copy of the game's first font. The build names it
// (Q2_FALLBACK_FONT): on POSIX the system's own copy, by its full path; on Windows a path
// below the executable's folder, where the game's data lies.
#include <string>

namespace plat {

// The fallback font file's path, UTF-8.
std::string fallbackFontFile();

}  // namespace plat
