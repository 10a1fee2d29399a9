#pragma once
// How long the process has run: the start-up time line measures from the moment the system
// started the process, not from the first line of main, so that what comes before main (the
// loader, static initialisers) shows too.

namespace plat::processClock {

// Milliseconds since the system started the process, on a clock that never goes back.
// Where the system cannot tell when the process started, the time since the first call.
double millisSinceStart();

}  // namespace plat::processClock
