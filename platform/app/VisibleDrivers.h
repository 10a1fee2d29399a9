#pragma once
// The video drivers that show a window, as the environment names their displays. When no
// driver that shows windows can start, SDL falls back to one that shows nothing (offscreen,
// dummy, KMSDRM, evdev), and the game would run unseen; these keep SDL to the drivers that
// show a window, or say why there is none.
#include <string>

#include "platform/core/String.h"

namespace plat {
namespace visibleDrivers {

// Limits SDL's choice of video driver to namedDrivers(); call before the video subsystem
// starts. A driver the user named (SDL_VIDEODRIVER, or the hint set by a program) is left as
// it is. Raises plat::Error with noDisplayMessage() when there is none.
void limitVideo();

// The drivers that show a window whose display is there, as SDL's hint lists them; empty
// when there is none. On POSIX those the environment names: X11 for DISPLAY, Wayland for
// WAYLAND_DISPLAY or the default socket in XDG_RUNTIME_DIR ("x11,wayland"). On Windows the
// desktop is always there: "windows".
std::string namedDrivers();

// The one-line start-up error when no display can be opened, with SDL's reason when it gave
// one. On POSIX it names the displays tried (the values of DISPLAY and WAYLAND_DISPLAY, or
// "not set") and what to set.
String noDisplayMessage(const char* sdlError = nullptr);

// Whether a window could be shown now, whatever driver the user named. On POSIX, on an X or
// a Wayland display: true while the video subsystem runs on one; otherwise SDL's video is
// started on the displays the environment names and stopped again. Always on Windows.
bool displayReachable();

// Whether the user chose the driver (SDL_VIDEODRIVER or the hint is set and not empty).
bool chosenByUser();

}  // namespace visibleDrivers
}  // namespace plat
