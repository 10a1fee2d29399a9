#pragma once
// Decodes the pictures a library preloads on a worker thread, started before the window
// opens, so that the video system's start-up (tens of milliseconds, most of it the X input
// method) and the decoding run side by side. The library takes the results as it loads its
// pictures, waiting for one the worker has in hand. Nothing is reported from the worker: a
// file it cannot read or decode gives no result, and the library does that work again on its
// own thread and reports it as always.
#include <memory>
#include <string>

#include "platform/core/String.h"

namespace plat {

class BitmapData;

namespace readAhead {

// Starts the worker on the library whose manifest is at the path (read as Assets reads it,
// with the manifest's own root). Once: later calls, and calls while a worker runs, do nothing.
void start(const String& manifestPath);

// The picture the worker decoded from the file (the path as the library joins its root and
// the entry's path), handed out once; null when the file is not among the worker's, was taken
// already, or could not be read or decoded. Waits while the worker has the file in hand,
// calling busy::poll meanwhile.
std::shared_ptr<BitmapData> take(const std::string& file);

// Stops the worker, its decoding in hand abandoned between two rows, and drops what was not
// taken; start works again afterwards. Runs at exit too.
void stop();

}  // namespace readAhead
}  // namespace plat
