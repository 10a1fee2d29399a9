#pragma once
#include "platform/events/Event.h"

namespace plat {

// Pointer events; the stage dispatches them on the object under the pointer and they bubble.
class MouseEvent : public Event {
  public:
    static constexpr const char16_t* CLICK = u"click";
    static constexpr const char16_t* MOUSE_DOWN = u"mouseDown";
    static constexpr const char16_t* MOUSE_UP = u"mouseUp";
    static constexpr const char16_t* MOUSE_OVER = u"mouseOver";
    static constexpr const char16_t* MOUSE_OUT = u"mouseOut";
    static constexpr const char16_t* MOUSE_MOVE = u"mouseMove";

    MouseEvent(String type, bool bubbles = true, double stageX = 0, double stageY = 0);
    ~MouseEvent() override;

    double stageX, stageY;          // stage coordinates
    double localX = 0, localY = 0;  // in currentTarget's coordinates, set before each listener call
    bool buttonDown = false;
};

}  // namespace plat
