#include "platform/app/MessageBox.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

#include "platform/core/windows/Utf16.h"

namespace plat::messageBox {

void showError(const std::string& title, const std::string& text, SDL_Window* parent) {
    HWND owner = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (parent && SDL_GetWindowWMInfo(parent, &info) && info.subsystem == SDL_SYSWM_WINDOWS)
        owner = info.info.win.window;
    // Without an owner the box is modal for the whole thread (the game's window included).
    const UINT style = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL);
    MessageBoxW(owner, windows::wide(text).c_str(), windows::wide(title).c_str(), style);
}

}  // namespace plat::messageBox
