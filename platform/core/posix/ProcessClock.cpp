#include "platform/core/ProcessClock.h"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace plat::processClock {

namespace {

double bootMillis() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The process's start on the boot clock: field 22 of /proc/self/stat, in clock ticks (a
// 10 ms grain, which offsets every reading alike). Where it cannot be read, now.
double processStart() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the command name may hold spaces
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        // Fields after the name start at 3 (state); the start time is field 22.
        for (int i = 3; i <= 22 && fields >> field; ++i) {
            if (i == 22) return std::stod(field) * 1e3 / sysconf(_SC_CLK_TCK);
        }
    }
    return bootMillis();
}

}  // namespace

double millisSinceStart() {
    static const double start = processStart();
    return bootMillis() - start;
}

}  // namespace plat::processClock
