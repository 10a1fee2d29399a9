/*
 * Event type names a timer dispatches; construction is inherited unchanged from Event.
 */
#pragma once
#include "platform/events/Event.h"

namespace plat {

class TimerEvent : public Event {
  public:
    static constexpr const char16_t* TIMER = u"timer";
    static constexpr const char16_t* TIMER_COMPLETE = u"timerComplete";
    using Event::Event;
};

}  // namespace plat
