#pragma once
// Decodes the pictures a library preloads on a worker thread, so that work the main thread
// must do first (the video system's start-up: tens of milliseconds, most of it the X input
// method) and the decoding run side by side. Whoever starts it owns it and hands it to the
// library (AssetLibrary::takePicturesFrom), which takes the results as it loads its pictures,
// waiting for one the worker has in hand. The worker decodes each file once, however many
// paths name it (by the identity of the file it opens). Nothing is reported from the worker: a
// file it cannot read or decode gives no result, and the library does that work again on its
// own thread and reports it as always.
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/assets/AssetLibrary.h"

namespace plat {

class ReadAhead final : public AssetLibrary::PictureSource {
  public:
    // Starts the worker on the files (AssetLibrary::preloadPictureFiles). Where no thread can
    // be started, nothing is decoded ahead and take gives null.
    explicit ReadAhead(std::vector<AssetLibrary::FileToRead> files);
    // Stops the worker.
    ~ReadAhead() override;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The picture the worker decoded from the file, when the file it opened there (or under
    // one of its other paths) is `id`, handed out once; null when the file is not among the
    // worker's, was taken already, changed since, or could not be read or decoded. Waits while
    // the worker has the file in hand, calling busy::poll meanwhile.
    std::shared_ptr<BitmapData> take(const std::string& file, const FileId& id) override;

    // Stops the worker, its decoding in hand abandoned between two rows, and drops what was
    // not taken; take gives null afterwards. The start-up calls it at exit too.
    void stop();

  private:
    void run();

    const std::vector<AssetLibrary::FileToRead> files_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Read by the decoding between its rows and scans too, so that stop (at exit) has the
    // worker back at once, not after the picture in hand.
    std::atomic<bool> stopping_ = false;
    std::set<std::string> pending_;  // paths not walked yet
    std::set<FileId> seen_;          // files decoded or in hand
    std::map<FileId, std::shared_ptr<BitmapData>> done_;
    std::thread thread_;
};

}  // namespace plat
