/*
 * Names the Windows driver alone and always counts the display as reachable.
 */
#include "platform/app/VisibleDrivers.h"

namespace plat {
namespace visibleDrivers {

std::string namedDrivers() { return "windows"; }

String noDisplayMessage(const char* sdlError) {
    // A null or empty SDL error gets a fixed reason.
    const std::string why =
        sdlError && *sdlError ? std::string(sdlError) : "the window system did not start";
    return fromUtf8("Cannot open a window: " + why);
}

bool displayReachable() { return true; }

}  // namespace visibleDrivers
}  // namespace plat
