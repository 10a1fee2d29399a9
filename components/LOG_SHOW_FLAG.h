#pragma once
// Backlog page moves.

namespace velmo::game {

enum class LOG_SHOW_FLAG {
    prev = 0,   // one page back, stopping at the oldest
    next = 1,   // one page on, if a later page exists
    start = 2,  // to the newest page
};

}  // namespace velmo::game
