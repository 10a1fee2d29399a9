#include "platform/core/Timeline.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace plat::timeline {

namespace {

bool fromEnvironment() {
    const char* v = std::getenv("Q2_TIMELINE");
    return v && *v && std::strcmp(v, "0") != 0;
}

bool on = fromEnvironment();
std::function<void(double, const char*)> sinkFn;
std::vector<const char*> pendingFrame;

double bootMillis() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The process's start on the boot clock: field 22 of /proc/self/stat, in clock ticks (a
// 10 ms grain, which offsets every line alike). Where it cannot be read, the first mark.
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

bool enabled() { return on; }

void mark(const char* phase) {
    if (!on) return;
    static const double start = processStart();
    const double ms = bootMillis() - start;
    if (sinkFn) {
        sinkFn(ms, phase);
        return;
    }
    std::fprintf(stderr, "timeline %.1f %s\n", ms, phase);
}

void markNextFrame(const char* phase) {
    if (on) pendingFrame.push_back(phase);
}

void framePresented() {
    if (pendingFrame.empty()) return;
    const std::vector<const char*> phases = std::move(pendingFrame);
    pendingFrame.clear();
    for (const char* phase : phases) mark(phase);
}

void setSink(std::function<void(double ms, const char* phase)> sink) {
    sinkFn = std::move(sink);
    on = sinkFn ? true : fromEnvironment();
    pendingFrame.clear();
}

}  // namespace plat::timeline
