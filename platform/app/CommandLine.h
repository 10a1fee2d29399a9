#pragma once
// The process's arguments in UTF-8, as the game keeps every text that names a file or a
// window title.
#include <string>
#include <vector>

namespace plat::commandLine {

// The arguments the process was started with, the program first, given main's argc and
// argv. On POSIX these are argv's bytes as they are. On Windows main's argv went through
// the ANSI code page, which loses what it cannot hold: the system's own UTF-16 command line
// is split instead, by the C runtime's rules, and given in UTF-8.
std::vector<std::string> arguments(int argc, char** argv);

}  // namespace plat::commandLine
