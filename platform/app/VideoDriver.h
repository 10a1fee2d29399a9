#pragma once
// Which SDL video driver may open the window. When no driver that shows windows can start,
// SDL falls back to one that shows nothing (offscreen, dummy, KMSDRM, evdev), and the game
// would run unseen; these keep it to the drivers that show a window, or say why there is none.
#include "platform/core/String.h"

namespace plat {
namespace videoDriver {

// Call before the video subsystem starts. A driver the user named (SDL_VIDEODRIVER, or the
// hint set by a program) is left as it is. Otherwise SDL is limited to the drivers whose
// display the environment names: X11 for DISPLAY, Wayland for WAYLAND_DISPLAY or the default
// socket in XDG_RUNTIME_DIR. Raises plat::Error with noDisplayMessage() when there is none.
void limitToVisible();

// The one-line start-up error when no display can be opened: which displays were
// tried (the values of DISPLAY and WAYLAND_DISPLAY, or "not set"), SDL's reason when it
// gave one, and what to set.
String noDisplayMessage(const char* sdlError = nullptr);

// Whether a window could be shown now on an X or a Wayland display, whatever driver the user
// named: true while the video subsystem runs on one; otherwise SDL's video is started on the
// displays the environment names and stopped again.
bool displayReachable();

// The game takes no text input, so the X input method's Compose table (and Wayland's) is
// never used: unless the user named one, an empty table spares its parsing, 10 to 25 ms of
// the video start-up. Sets XCOMPOSEFILE for the process; call before any thread starts.
void skipComposeTable();

// Whether the user chose the driver (SDL_VIDEODRIVER or the hint is set and not empty).
bool chosenByUser();

}  // namespace videoDriver
}  // namespace plat
