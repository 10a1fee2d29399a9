#include "platform/app/QuitSignals.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <initializer_list>

namespace plat::quitSignals {

namespace {

pid_t boxOwner = 0;

// In a child of the process that shows the message box: SDL shows its X11 box in a child of
// its own and the Wayland one through a helper program (zenity); either ends with the game,
// also when a signal ends the game while the box is up.
void endWithBoxOwner() {
#if defined(__linux__)
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != boxOwner) _exit(1);  // the owner ended before the line above
#endif
}

}  // namespace

// SDL's own handlers of SIGINT and SIGTERM send its quit event.
void deliverToLoop() {}

void endProcess() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
            action.sa_handler != SIG_DFL)
            signal(sig, SIG_DFL);
    }
    boxOwner = getpid();
    pthread_atfork(nullptr, nullptr, endWithBoxOwner);
}

}  // namespace plat::quitSignals
