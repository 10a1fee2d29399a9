#pragma once
// STATUS: named integer variables. Every write is clamped to the bounds stored in the same
// map under name + "_max" and name + "_min" (9999 and -9999 where absent); a bound is read
// when a write happens and is itself a clamped variable.
#include <cstdint>
#include <map>

#include "platform/core/String.h"

namespace velmo::game {

class STATUS {
  public:
    std::map<plat::String, int32_t> myStatus;

    // The value clamped to the name's bounds, the upper bound tested first; changes nothing.
    int32_t check(const plat::String& name, int32_t value) const;
    // The stored value, 0 when absent (no entry is created).
    int32_t get(const plat::String& name) const;
    void set(const plat::String& name, int32_t value);
    // Adds delta to the stored value (absent counts as 0), clamped.
    void plus(const plat::String& name, int32_t delta);
    // Removes every entry, bounds included.
    void clear();
};

}  // namespace velmo::game
