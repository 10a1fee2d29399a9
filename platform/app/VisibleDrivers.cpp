#include "platform/app/VisibleDrivers.h"

#include <SDL.h>

#include "platform/core/Error.h"

namespace plat {
namespace visibleDrivers {

namespace {

// The list limitVideo() set last: not the user's choice.
std::string& ownList() {
    static std::string list;
    return list;
}

}  // namespace

bool chosenByUser() {
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // the environment's value included
    return hint && *hint && hint != ownList();
}

void limitVideo() {
    if (chosenByUser()) return;
    const std::string drivers = namedDrivers();
    if (drivers.empty()) throw Error(noDisplayMessage());
    ownList() = drivers;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

}  // namespace visibleDrivers
}  // namespace plat
