#include "platform/assets/ReadAhead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/assets/AssetLibrary.h"
#include "platform/core/Busy.h"
#include "platform/display/BitmapData.h"

namespace plat::readAhead {

namespace {

struct Worker {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    bool started = false;
    bool listed = false;  // the manifest has been read (or could not be)
    // Read by the decoding between its rows and scans too, so that stop (at exit) has the
    // worker back at once, not after the picture in hand.
    std::atomic<bool> stopping = false;
    std::set<std::string> pending;  // listed, not decoded yet
    std::map<std::string, std::shared_ptr<BitmapData>> done;

    void run(const String& manifestPath) {
        const AssetLibrary::QuietOnThisThread quiet;
        std::vector<std::pair<String, std::string>> pictures;  // id, file
        std::shared_ptr<AssetLibrary> library;
        try {
            library = AssetLibrary::fromManifest(manifestPath, u"");
            if (library) {
                std::set<std::string> seen;  // a file two entries share is decoded once
                for (const String& id : library->preloadIds()) {
                    const AssetLibrary::Entry* e = library->entry(id);
                    if (e->type != AssetType::IMAGE) continue;
                    std::string file = toUtf8(library->rootPath() + e->path);
                    if (seen.insert(file).second) pictures.emplace_back(id, std::move(file));
                }
            }
        } catch (...) {
            pictures.clear();  // the library's own load meets and reports the same fault
        }
        {
            std::lock_guard lock(mutex);
            for (const auto& picture : pictures) pending.insert(picture.second);
            listed = true;
        }
        changed.notify_all();
        for (const auto& [id, file] : pictures) {
            std::shared_ptr<BitmapData> picture;
            try {
                if (stopping) break;
                if (auto bytes = library->getBytes(id))
                    picture = BitmapData::fromBytes(*bytes, [this] { return stopping.load(); });
            } catch (...) {
                picture.reset();
            }
            {
                std::lock_guard lock(mutex);
                pending.erase(file);
                if (picture) done[file] = std::move(picture);
            }
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        pending.clear();
        changed.notify_all();
    }

    void stop() {
        stopping = true;
        if (thread.joinable()) thread.join();
        std::lock_guard lock(mutex);
        started = listed = stopping = false;
        pending.clear();
        done.clear();
    }

    ~Worker() { stop(); }
};

Worker& worker() {
    static Worker w;
    return w;
}

}  // namespace

void start(const String& manifestPath) {
    Worker& w = worker();
    {
        std::lock_guard lock(w.mutex);
        if (w.started) return;
        w.started = true;
    }
    try {
        w.thread = std::thread([&w, manifestPath] { w.run(manifestPath); });
    } catch (const std::system_error&) {
        std::lock_guard lock(w.mutex);  // no thread: the library decodes everything itself
        w.started = false;
    }
}

std::shared_ptr<BitmapData> take(const std::string& file) {
    Worker& w = worker();
    std::unique_lock lock(w.mutex);
    if (!w.started) return nullptr;
    // The main thread waits here while the worker decodes: now and then it looks up from the
    // wait, unlocked, to answer a request to quit.
    while (!w.changed.wait_for(lock, std::chrono::milliseconds(20),
                               [&] { return w.listed && !w.pending.count(file); })) {
        lock.unlock();
        busy::poll();
        lock.lock();
    }
    auto it = w.done.find(file);
    if (it == w.done.end()) return nullptr;
    auto picture = std::move(it->second);
    w.done.erase(it);
    return picture;
}

void stop() { worker().stop(); }

}  // namespace plat::readAhead
