#pragma once
// Where the running program lies. The game's data sits beside its executable, so everything
// that finds a file of the game's own (the manifest, the fallback font) starts from here,
// whatever the working directory is.
#include <string>

namespace plat {

// The folder of the running executable, in UTF-8 and as the system names it (links
// resolved on POSIX), ending with the system's separator: "/" on POSIX, "\" on Windows.
// Empty when the system cannot tell.
std::string executableFolder();

}  // namespace plat
