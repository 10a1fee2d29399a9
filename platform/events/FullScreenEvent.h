#pragma once
#include "platform/events/Event.h"

namespace plat {

// Sent on the stage when it enters or leaves full-screen mode.
class FullScreenEvent : public Event {
  public:
    static constexpr const char16_t* FULL_SCREEN = Event::FULLSCREEN;

    FullScreenEvent(String type, bool bubbles = false, bool cancelable = false,
                    bool fullScreen = false, bool interactive = false)
        : Event(std::move(type), bubbles, cancelable),
          fullScreen_(fullScreen),
          interactive_(interactive) {}

    // Whether the stage is now in full-screen mode.
    bool fullScreen() const { return fullScreen_; }
    // Whether keyboard input is allowed in full-screen mode.
    bool interactive() const { return interactive_; }

  private:
    bool fullScreen_;
    bool interactive_;
};

}  // namespace plat
