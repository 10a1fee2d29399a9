/*
 * Creates the SDL window from an attribute record and drives its software drawing: the stage
 * composes into the window surface, and only the changed rectangles are sent on. Window events
 * mark a resize as pending or invalidate the stage. applyPendingResize() then sizes the stage to
 * the window, and presentIfDue() paces present() by the frame rate while the window is shown and
 * the stage has damage. A worker thread zeroes the new back buffer after creation; present(),
 * applying a resize, setFullscreen() and the destructor join that thread first.
 */
#include "platform/app/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/app/WindowImpl.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Timeline.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MovieClip.h"
#include "platform/geom/Matrix.h"

namespace plat {

namespace {

int intField(const Record& r, const char16_t* name, int fallback) {
    const Dynamic v = r.get(name);
    return v.isNumber() ? v.asInt() : fallback;
}
bool boolField(const Record& r, const char16_t* name, bool fallback) {
    const Dynamic v = r.get(name);
    return v.isBool() ? v.asBool() : fallback;
}

}  // namespace

Window::Window(const Record& attributes) : impl_(std::make_unique<Impl>()) {
    const RecordPtr context = attributes.get(u"context").asRecord();
    const Record noContext;
    // A missing or non-record context reads as an empty record, so lookups in ctx fall back to
    // their defaults.
    const Record& ctx = context ? *context : noContext;

    // The default is 1200 x 800, and values below 1 become 1.
    const int width = std::max(1, intField(attributes, u"width", 1200));
    const int height = std::max(1, intField(attributes, u"height", 800));
    const Dynamic x = attributes.get(u"x"), y = attributes.get(u"y");
    // A null x (from "none") or a missing one centres the window.
    const int px = x.isNumber() ? x.asInt() : SDL_WINDOWPOS_CENTERED;
    const int py = y.isNumber() ? y.asInt() : SDL_WINDOWPOS_CENTERED;

    // No SDL_WINDOW_ALLOW_HIGHDPI: window units are pixels.
    Uint32 flags = 0;
    if (boolField(attributes, u"resizable", true)) flags |= SDL_WINDOW_RESIZABLE;
    if (boolField(attributes, u"borderless", false)) flags |= SDL_WINDOW_BORDERLESS;
    if (boolField(attributes, u"fullscreen", false)) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (boolField(attributes, u"hidden", false)) flags |= SDL_WINDOW_HIDDEN;
    if (boolField(attributes, u"alwaysOnTop", false)) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (boolField(attributes, u"maximized", false)) flags |= SDL_WINDOW_MAXIMIZED;
    if (boolField(attributes, u"minimized", false)) flags |= SDL_WINDOW_MINIMIZED;

    const Dynamic title = attributes.get(u"title");
    // A title that is not a String gives an empty title.
    const std::string title8 = toUtf8(title.isString() ? title.asString() : String(u""));
    impl_->sdl = SDL_CreateWindow(title8.c_str(), px, py, width, height, flags);
    if (!impl_->sdl) throw Error(u"Cannot create the window: " + fromUtf8(SDL_GetError()));

    impl_->frameRate = std::max(1, intField(attributes, u"frameRate", 30));
    const uint32_t background =
        static_cast<uint32_t>(intField(ctx, u"background", 0xFFFFFF)) & 0xFFFFFF;

    int w = width, h = height;
    // The window may come out at a size other than the one asked for (a fullscreen or maximized
    // start), so the stage is sized from what SDL reports.
    SDL_GetWindowSize(impl_->sdl, &w, &h);
    impl_->stage = std::make_shared<Stage>(w, h, background);
    impl_->stage->setWindow(this);
    impl_->stage->setFullScreen((SDL_GetWindowFlags(impl_->sdl) & SDL_WINDOW_FULLSCREEN) != 0);
    impl_->stage->addChild(std::make_shared<MovieClip>());

    // The back buffer is made now and its memory touched by a worker while the start-up goes
    // on (the pictures are still decoding): the first touch of a fresh buffer costs more
    // than drawing it, 60 ms and more for a 3840 x 2160 window.
    if (SDL_Surface* surface = SDL_GetWindowSurface(impl_->sdl)) {
        auto* pixels = static_cast<uint8_t*>(surface->pixels);
        const size_t bytes = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
        // Only a surface that needs no lock is written by the worker; one that must be locked is
        // left as SDL made it.
        if (pixels && !SDL_MUSTLOCK(surface))
            impl_->touching = std::thread([pixels, bytes] { std::memset(pixels, 0, bytes); });
    }
}

Window::~Window() = default;

Window::Impl::~Impl() {
    // The worker writes the window's surface, so it is joined before the stage is unlinked and the
    // window destroyed.
    if (touching.joinable()) touching.join();
    if (stage) stage->setWindow(nullptr);
    if (sdl) SDL_DestroyWindow(sdl);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->sdl, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->sdl, &w, &h);
    return h;
}

