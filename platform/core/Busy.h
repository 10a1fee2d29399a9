#pragma once
// Long work on the main thread, away from its loop (decoding a large picture, waiting for one
// that a worker decodes), calls busy::poll() now and then, so that what cannot wait for the
// loop is answered meanwhile: the application's handler answers a request to quit, which
// ends the process. poll calls the handler only on the thread that set it and at most every
// 20 ms; without a handler (tests, tools) it does nothing.
#include <functional>

namespace plat::busy {

// The handler for the calling thread; an empty one removes it. It must not throw.
void setHandler(std::function<void()> handler);
void poll();

}  // namespace plat::busy
