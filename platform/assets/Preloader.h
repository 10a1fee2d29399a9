#pragma once
// The application's preloader: loads the libraries it is given (objects, or names read from
// Assets::libraryPaths) and the entries they mark "preload", one item per step, so that the
// loop can run it a little at a time between frames. Listeners run on the loop's thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/String.h"

namespace plat {

class AssetLibrary;

class Preloader {
  public:
    std::vector<std::function<void(int loaded, int total)>> onProgress;
    std::vector<std::function<void()>> onComplete;

    void addLibrary(std::shared_ptr<AssetLibrary> library);
    void addLibraryName(const String& name);
    // Starts preloading; the work happens in step().
    void load();
    // Does work for about budgetMs milliseconds of the monotonic clock (at least one item);
    // reports progress after each item and completes once. Returns true while work is left.
    bool step(int64_t budgetMs = 4);
    bool loading() const { return loading_; }
    bool complete() const { return complete_; }
    int loaded() const { return loaded_; }
    int total() const { return total_; }

  private:
    struct Item {
        std::shared_ptr<AssetLibrary> library;  // an entry to preload, or a library to add
        String name;                            // a library to load by name
        String id;                              // the entry's id
    };
    void queueLibrary(const std::shared_ptr<AssetLibrary>& library);

    std::vector<std::shared_ptr<AssetLibrary>> libraries_;
    std::vector<String> names_;
    std::deque<Item> queue_;
    bool loading_ = false;
    bool complete_ = false;
    int loaded_ = 0;
    int total_ = 0;
};

}  // namespace plat
