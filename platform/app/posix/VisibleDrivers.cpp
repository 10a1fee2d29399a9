#include "platform/app/VisibleDrivers.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdlib>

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

}  // namespace

std::string namedDrivers() {
    std::string drivers;
    if (!env("DISPLAY").empty()) drivers = "x11";
    if (waylandSocketExists()) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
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

bool displayReachable() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        // Restarting it would close its windows: on a driver that shows nothing, the display
        // the environment names is taken on trust.
        const char* current = SDL_GetCurrentVideoDriver();
        const std::string name = current ? current : "";
        return name == "x11" || name == "wayland" || !namedDrivers().empty();
    }
    // Only the displays the environment names are tried: the Wayland library complains on
    // stderr when it has no runtime folder to look in.
    const std::string drivers = namedDrivers();
    if (drivers.empty() || SDL_VideoInit(drivers.c_str()) != 0) return false;
    SDL_VideoQuit();
    return true;
}

}  // namespace visibleDrivers
}  // namespace plat
