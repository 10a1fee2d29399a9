#include "platform/app/CommandLine.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/core/windows/Utf16.h"

namespace plat::commandLine {

std::vector<std::string> arguments(int argc, char** argv) {
    std::vector<std::string> args;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) args.push_back(windows::utf8(wide[i]));
        LocalFree(wide);
        return args;
    }
    // The system could not split its command line: main's arguments are all there is.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

}  // namespace plat::commandLine
