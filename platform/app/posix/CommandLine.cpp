/*
 * Copies main's arguments as they stand; a null entry becomes an empty string.
 */
#include "platform/app/CommandLine.h"

namespace plat::commandLine {

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

}  // namespace plat::commandLine
