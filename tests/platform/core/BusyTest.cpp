// Long work on the main thread asks busy::poll to answer what cannot wait: the handler runs on
// the thread that set it, now and then, and nowhere else.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/Busy.h"

TEST(Busy, TheHandlerRunsOnItsOwnThreadNowAndThen) {
    int calls = 0;
    plat::busy::poll();  // none set: nothing happens
    plat::busy::setHandler([&] { ++calls; });
    plat::busy::poll();
    EXPECT_EQ(calls, 1);
    for (int i = 0; i < 1000; ++i) plat::busy::poll();
    EXPECT_LT(calls, 500) << "polled in a tight loop, the handler runs every 20 ms at most";
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const int before = calls;
    plat::busy::poll();
    EXPECT_EQ(calls, before + 1);

    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::thread([] { plat::busy::poll(); }).join();
    EXPECT_EQ(calls, before + 1) << "another thread's poll does nothing";

    plat::busy::setHandler({});
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    plat::busy::poll();
    EXPECT_EQ(calls, before + 1);
}
