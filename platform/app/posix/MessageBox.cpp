/*
 * Shows an error box through SDL's simple message box, parented to the given window.
 */
#include "platform/app/MessageBox.h"

#include <SDL.h>

namespace plat::messageBox {

void showError(const std::string& title, const std::string& text, SDL_Window* parent) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), parent);
}

}  // namespace plat::messageBox
