#include "components/STATUS.h"

namespace velmo::game {

int32_t STATUS::check(const plat::String& name, int32_t value) const {
    const auto hi = myStatus.find(name + u"_max");
    const auto lo = myStatus.find(name + u"_min");
    const int32_t max = hi != myStatus.end() ? hi->second : 9999;
    const int32_t min = lo != myStatus.end() ? lo->second : -9999;
    if (max < value) return max;
    if (value < min) return min;
    return value;
}

int32_t STATUS::get(const plat::String& name) const {
    const auto it = myStatus.find(name);
    return it != myStatus.end() ? it->second : 0;
}

void STATUS::set(const plat::String& name, int32_t value) { myStatus[name] = check(name, value); }

void STATUS::plus(const plat::String& name, int32_t delta) {
    // 32-bit wrap-around, as the game's integers behave, rather than undefined overflow.
    const int32_t sum =
        static_cast<int32_t>(static_cast<uint32_t>(get(name)) + static_cast<uint32_t>(delta));
    myStatus[name] = check(name, sum);  // clamped once: crossed bounds do not settle
}

void STATUS::clear() { myStatus.clear(); }

}  // namespace velmo::game
