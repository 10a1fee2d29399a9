#pragma once
// The SDL side of Window, shared by Window.cpp and Application.cpp only.
#include <SDL.h>

#include <optional>
#include <thread>

#include "platform/app/Window.h"

namespace plat {

struct Window::Impl {
    SDL_Window* sdl = nullptr;
    std::shared_ptr<Stage> stage;
    int frameRate = 30;
    double nextFrameAt = 0;    // monotonic ms
    bool sizePending = false;  // size changes seen this turn, applied once after the events
    SDL_Surface* surface = nullptr;
    std::thread touching;  // first touch of the first back buffer's memory; joined before use
    std::vector<uint32_t> scratch;  // compose target when the surface is not 32-bit xRGB
    FrameStats stats;
    int resizes = 0;

    ~Impl();
    void handle(const SDL_WindowEvent& e);
    void applyPendingResize();
    bool composing() const;  // shown, not minimised
    // Presents a frame when one is due and the stage has damage.
    void presentIfDue(int64_t now);
    // When the loop must wake for the next frame, if a frame is wanted at all.
    std::optional<int64_t> nextFrameDue() const;
    void present();
};

}  // namespace plat
