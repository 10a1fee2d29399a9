#include "platform/app/Application.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/app/MessageBox.h"
#include "platform/app/QuitSignals.h"
#include "platform/app/System.h"
#include "platform/app/Timer.h"
#include "platform/app/VisibleDrivers.h"
#include "platform/app/WindowImpl.h"
#include "platform/core/Busy.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Timeline.h"

namespace plat {

namespace {
Application* currentApp = nullptr;
// While SDL holds no event, the display's connection is read at most this often: read on
// every turn, 1000 times a second under the 1 ms timer, it took a seventh of the game's CPU
// at rest. Input waits for it at most this long.
constexpr int64_t kPumpMs = 4;
}  // namespace

struct Application::Impl {
    std::unique_ptr<Window> window;
    bool videoStarted = false;
    bool quitting = false;
    int exitCode = 0;
    int64_t lastPumpMs = INT64_MIN / 2;  // when the display's connection was last read
    // Pointer motion is coalesced within a turn; a button event flushes it first.
    bool motionPending = false;
    int motionX = 0, motionY = 0;

    void flushMotion() {
        if (!motionPending) return;
        motionPending = false;
        if (window) window->impl_->stage->pointerMove(motionX, motionY);
    }

    // Whether a request to quit waits in SDL's queue: the quit event (the requests of
    // quitSignals come as one too) or a close of the window.
    bool quitQueued() const {
        if (SDL_HasEvent(SDL_QUIT)) return true;
        SDL_Event events[64];
        const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        for (int i = 0; i < n; ++i) {
            if (events[i].window.event == SDL_WINDOWEVENT_CLOSE && window &&
                events[i].window.windowID == SDL_GetWindowID(window->impl_->sdl))
                return true;
        }
        return false;
    }

    // While the main thread is busy away from the loop (busy::poll): a request to quit that
    // came meanwhile ends the process now, with the code the loop would have ended it with.
    void answerWhileBusy() {
        SDL_PumpEvents();
        if (quitQueued()) System::exit(0);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                quitting = true;
                exitCode = 0;
                break;
            case SDL_WINDOWEVENT:
                if (!window || e.window.windowID != SDL_GetWindowID(window->impl_->sdl)) break;
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    quitting = true;
                    exitCode = 0;
                    break;
                }
                if (e.window.event == SDL_WINDOWEVENT_LEAVE) flushMotion();
                window->impl_->handle(e.window);
                break;
            case SDL_MOUSEMOTION:
                motionPending = true;
                motionX = e.motion.x;
                motionY = e.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (!window || e.button.button != SDL_BUTTON_LEFT) break;
                flushMotion();
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    window->impl_->stage->pointerDown(e.button.x, e.button.y);
                else
                    window->impl_->stage->pointerUp(e.button.x, e.button.y);
                break;
            default:
                break;
        }
    }
};

Application::Application() : impl_(std::make_unique<Impl>()) { currentApp = this; }

Application::~Application() {
    if (impl_->videoStarted) busy::setHandler({});
    impl_->window.reset();
    if (impl_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (currentApp == this) currentApp = nullptr;
}

Application* Application::current() { return currentApp; }

Window* Application::window() const { return impl_->window.get(); }

Preloader& Application::preloader() { return preloader_; }

Window* Application::createWindow(const RecordPtr& attributes) {
    if (impl_->window) return impl_->window.get();
    if (!impl_->videoStarted) {
        // The window surface is composed on the CPU and handed over by rectangles; SDL's
        // texture-backed surface would upload the whole window every frame instead.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        // The drivers were limited to those that show a window (visibleDrivers::limitVideo)
        // by whoever starts the process, unless the user named one.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            throw Error(visibleDrivers::chosenByUser()
                            ? u"Cannot open a window: " + fromUtf8(SDL_GetError())
                            : visibleDrivers::noDisplayMessage(SDL_GetError()));
        impl_->videoStarted = true;
        busy::setHandler([d = impl_.get()] { d->answerWhileBusy(); });
        quitSignals::deliverToLoop();
        timeline::mark("video started");
    }
    const Record empty;
    impl_->window.reset(new Window(attributes ? *attributes : empty));
    timeline::markNextFrame("first frame");
    impl_->window->impl_->nextFrameAt = static_cast<double>(clock::monotonicMillis());
    return impl_->window.get();
}

