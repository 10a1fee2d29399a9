#include "platform/events/Event.h"

#include "platform/events/MouseEvent.h"

namespace plat {

Event::Event(String type, bool bubbles, bool cancelable)
    : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}

Event::~Event() = default;

MouseEvent::MouseEvent(String type, bool bubbles, double x, double y)
    : Event(std::move(type), bubbles), stageX(x), stageY(y) {}

MouseEvent::~MouseEvent() = default;

}  // namespace plat
