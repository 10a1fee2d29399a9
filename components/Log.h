#pragma once
// Log: the backlog. Entries oldest first, shown in pages of log_max entries. The text engine
// owns one and pushes each page's text; the game screen pushes the choices and pages it.
#include <cstdint>
#include <optional>
#include <vector>

#include "components/LOG_SHOW_FLAG.h"
#include "platform/core/String.h"

namespace velmo::game {

// The page that Log::show returns.
struct LogPage {
    // The entries of the current page, in order; an entry before the first one of the log
    // is absent (only after a `start` move on an empty log).
    std::vector<std::optional<plat::String>> str;
    bool prevFlag = false;   // showC is not 0
    bool nextFlag = false;   // a later page exists
    bool startFlag = false;  // same as prevFlag
};

class Log {
  public:
    std::vector<plat::String> logList;  // the entries, oldest first
    int32_t log_max = 5;                // entries per page; callers keep it at least 1
    int32_t showC = 0;                  // index of the current page's first entry

    // Appends an entry; an absent one is stored as "".
    void push(const std::optional<plat::String>& entry);
    // The page size; showC is kept as it is.
    void set(int32_t pageSize);
    // showC back to 0 and every entry removed; log_max is kept.
    void clear();
    // Moves showC. A `start` move with log_max 0 raises plat::Error.
    void change(LOG_SHOW_FLAG move);
    // The current page; changes nothing.
    LogPage show() const;
    // Appends text to the newest entry; nothing on an empty log.
    void add(const plat::String& text);
};

}  // namespace velmo::game