void Application::quit(int code) {
    impl_->quitting = true;
    impl_->exitCode = code;
}

void Application::notifyExit(int code) {
    auto listeners = onExit;
    for (auto& listener : listeners) listener(code);
}

bool Application::runTurn(std::optional<int64_t> maxWaitMs) {
    ++turns_;
    Impl& d = *impl_;
    Window::Impl* w = d.window ? d.window->impl_.get() : nullptr;
    SDL_Event e;
    if (d.videoStarted) {
        const int64_t at = clock::monotonicMillis();
        if (at - d.lastPumpMs >= kPumpMs ||
            SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            d.lastPumpMs = at;
            while (SDL_PollEvent(&e)) d.handle(e);
        }
    }
    d.flushMotion();
    if (d.quitting) return false;

    if (w) w->applyPendingResize();
    const bool wasLoading = preloader_.loading();
    if (wasLoading) preloader_.step(4);
    timers::runDue();
    if (d.quitting) return false;

    int64_t now = clock::monotonicMillis();
    // The first frame after preloading shows the game: it goes out now, not at the next
    // step of the preloader's frame rhythm.
    if (w && wasLoading && !preloader_.loading())
        w->nextFrameAt = std::min<double>(w->nextFrameAt, now);
    if (w) w->presentIfDue(now);

    // Sleep until the earliest of: the next timer, the next frame (only when one is wanted),
    // now (while preloading).
    std::optional<int64_t> wake;
    auto earliest = [&](std::optional<int64_t> t) {
        if (t && (!wake || *t < *wake)) wake = t;
    };
    if (preloader_.loading()) earliest(now);
    earliest(timers::nextDueMillis());
    if (w) earliest(w->nextFrameDue());
    now = clock::monotonicMillis();
    int64_t timeout = wake ? std::max<int64_t>(0, *wake - now) : -1;
    if (maxWaitMs) timeout = timeout < 0 ? *maxWaitMs : std::min(timeout, *maxWaitMs);
    if (timeout == 0) return true;
    if (!d.videoStarted) {
        if (timeout > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
        return !d.quitting;
    }
    // SDL waits in whole milliseconds and wakes late; the time left in the current
    // millisecond counts, so a 1 ms timer keeps its rate: the last part of a wait shorter
    // than a millisecond is a plain sleep (events wait for it, under a millisecond).
    const int64_t intoMs = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count() %
                           1000;
    if (timeout > 0 && timeout * 1000 - intoMs < 1000) {
        std::this_thread::sleep_for(std::chrono::microseconds(timeout * 1000 - intoMs));
        return !d.quitting;
    }
    const int waitMs = timeout < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout - 1, INT_MAX));
    if (SDL_WaitEventTimeout(&e, waitMs)) d.handle(e);
    d.lastPumpMs = clock::monotonicMillis();  // the wait read the connection
    return !d.quitting;
}

int Application::exec() {
    while (runTurn()) {
    }
    return impl_->exitCode;
}

void reportFatalError(const String& text) {
    const std::string message = toUtf8(text);
    std::cerr << message << std::endl;
    // While the box is up nothing reads SDL's quit events.
    quitSignals::endProcess();
    // Where no display can be reached the box has nowhere to go, and SDL's fall-backs would
    // start helpers that write their own complaints on stderr: the line above is all.
    if (visibleDrivers::displayReachable()) {
        SDL_Window* parent = nullptr;
        if (Application* app = Application::current(); app && app->window())
            parent = static_cast<SDL_Window*>(app->window()->nativeHandle());
        messageBox::showError("Error", message, parent);
    }
    std::exit(-1);
}

}  // namespace plat
