#pragma once
// Requests to quit that come from outside the window: SIGINT and SIGTERM on POSIX; on
// Windows Ctrl+C and Ctrl+Break in the console the game runs in, and the closing of that
// console.

namespace plat::quitSignals {

// From now on each such request comes to the loop as SDL's quit event, so that the game ends
// as it does when its window is closed (exit code 0); busy::poll sees it as well. Call once
// SDL's event queue runs (the video subsystem started); before that the system's default
// ends the process. On POSIX SDL's own signal handlers do this. On Windows a console handler
// pushes the event; while the console closes it keeps the system from ending the process
// until the loop has ended it (or the system's grace period, some seconds, is over).
void deliverToLoop();

// From now on such a request ends the process at once, as the system's default does: for
// while nothing reads SDL's events (the fatal error's message box is up). On POSIX the
// helper process that SDL starts to show the box (its X11 child, zenity) ends with the game.
void endProcess();

}  // namespace plat::quitSignals
