#pragma once
// The root of the display tree: its size and colour, pointer input, and the composer that
// redraws only the damaged part of the stage into a back buffer.
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/DrawList.h"
#include "platform/events/UncaughtErrorEvent.h"

namespace plat {

class Window;
class BitmapData;
class SimpleButton;

class Stage : public DisplayObjectContainer {
  public:
    Stage(int width, int height, uint32_t color = 0xFFFFFF);
    ~Stage() override;

    int stageWidth() const { return width_; }
    int stageHeight() const { return height_; }
    // Damages everything and dispatches Event "resize" on the stage (only when it changes).
    void setSize(int width, int height);
    uint32_t color() const { return color_; }  // 0xRRGGBB, drawn opaque
    void setColor(uint32_t color);
    Window* window() const { return window_; }
    void setWindow(Window* w) { window_ = w; }  // set by platform/app
    bool fullScreen() const { return fullScreen_; }
    void setFullScreen(bool v) { fullScreen_ = v; }  // state only; the app mirrors it

    // Uncaught errors: code that runs on the stage's behalf may hand what it did not catch to
    // handleError while uncaughtErrorEvents() is enabled (has an "uncaughtError" listener).
    UncaughtErrorEvents& uncaughtErrorEvents() { return uncaughtErrors_; }
    // Dispatches a cancelable "uncaughtError" event carrying the error. A listener that
    // handles it calls preventDefault; when none does (no listener, or none that prevents),
    // the error is thrown on, so it reaches the caller as if it had not been caught.
    void handleError(std::exception_ptr error);

    // Pointer input in stage pixels (the window feeds these; tests call them directly).
    void pointerMove(double x, double y);
    void pointerDown(double x, double y);
    void pointerUp(double x, double y);
    void pointerLeave();
    // The object that pointer events at (x, y) would target: the deepest visible, mouse
    // enabled, interactive object, or the stage itself.
    DisplayObject* objectUnderPoint(double x, double y);

    // Rendering: compose the damaged region into a 32-bit premultiplied ARGB (or xRGB)
    // buffer, the stage colour where nothing covers; returns the integer rectangles composed.
    struct PixelBuffer {
        uint32_t* pixels;
        int width;
        int height;
        int stride;  // bytes
    };
    struct IntRect {
        int x, y, w, h;
        bool operator==(const IntRect&) const = default;
    };
    // Something may have changed since the last compose.
    bool hasDamage() const;
    // The buffer is expected to hold what the previous compose left in it; a different
    // buffer (pointer, size or stride) is redrawn whole.
    std::vector<IntRect> compose(PixelBuffer& target);
    // The next compose redraws everything.
    void invalidateAll() { fullDamage_ = true; }
    // A full render into a new bitmap of the stage's size (tests, screenshots); leaves the
    // damage bookkeeping alone.
    std::shared_ptr<BitmapData> renderToBitmap();
    // The draw list of the whole stage (tests of the traversal).
    DrawList buildDrawList() const;

    // Called by display objects on this stage when they change.
    void noteChange() { treeDirty_ = true; }

  private:
    // Rectangles to compose, computed by comparing the new draw list with the last one.
    std::vector<IntRect> collectDamage(const DrawList& next, int bufferWidth, int bufferHeight);
    void dispatchMouse(DisplayObject* target, const char16_t* type, double x, double y);
    void updateOver(double x, double y);
    void refreshButtons(DisplayObject* a, DisplayObject* b);
    std::shared_ptr<DisplayObject> lockOr(const std::weak_ptr<DisplayObject>& w) const;

    int width_, height_;
    uint32_t color_;
    Window* window_ = nullptr;
    bool fullScreen_ = false;
    UncaughtErrorEvents uncaughtErrors_;

    // Damage state.
    bool fullDamage_ = true;
    bool treeDirty_ = true;
    DrawList last_;
    int lastBufferWidth_ = -1, lastBufferHeight_ = -1;

    // Pointer state.
    std::weak_ptr<DisplayObject> over_;
    bool overStage_ = false;
    std::weak_ptr<DisplayObject> pressed_;
    bool pressedStage_ = false;
    bool buttonDown_ = false;
    double pointerX_ = 0, pointerY_ = 0;

    struct Backend;
    std::unique_ptr<Backend> backend_;
};

}  // namespace plat
