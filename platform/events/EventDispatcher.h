#pragma once
// Listener registration and dispatch. A registration is keyed by (event type, ListenerId):
// adding the same key again does nothing, removing an absent key does nothing.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/String.h"
#include "platform/events/Event.h"

namespace plat {

using Listener = std::function<void(Event&)>;

// Identity of a listener: an (object, member function) pair or an explicit token.
struct ListenerId {
    const void* owner = nullptr;
    std::array<unsigned char, 16> member{};
    uint64_t token = 0;

    template <class T, class M>
    static ListenerId of(const T* owner, M T::*method) {
        static_assert(sizeof(method) <= 16, "member pointer larger than expected");
        ListenerId id;
        id.owner = owner;
        std::memcpy(id.member.data(), &method, sizeof(method));
        return id;
    }
    static ListenerId fromToken(uint64_t token);
    // A token unique in this process (never 0).
    static uint64_t newToken();
    bool operator==(const ListenerId&) const = default;
};

class EventDispatcher {
  public:
    EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    // Adding the same (type, id) twice does nothing; removing an absent one does nothing.
    void addEventListener(const String& type, ListenerId id, Listener fn);
    void removeEventListener(const String& type, ListenerId id);

    // Member-function convenience; EventT is Event or a subclass (static_cast on call). The
    // object must outlive the registration.
    template <class T, class EventT>
    void addEventListener(const String& type, T* obj, void (T::*m)(EventT&)) {
        addEventListener(type, ListenerId::of(obj, m),
                         [obj, m](Event& e) { (obj->*m)(static_cast<EventT&>(e)); });
    }
    template <class T, class EventT>
    void removeEventListener(const String& type, T* obj, void (T::*m)(EventT&)) {
        removeEventListener(type, ListenerId::of(obj, m));
    }

    bool hasEventListener(const String& type) const;

    // Sets the event's target to this and runs the listeners registered when the dispatch
    // started (one added meanwhile waits for the next dispatch; one removed meanwhile does not
    // run). A bubbling event then goes up through eventParent(), the chain fixed at the start.
    // Returns false when a listener called preventDefault on a cancelable event.
    bool dispatchEvent(Event& event);

  protected:
    // The next dispatcher up for bubbling; a display object's is its parent.
    virtual EventDispatcher* eventParent() const { return nullptr; }
    // Keeps this dispatcher alive while a dispatch runs through it (display objects are
    // shared; a listener may drop the last reference).
    virtual std::shared_ptr<const void> keepAlive() const { return nullptr; }
    // Called before this dispatcher's listeners see the event (mouse events get their local
    // coordinates here).
    virtual void willDeliver(Event& event) const {}

  private:
    struct Entry;
    struct Slot;
    bool deliver(Event& event);
    std::vector<Slot> slots_;
};

}  // namespace plat
