/*
 * Defines the Event and MouseEvent constructors and destructors, and turns an UncaughtErrorEvent's
 * error into text.
 */
#include "platform/events/Event.h"

#include "platform/core/Error.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/UncaughtErrorEvent.h"

namespace plat {

Event::Event(String type, bool bubbles, bool cancelable)
    : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}

Event::~Event() = default;

MouseEvent::MouseEvent(String type, bool bubbles, double x, double y)
    : Event(std::move(type), bubbles), stageX(x), stageY(y) {}

MouseEvent::~MouseEvent() = default;

String UncaughtErrorEvent::text() const {
    if (!error_) return u"null";
    // Rethrows to learn the type: an Error gives its message, a std::exception gives what()
    // decoded from UTF-8, and anything else gives "null".
    try {
        std::rethrow_exception(error_);
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return fromUtf8(e.what());
    } catch (...) {
        return u"null";
    }
}

}  // namespace plat
