#pragma once
// What the game asks of the input method before the video system starts.

namespace plat {
namespace inputMethod {

// The game takes no text input, so the X input method's Compose table (and Wayland's) is
// never used: unless the user named one, an empty table spares its parsing, 10 to 25 ms of
// the video start-up. Sets XCOMPOSEFILE for the process; call before any thread starts.
// Nothing to do on Windows.
void skipComposeTable();

}  // namespace inputMethod
}  // namespace plat
