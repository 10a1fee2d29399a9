#pragma once
// The one window of the application: an SDL window whose surface is the stage's back
// buffer. Made by Application::createWindow from the window attribute record
// (width, height, x, y, title, resizable, borderless, fullscreen, hidden, alwaysOnTop,
// maximized, minimized, frameRate, and context: background, vsync, hardware). Sizes are in
// pixels; there is no high-DPI scaling, so drawing and the pointer share one space.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Dynamic.h"
#include "platform/display/Stage.h"

namespace plat {

class BitmapData;

class Window {
  public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The current size of the window's client area, in pixels.
    int width() const;
    int height() const;
    // The stage: the platform's root clip (a MovieClip) is its first child. Owned by the window.
    Stage* stage() const;
    bool fullscreen() const;
    void setFullscreen(bool on);
    int frameRate() const;
    void setFrameRate(int fps);
    String title() const;
    void setTitle(const String& title);
    // Minimised or hidden: nothing is composed then.
    bool minimized() const;
    bool hidden() const;
    // The window's icon, from a picture.
    void setIcon(const BitmapData& picture);

    // What the last frame sent to the screen (tests and benchmarks).
    struct FrameStats {
        int64_t frames = 0;  // frames composed and presented
        int64_t pixels = 0;  // pixels composed, over all frames
        std::vector<Stage::IntRect> lastRects;
    };
    const FrameStats& frameStats() const;
    int resizeCount() const;  // stage "resize" events from window size changes
    // The SDL_Window, for the platform's own use (the message box's parent).
    void* nativeHandle() const;

  private:
    friend class Application;
    explicit Window(const Record& attributes);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