Stage* Window::stage() const { return impl_->stage.get(); }

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(impl_->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::setFullscreen(bool on) {
    // Changing fullscreen may replace the surface the worker is writing. sizePending lets the next
    // turn bring the stage to the new size.
    if (impl_->touching.joinable()) impl_->touching.join();
    SDL_SetWindowFullscreen(impl_->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->stage->setFullScreen(fullscreen());
    impl_->sizePending = true;
}

int Window::frameRate() const { return impl_->frameRate; }
void Window::setFrameRate(int fps) { impl_->frameRate = std::max(1, fps); }

String Window::title() const { return fromUtf8(SDL_GetWindowTitle(impl_->sdl)); }
void Window::setTitle(const String& title) {
    SDL_SetWindowTitle(impl_->sdl, toUtf8(title).c_str());
}

bool Window::minimized() const {
    return (SDL_GetWindowFlags(impl_->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}
bool Window::hidden() const { return (SDL_GetWindowFlags(impl_->sdl) & SDL_WINDOW_HIDDEN) != 0; }

void Window::setIcon(const BitmapData& picture) {
    if (picture.width() <= 0 || picture.height() <= 0) return;
    // X11 refuses an icon property larger than one request (256 x 256 is): scale down.
    constexpr int kMaxSide = 128;
    std::shared_ptr<BitmapData> scaled;
    const BitmapData* source = &picture;
    if (picture.width() > kMaxSide || picture.height() > kMaxSide) {
        // A 512 x 256 picture gives s = 0.25, so the icon is 128 x 64.
        const double s = double(kMaxSide) / std::max(picture.width(), picture.height());
        scaled = std::make_shared<BitmapData>(std::max(1, int(picture.width() * s)),
                                              std::max(1, int(picture.height() * s)), true, 0);
        Matrix m;
        m.scale(s, s);
        scaled->draw(picture, m, std::nullopt, BlendMode::NORMAL, std::nullopt, true);
        source = scaled.get();
    }
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, source->width(), source->height(), 32,
                                                       SDL_PIXELFORMAT_ARGB8888);
    if (!icon) return;
    for (int y = 0; y < source->height(); ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < source->width(); ++x) row[x] = source->getPixel32(x, y);
    }
    SDL_SetWindowIcon(impl_->sdl, icon);
    // SDL_SetWindowIcon keeps its own copy, so the surface is freed here.
    SDL_FreeSurface(icon);
}

const Window::FrameStats& Window::frameStats() const { return impl_->stats; }
int Window::resizeCount() const { return impl_->resizes; }
void* Window::nativeHandle() const { return impl_->sdl; }

void Window::Impl::handle(const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            sizePending = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            stage->invalidateAll();  // what the window showed may be gone
            break;
        case SDL_WINDOWEVENT_LEAVE:
            stage->pointerLeave();
            break;
        default:
            break;
    }
}

void Window::Impl::applyPendingResize() {
    if (!sizePending) return;
    if (touching.joinable()) touching.join();
    sizePending = false;
    stage->setFullScreen((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    // When only the fullscreen flag changed and the size is the same, the flag update above is all
    // that happens.
    if (w == stage->stageWidth() && h == stage->stageHeight()) return;
    ++resizes;
    stage->invalidateAll();
    stage->setSize(w, h);  // dispatches "resize"
    // What the window shows at its new size is not the game's until the next frame: it goes
    // out now, not at the next step of the frame rhythm.
    nextFrameAt = std::min<double>(nextFrameAt, static_cast<double>(clock::monotonicMillis()));
}

bool Window::Impl::composing() const {
    // Nothing is composed while the window is minimized or hidden, so nextFrameDue then gives
    // none.
    return (SDL_GetWindowFlags(sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

std::optional<int64_t> Window::Impl::nextFrameDue() const {
    if (!composing() || !stage->hasDamage()) return std::nullopt;
    // Rounded up: 1033.33 gives 1034, so a loop that wakes at that millisecond finds now at or
    // past nextFrameAt.
    return static_cast<int64_t>(std::ceil(nextFrameAt));
}

void Window::Impl::presentIfDue(int64_t now) {
    if (now < nextFrameAt || !composing() || !stage->hasDamage()) return;
    const double interval = 1000.0 / frameRate;
    // Keep the frame phase while on time; after a pause start again from now.
    nextFrameAt = (now - nextFrameAt < interval) ? nextFrameAt + interval : now + interval;
    present();
}

void Window::Impl::present() {
    if (touching.joinable()) touching.join();
    SDL_Surface* s = SDL_GetWindowSurface(sdl);
    if (!s) return;
    // SDL may hand out a new surface after a resize. Its contents are not the stage's, so
    // everything is drawn again.
    if (s != surface) {
        surface = s;
        stage->invalidateAll();  // a new back buffer holds nothing of ours
    }
    const Uint32 format = s->format->format;
    // The stage composes 32-bit xRGB; these two formats take it directly, and any other goes
    // through scratch.
    const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    // A failed lock skips this frame before anything is composed.
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;

    std::vector<Stage::IntRect> rects;
    if (direct) {
        Stage::PixelBuffer buffer{static_cast<uint32_t*>(s->pixels), s->w, s->h, s->pitch};
        rects = stage->compose(buffer);
    } else {
        // Compose in xRGB, then convert the composed rectangles into the surface's format.
        scratch.resize(static_cast<size_t>(s->w) * s->h);
        // The scratch rows are packed, so the pitch is the width times 4 bytes.
        Stage::PixelBuffer buffer{scratch.data(), s->w, s->h, s->w * 4};
        rects = stage->compose(buffer);
        const int bpp = s->format->BytesPerPixel;
        for (const auto& r : rects) {
            // A rectangle at (10, 20) on an 800-wide surface starts at scratch index 20 * 800 +
            // 10. The target offset uses the surface's own pitch and bytes per pixel.
            SDL_ConvertPixels(
                r.w, r.h, SDL_PIXELFORMAT_RGB888, scratch.data() + r.y * s->w + r.x, s->w * 4,
                format, static_cast<uint8_t*>(s->pixels) + r.y * s->pitch + r.x * bpp, s->pitch);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    // When nothing changed, nothing is sent and no frame is counted.
    if (rects.empty()) return;

    std::vector<SDL_Rect> sdlRects;
    sdlRects.reserve(rects.size());
    for (const auto& r : rects) {
        sdlRects.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        stats.pixels += static_cast<int64_t>(r.w) * r.h;
    }
    // Only the changed rectangles go to the screen, and stats adds up their pixels.
    SDL_UpdateWindowSurfaceRects(sdl, sdlRects.data(), static_cast<int>(sdlRects.size()));
    ++stats.frames;
    stats.lastRects = std::move(rects);
    timeline::framePresented();
}

}  // namespace plat
