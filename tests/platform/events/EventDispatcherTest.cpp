/*
 * Checks EventDispatcher on Node, a subclass whose eventParent returns a settable pointer and so
 * forms the bubbling chain. The tests cover how listeners are identified: by owner and member
 * function, or by a token, where a second add with the same key is ignored. They also cover what
 * adding, removing or destroying during a dispatch does, bubbling order and its stopping, and the
 * result of preventDefault. Listeners record into plain counters or logs that each test reads
 * after its dispatches.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventDispatcher.h"
#include "platform/events/MouseEvent.h"

using plat::Event;
using plat::EventDispatcher;
using plat::ListenerId;

namespace {

// A dispatcher with a settable bubbling parent.
class Node : public EventDispatcher {
  public:
    // up does not own the parent. It must outlive the node for as long as events can bubble.
    explicit Node(std::string name, Node* parent = nullptr) : name(std::move(name)), up(parent) {}
    std::string name;
    Node* up;
    int hits = 0;
    void onEvent(Event&) { ++hits; }
    void onMouse(plat::MouseEvent& e) { lastX = e.stageX; }
    double lastX = 0;

  protected:
    // Dispatch walks this chain for bubbling. A null parent ends it.
    EventDispatcher* eventParent() const override { return up; }
};

}  // namespace

TEST(EventDispatcher, SameListenerTwiceRunsOnceAndRemovingAbsentIsHarmless) {
    Node n("n");
    n.addEventListener(u"x", &n, &Node::onEvent);
    // The same owner and member again is the same listener, so it runs only once.
    n.addEventListener(u"x", &n, &Node::onEvent);
    int tokenHits = 0;
    auto token = ListenerId::fromToken(ListenerId::newToken());
    n.addEventListener(u"x", token, [&](Event&) { ++tokenHits; });
    n.addEventListener(u"x", token, [&](Event&) { tokenHits += 100; });  // same key: ignored
    // Removing under a type that was never registered, or with a token that was never added,
    // changes nothing.
    n.removeEventListener(u"y", &n, &Node::onEvent);
    n.removeEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()));

    Event e(u"x");
    n.dispatchEvent(e);
    EXPECT_EQ(n.hits, 1);
    EXPECT_EQ(tokenHits, 1);

    // Only the member listener goes. The token listener remains, so the type still has a listener.
    n.removeEventListener(u"x", &n, &Node::onEvent);
    n.dispatchEvent(e);
    EXPECT_EQ(n.hits, 1);
    EXPECT_TRUE(n.hasEventListener(u"x"));
    n.removeEventListener(u"x", token);
    EXPECT_FALSE(n.hasEventListener(u"x"));
}

TEST(EventDispatcher, DistinctMembersAndOwnersAreDistinctListeners) {
    Node a("a"), b("b");
    a.addEventListener(u"x", &a, &Node::onEvent);
    // The listener is registered on a but calls b's member, so it is b's count that rises.
    a.addEventListener(u"x", &b, &Node::onEvent);
    Event e(u"x");
    a.dispatchEvent(e);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);
    // Two members of the same owner give different ids.
    EXPECT_NE(ListenerId::of(&a, &Node::onEvent), ListenerId::of(&a, &Node::onMouse));
}

TEST(EventDispatcher, ListenerAddedDuringDispatchRunsFromTheNextOne) {
    Node n("n");
    std::vector<std::string> log;
    auto late = ListenerId::fromToken(ListenerId::newToken());
    n.addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()), [&](Event&) {
        log.push_back("first");
        // The second dispatch runs first again, and its add with the same late token is ignored.
        // That is why late appears once and not twice.
        n.addEventListener(u"x", late, [&](Event&) { log.push_back("late"); });
    });
    Event e(u"x");
    n.dispatchEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    n.dispatchEvent(e);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(EventDispatcher, ListenerRemovedDuringDispatchDoesNotRun) {
    Node n("n");
    int second = 0;
    auto secondId = ListenerId::fromToken(ListenerId::newToken());
    n.addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()),
                       [&](Event&) { n.removeEventListener(u"x", secondId); });
    n.addEventListener(u"x", secondId, [&](Event&) { ++second; });
    Event e(u"x");
    n.dispatchEvent(e);
    EXPECT_EQ(second, 0);
}

TEST(EventDispatcher, BubblesTargetFirstThenAncestorsAndStops) {
    Node root("root"), mid("mid", &root), leaf("leaf", &mid);
    std::vector<std::string> log;
    for (Node* n : {&root, &mid, &leaf}) {
        // n is captured by value, so each lambda names its own node.
        n->addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()), [&, n](Event& e) {
            log.push_back(n->name + "<" + static_cast<Node*>(e.target())->name + "@" +
                          static_cast<Node*>(e.currentTarget())->name);
        });
    }
    Event bubbling(u"x", true);
    leaf.dispatchEvent(bubbling);
    // The target stays leaf, while currentTarget moves up the chain.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf<leaf@leaf", "mid<leaf@mid", "root<leaf@root"}));

    log.clear();
    Event flat(u"x", false);
    // An event that does not bubble reaches only its target.
    leaf.dispatchEvent(flat);
    EXPECT_EQ(log.size(), 1u);

    log.clear();
    mid.addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()),
                         [](Event& e) { e.stopPropagation(); });
    Event stopped(u"x", true);
    leaf.dispatchEvent(stopped);
    // mid's other listeners still run, root does not.
    EXPECT_EQ(log, (std::vector<std::string>{"leaf<leaf@leaf", "mid<leaf@mid"}));
}

TEST(EventDispatcher, StopImmediateSkipsRemainingListeners) {
    Node n("n");
    int after = 0;
    n.addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()),
                       [](Event& e) { e.stopImmediatePropagation(); });
    n.addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()),
                       [&](Event&) { ++after; });
    Event e(u"x");
    n.dispatchEvent(e);
    EXPECT_EQ(after, 0);
}

TEST(EventDispatcher, PreventDefaultOnlyForCancelable) {
    Node n("n");
    n.addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()),
                       [](Event& e) { e.preventDefault(); });
    Event plain(u"x");
    EXPECT_TRUE(n.dispatchEvent(plain));
    Event cancelable(u"x", false, true);
    // dispatchEvent returns false only for a cancelable event whose default was prevented. A plain
    // event stays true.
    EXPECT_FALSE(n.dispatchEvent(cancelable));
    EXPECT_TRUE(cancelable.isDefaultPrevented());
}

TEST(EventDispatcher, MemberListenerReceivesSubclass) {
    Node n("n");
    n.addEventListener(u"click", &n, &Node::onMouse);
    // The third argument is the stageX the member listener reads.
    plat::MouseEvent e(u"click", true, 42, 7);
    n.dispatchEvent(e);
    EXPECT_EQ(n.lastX, 42);
}

TEST(EventDispatcher, DispatcherDestroyedByItsOwnListenerIsSafe) {
    auto doomed = std::make_unique<Node>("doomed");
    int later = 0;
    // raw keeps the address, since doomed's pointer is cleared inside the dispatch.
    Node* raw = doomed.get();
    raw->addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()),
                          [&](Event&) { doomed.reset(); });
    raw->addEventListener(u"x", ListenerId::fromToken(ListenerId::newToken()),
                          [&](Event&) { ++later; });
    Event e(u"x");
    raw->dispatchEvent(e);
    // Once its dispatcher is gone, the remaining listeners do not run.
    EXPECT_EQ(later, 0);
}
