#pragma once
// The system's modal message box, for an error the game cannot go on from.
#include <string>

struct SDL_Window;

namespace plat::messageBox {

// Shows a box with the title, the text (UTF-8), an error icon and one button, over the
// parent window where one is given (it may be null), and returns once the box is closed.
// On POSIX through SDL (an X11 window of its own, or a helper program on Wayland); on
// Windows the system's own message box.
void showError(const std::string& title, const std::string& text, SDL_Window* parent);

}  // namespace plat::messageBox
