/*
 * Keeps the time line's switch, its optional sink and the phases waiting for a frame as file-level
 * state; mark reads the process clock and sends each line to the sink, or to standard error.
 */
#include "platform/core/Timeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/ProcessClock.h"

namespace plat::timeline {

namespace {

bool fromEnvironment() {
    const char* v = std::getenv("Q2_TIMELINE");
    return v && *v && std::strcmp(v, "0") != 0;
}

// Read once during static initialisation; only setSink changes it afterwards.
bool on = fromEnvironment();
std::function<void(double, const char*)> sinkFn;
std::vector<const char*> pendingFrame;

}  // namespace

bool enabled() { return on; }

void mark(const char* phase) {
    if (!on) return;
    const double ms = processClock::millisSinceStart();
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
    // The queue is taken out before marking, so a phase queued while these print waits for the
    // following frame; the moved-from vector is cleared to make it empty for certain.
    const std::vector<const char*> phases = std::move(pendingFrame);
    pendingFrame.clear();
    for (const char* phase : phases) mark(phase);
}

void setSink(std::function<void(double ms, const char* phase)> sink) {
    sinkFn = std::move(sink);
    // An empty sink restores the environment's choice; phases still waiting are dropped either
    // way.
    on = sinkFn ? true : fromEnvironment();
    pendingFrame.clear();
}

}  // namespace plat::timeline
