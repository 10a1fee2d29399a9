#pragma once
#include "platform/core/String.h"

namespace plat {

class EventDispatcher;

// An event: a type, whether it bubbles, and the dispatch state that dispatchEvent sets.
class Event {
  public:
    static constexpr const char16_t* ADDED_TO_STAGE = u"addedToStage";
    static constexpr const char16_t* REMOVED_FROM_STAGE = u"removedFromStage";
    static constexpr const char16_t* RESIZE = u"resize";
    static constexpr const char16_t* CHANGE = u"change";
    static constexpr const char16_t* COMPLETE = u"complete";
    static constexpr const char16_t* FULLSCREEN = u"fullScreen";

    explicit Event(String type, bool bubbles = false, bool cancelable = false);
    virtual ~Event();

    const String& type() const { return type_; }
    bool bubbles() const { return bubbles_; }
    bool cancelable() const { return cancelable_; }
    // The dispatcher the event was dispatched on; null before dispatch.
    EventDispatcher* target() const { return target_; }
    // The dispatcher whose listener is running (an ancestor of the target while bubbling).
    EventDispatcher* currentTarget() const { return currentTarget_; }

    // No further dispatcher receives the event once the current one's listeners have run.
    void stopPropagation() { stopped_ = true; }
    // No further listener runs at all, not even the current dispatcher's remaining ones.
    void stopImmediatePropagation() { stopped_ = stoppedImmediate_ = true; }
    // Only for cancelable events.
    void preventDefault() {
        if (cancelable_) defaultPrevented_ = true;
    }
    bool isDefaultPrevented() const { return defaultPrevented_; }

  private:
    friend class EventDispatcher;
    String type_;
    bool bubbles_;
    bool cancelable_;
    bool stopped_ = false;
    bool stoppedImmediate_ = false;
    bool defaultPrevented_ = false;
    EventDispatcher* target_ = nullptr;
    EventDispatcher* currentTarget_ = nullptr;
};

}  // namespace plat
