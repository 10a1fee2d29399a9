#pragma once
#include <exception>

#include "platform/events/Event.h"
#include "platform/events/EventDispatcher.h"

namespace plat {

// An error that code run on the stage's behalf did not catch. A listener that deals with it
// calls preventDefault; otherwise the error goes on to the caller.
class UncaughtErrorEvent : public Event {
  public:
    static constexpr const char16_t* UNCAUGHT_ERROR = u"uncaughtError";

    UncaughtErrorEvent(String type, bool bubbles, bool cancelable, std::exception_ptr error)
        : Event(std::move(type), bubbles, cancelable), error_(std::move(error)) {}

    const std::exception_ptr& error() const { return error_; }
    // The error's text: an Error's message, a standard exception's what(), else "null".
    String text() const;

  private:
    std::exception_ptr error_;
};

// The dispatcher of a stage's uncaught errors. It is enabled while at least one
// "uncaughtError" listener is registered on it.
class UncaughtErrorEvents : public EventDispatcher {
  public:
    bool enabled() const { return hasEventListener(UncaughtErrorEvent::UNCAUGHT_ERROR); }
};

}  // namespace plat
