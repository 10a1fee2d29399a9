#include "platform/app/VisibleDrivers.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/core/Error.h"

namespace plat {
namespace visibleDrivers {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The Wayland socket a client connects to: WAYLAND_DISPLAY, else "wayland-0", below
// XDG_RUNTIME_DIR unless it is a path.
bool waylandSocketExists() {
    std::string name = env("WAYLAND_DISPLAY");
    if (name.empty()) name = "wayland-0";
    if (name[0] != '/') {
        const std::string dir = env("XDG_RUNTIME_DIR");
        if (dir.empty()) return false;
        name = dir + "/" + name;
    }
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::string described(const char* name) {
    const std::string v = env(name);
    return v.empty() ? std::string(name) + " is not set" : std::string(name) + "=\"" + v + "\"";
}

// The drivers that show windows whose display the environment names, as SDL lists them.
std::string namedDisplayDrivers() {
    std::string drivers;
    if (!env("DISPLAY").empty()) drivers = "x11";
    if (waylandSocketExists()) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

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

String noDisplayMessage(const char* sdlError) {
    std::string text = "Cannot open a window: no display could be opened (" + described("DISPLAY") +
                       ", " + described("WAYLAND_DISPLAY");
    if (sdlError && *sdlError) text += "; " + std::string(sdlError);
    text +=
        "). Run the game in a desktop session, or set DISPLAY to a running X server "
        "(for instance DISPLAY=:0) or WAYLAND_DISPLAY to a Wayland socket.";
    return fromUtf8(text);
}

void limitVideo() {
#if defined(__unix__) && !defined(__APPLE__) && !defined(__ANDROID__)
    if (chosenByUser()) return;
    const std::string drivers = namedDisplayDrivers();
    if (drivers.empty()) throw Error(noDisplayMessage());
    ownList() = drivers;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
#endif
}

bool displayReachable() {
#if defined(__unix__) && !defined(__APPLE__) && !defined(__ANDROID__)
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Restarting it would close its windows: on a driver that shows nothing, the display
        // the environment names is taken on trust.
        const char* current = SDL_GetCurrentVideoDriver();
        const std::string name = current ? current : "";
        return name == "x11" || name == "wayland" || !namedDisplayDrivers().empty();
    }
    // Only the displays the environment names are tried: the Wayland library complains on
    // stderr when it has no runtime folder to look in.
    const std::string drivers = namedDisplayDrivers();
    if (drivers.empty() || SDL_VideoInit(drivers.c_str()) != 0) return false;
    SDL_VideoQuit();
    return true;
#else
    return true;
#endif
}

}  // namespace visibleDrivers
}  // namespace plat
