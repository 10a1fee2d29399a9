#include "platform/app/QuitSignals.h"

#include <SDL.h>
#include <windows.h>

#include <csignal>
#include <initializer_list>

namespace plat::quitSignals {

namespace {

// Runs on a thread the system starts for the event. FALSE hands the event on, in the end to
// the system's default, which ends the process.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // No queue (SDL has stopped): nothing would read the event.
    if (SDL_PushEvent(&quit) != 1) return FALSE;
    // The system ends the process as soon as a close handler returns: this one waits, and the
    // loop ends the process meanwhile (exit ends this thread with the others).
    if (event == CTRL_CLOSE_EVENT) Sleep(INFINITE);
    return TRUE;
}

bool installed = false;

}  // namespace

void deliverToLoop() {
    if (!installed) installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

void endProcess() {
    if (installed && SetConsoleCtrlHandler(onConsoleEvent, FALSE)) installed = false;
    // SDL's handler of the C runtime's SIGINT sends its quit event too: back to the default.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int sig : {SIGINT, SIGBREAK}) {
        if (std::signal(sig, SIG_DFL) == SIG_IGN) std::signal(sig, SIG_IGN);
    }
}

}  // namespace plat::quitSignals
