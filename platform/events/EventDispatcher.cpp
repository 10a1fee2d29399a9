/*
 * Keeps registrations per event type in slots, each an ordered list of shared entries.
 * dispatchEvent sets the target and fixes the bubbling chain, then each dispatcher's deliver runs
 * listeners from a copy of its list, so adding or removing during a dispatch does not disturb the
 * iteration. Removal and destruction mark entries as removed, and copies still in flight skip
 * them.
 */
#include "platform/events/EventDispatcher.h"

#include <algorithm>
#include <atomic>

namespace plat {

ListenerId ListenerId::fromToken(uint64_t token) {
    ListenerId id;
    id.token = token;
    return id;
}

uint64_t ListenerId::newToken() {
    // Atomic, so concurrent callers get distinct tokens; counting from 1 keeps 0 out.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

// One registration. Shared so that a dispatch's snapshot keeps the function alive even when
// the listener removes itself; `removed` stops a snapshot from calling it afterwards.
struct EventDispatcher::Entry {
    ListenerId id;
    Listener fn;
    bool removed = false;
};

struct EventDispatcher::Slot {
    String type;
    std::vector<std::shared_ptr<Entry>> entries;
};

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() {
    // Copies held by a running dispatch will skip these entries once the dispatcher is gone.
    for (Slot& s : slots_)
        for (auto& e : s.entries) e->removed = true;
}

void EventDispatcher::addEventListener(const String& type, ListenerId id, Listener fn) {
    // An empty function is ignored.
    if (!fn) return;
    auto slot =
        std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.type == type; });
    if (slot == slots_.end()) {
        slots_.push_back(Slot{type, {}});
        slot = slots_.end() - 1;
    }
    // A duplicate id keeps the first function and its position.
    for (const auto& e : slot->entries)
        if (e->id == id) return;
    slot->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(fn)}));
}

void EventDispatcher::removeEventListener(const String& type, ListenerId id) {
    for (Slot& s : slots_) {
        if (s.type != type) continue;
        auto it = std::find_if(s.entries.begin(), s.entries.end(),
                               [&](const auto& e) { return e->id == id; });
        if (it != s.entries.end()) {
            (*it)->removed = true;
            s.entries.erase(it);
        }
        // add reuses the slot of an existing type, so at most one slot matches.
        return;
    }
}

bool EventDispatcher::hasEventListener(const String& type) const {
    for (const Slot& s : slots_)
        if (s.type == type) return !s.entries.empty();
    return false;
}

bool EventDispatcher::deliver(Event& event) {
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (const Slot& s : slots_)
        if (s.type == event.type()) snapshot = s.entries;
    if (snapshot.empty()) return true;
    event.currentTarget_ = this;
    for (const auto& e : snapshot) {
        if (e->removed) continue;
        willDeliver(event);
        e->fn(event);
        // stopImmediatePropagation ends the dispatch at once; stopPropagation lets this
        // dispatcher's remaining listeners run and then returns false, which ends the chain.
        if (event.stoppedImmediate_) return false;
    }
    return !event.stopped_;
}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.target_ = this;
    // Resetting these flags lets the same event object be dispatched again.
    event.stopped_ = event.stoppedImmediate_ = false;
    event.defaultPrevented_ = false;

    // The bubbling chain is fixed before any listener runs, and every dispatcher on it is kept
    // alive until the dispatch ends.
    std::vector<EventDispatcher*> chain{this};
    std::vector<std::shared_ptr<const void>> alive{keepAlive()};
    if (event.bubbles()) {
        for (EventDispatcher* p = eventParent(); p; p = p->eventParent()) {
            chain.push_back(p);
            alive.push_back(p->keepAlive());
        }
    }
    for (EventDispatcher* d : chain) {
        if (!d->deliver(event)) break;
    }
    event.currentTarget_ = nullptr;
    return !event.defaultPrevented_;
}

}  // namespace plat
