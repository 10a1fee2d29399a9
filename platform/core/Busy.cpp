#include "platform/core/Busy.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace plat::busy {

namespace {

constexpr std::chrono::milliseconds kInterval{20};

// The handler and the time of its last call are used on the owner's thread alone.
std::atomic<std::thread::id> owner{};
std::function<void()>& handler() {
    static std::function<void()> h;
    return h;
}
std::chrono::steady_clock::time_point lastCall{};

}  // namespace

void setHandler(std::function<void()> h) {
    owner.store(std::thread::id{});
    handler() = std::move(h);
    lastCall = {};
    if (handler()) owner.store(std::this_thread::get_id());
}

void poll() {
    if (owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCall < kInterval) return;
    lastCall = now;
    handler()();
}

}  // namespace plat::busy
