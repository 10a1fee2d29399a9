#pragma once
// The start-up time line, for finding where start-up time goes: with Q2_TIMELINE set to
// anything but "" or "0" in the environment, each mark prints
//   timeline <ms since the process started> <phase>
// to standard error. Off, a mark costs one test of a flag.
#include <functional>

namespace plat::timeline {

bool enabled();
// Prints the phase now.
void mark(const char* phase);
// Prints the phase when the window next puts a frame on screen (once); phases waiting for
// the same frame print in the order they were marked.
void markNextFrame(const char* phase);
// Called by the window after it has put a frame on screen.
void framePresented();

// Where the lines go (standard error when not set); for tests. Setting a sink turns the
// time line on, an empty one restores the environment's choice and standard error.
void setSink(std::function<void(double ms, const char* phase)> sink);

}  // namespace plat::timeline
