/*
 * Holds the backlog entries and showC, the first entry of the current page. change moves showC by
 * log_max steps, and show reads log_max entries from it to build a page. Sums are done in 64 bits
 * and narrowed by wrap, so they never overflow before being compared.
 */
#include "components/Log.h"

#include "platform/core/Error.h"

namespace velmo::game {

namespace {
// Int arithmetic wraps at 32 bits, as the game's integers do.
int32_t wrap(int64_t v) {
    // Going through uint32_t keeps the low 32 bits, so 2^31 comes back as -2^31.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}
}  // namespace

void Log::push(const std::optional<plat::String>& entry) {
    logList.push_back(entry.value_or(plat::String()));
}

void Log::set(int32_t pageSize) { log_max = pageSize; }

void Log::clear() {
    showC = 0;
    logList.clear();
}

void Log::change(LOG_SHOW_FLAG move) {
    const int64_t n = static_cast<int64_t>(logList.size());
    switch (move) {
        case LOG_SHOW_FLAG::prev:
            showC = wrap(int64_t{showC} - log_max);
            if (showC < 0) showC = 0;
            break;
        case LOG_SHOW_FLAG::next:
            if (int64_t{showC} + log_max < n) showC = wrap(int64_t{showC} + log_max);
            break;
        case LOG_SHOW_FLAG::start: {
            if (log_max == 0) throw plat::Error(u"Division by zero");
            // The newest page starts on a multiple of log_max. With 12 entries and log_max 5, r is
            // 2 and showC is 10. With 10 entries, r is 5 and showC is 5. An empty log gives showC
            // -5.
            int64_t r = n % log_max;
            if (r == 0) r = log_max;
            showC = wrap(n - r);
            break;
        }
    }
}

LogPage Log::show() const {
    LogPage page;
    const int64_t n = static_cast<int64_t>(logList.size());
    for (int64_t k = 0; k < log_max; ++k) {
        const int64_t i = int64_t{showC} + k;
        if (i >= n) break;
        if (i < 0)
            page.str.emplace_back(std::nullopt);
        else
            page.str.emplace_back(logList[static_cast<size_t>(i)]);
    }
    page.prevFlag = page.startFlag = showC != 0;
    page.nextFlag = int64_t{showC} + log_max < n;
    return page;
}

void Log::add(const plat::String& text) {
    if (!logList.empty()) logList.back() += text;
}

}  // namespace velmo::game
