/*
 * The worker walks files_ in order, opens each one within its bound and folder, and decodes it
 * only the first time it sees that file's identity; results go into done_ keyed by identity.
 * pending_ starts as every path and shrinks as the worker passes each one, and take waits on
 * exactly that. The mutex guards pending_, seen_ and done_, while stopping_ is atomic so the
 * decoder can read it without the lock.
 */
#include "platform/assets/ReadAhead.h"

#include <chrono>
#include <system_error>

#include "platform/core/Busy.h"
#include "platform/core/File.h"
#include "platform/display/BitmapData.h"

namespace plat {

ReadAhead::ReadAhead(std::vector<AssetLibrary::FileToRead> files) : files_(std::move(files)) {
    // pending_ is filled before the thread starts, so a take for a file the worker has not reached
    // yet waits instead of returning null.
    for (const auto& f : files_) pending_.insert(f.file);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // With pending_ empty and done_ never filled, every take returns null at once.
        pending_.clear();  // no thread: the library decodes everything itself
    }
}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::run() {
    for (const auto& f : files_) {
        std::shared_ptr<BitmapData> picture;
        FileId id;
        try {
            if (stopping_) break;
            FileRead found;
            OpenFile file = openRegularFile(f.file, f.maxBytes, f.confinedTo, found);
            bool fresh = false;
            if (file) {
                id = file.id();
                std::lock_guard lock(mutex_);
                // insert().second is false for an identity seen before, so a second path to the
                // same file decodes nothing.
                fresh = seen_.insert(id).second;
            }
            // Another path of a file decoded already adds nothing.
            if (fresh) {
                FileRead read = file.readAll();
                if (read.bytes)
                    picture =
                        BitmapData::fromBytes(*read.bytes, [this] { return stopping_.load(); });
            }
        } catch (...) {
            // Any exception from opening, reading or decoding leaves no picture; the path still
            // leaves pending_ below.
            picture.reset();
        }
        {
            std::lock_guard lock(mutex_);
            pending_.erase(f.file);
            if (picture) done_[id] = std::move(picture);
        }
        changed_.notify_all();
    }
    std::lock_guard lock(mutex_);
    // After a stop the loop ends with paths left over; clearing them wakes every waiting take.
    pending_.clear();
    changed_.notify_all();
}

std::shared_ptr<BitmapData> ReadAhead::take(const std::string& file, const FileId& id) {
    std::unique_lock lock(mutex_);
    // The main thread waits here while the worker decodes: now and then it looks up from the
    // wait, unlocked, to answer a request to quit.
    while (!changed_.wait_for(lock, std::chrono::milliseconds(20),
                              [&] { return !pending_.count(file); })) {
        lock.unlock();
        busy::poll();
        lock.lock();
    }
    // The lookup uses the identity the library opened, so a file replaced after the worker read it
    // gives null; erasing the entry hands each picture out only once.
    auto it = done_.find(id);
    if (it == done_.end()) return nullptr;
    auto picture = std::move(it->second);
    done_.erase(it);
    return picture;
}

void ReadAhead::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    pending_.clear();
    done_.clear();
}

}  // namespace plat
