/*
 * Runs preloading in slices. load() builds a queue with one item for each preload id of each
 * library object and one item for each library name. step() pops items until its time budget runs
 * out. When a name item is handled, that library's preload ids go to the tail of the queue and
 * raise total_, so the total grows while loading runs. Every handled item adds one to loaded_,
 * including a name whose library could not be loaded.
 */
#include "platform/assets/Preloader.h"

#include "platform/assets/Assets.h"
#include "platform/core/Clock.h"

namespace plat {

void Preloader::addLibrary(std::shared_ptr<AssetLibrary> library) {
    if (library) libraries_.push_back(std::move(library));
}

void Preloader::addLibraryName(const String& name) { names_.push_back(name); }

void Preloader::load() {
    // A second call while loading, or after completion, adds nothing.
    if (loading_ || complete_) return;
    loading_ = true;
    for (const auto& lib : libraries_) queueLibrary(lib);
    // A library loaded by name counts as one item; its entries join the queue once it is read.
    for (const auto& name : names_) {
        queue_.push_back(Item{nullptr, name, {}});
        ++total_;
    }
}

void Preloader::queueLibrary(const std::shared_ptr<AssetLibrary>& library) {
    for (const String& id : library->preloadIds()) {
        queue_.push_back(Item{library, {}, id});
        ++total_;
    }
}

bool Preloader::step(int64_t budgetMs) {
    if (!loading_) return false;
    const int64_t until = clock::monotonicMillis() + budgetMs;
    // A do-while, so each step handles at least one item even with a zero or negative budget.
    do {
        if (queue_.empty()) break;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        if (item.library) {
            item.library->preload(item.id);
        } else if (auto lib = Assets::getLibrary(item.name)) {
            queueLibrary(lib);
        } else if (auto loaded = Assets::loadLibrary(item.name)) {
            queueLibrary(loaded);
        }
        ++loaded_;
        for (auto listener : onProgress) listener(loaded_, total_);
    } while (clock::monotonicMillis() < until);
    // Completion fires on the first step that leaves the queue empty; with nothing queued, that is
    // the first step.
    if (!queue_.empty()) return true;
    loading_ = false;
    complete_ = true;
    for (auto listener : onComplete) listener();
    return false;
}

}  // namespace plat
