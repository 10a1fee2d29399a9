/*
 * Runs a set of decoration elements, each with a position, size and colour. `set` stores the
 * element count and the draw callback, `reSize_set` the stage size. `start` must run before
 * `show`: it builds the elements and places each one at a random start position. Each `show` call
 * moves every element by its changes, draws it, and re-places any element that has left the stage
 * plus its margin.
 */
#include "components/Kazari.h"

#include "platform/core/Error.h"
#include "platform/core/Number.h"
#include "support/ETC.h"

namespace velmo::game {

using velmo::etc::ETC;

namespace {

// Adds through unsigned so overflow wraps instead of being undefined, e.g. INT32_MAX + 1 gives
// INT32_MIN.
int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Old value read first, then the two draws: fura before fura2.
void applyChange(KazariXY& v, const KazariChange& c) {
    v.x = v.x + ((c.move.x + ETC::ranF(c.fura.x)) + ETC::ranF(c.fura2.x));
    v.y = v.y + ((c.move.y + ETC::ranF(c.fura.y)) + ETC::ranF(c.fura2.y));
}

}  // namespace

void Kazari::set(int32_t count, std::function<void(KazariElement&)> draw) {
    kazari_max = count;
    drawFunc = std::move(draw);
}

void Kazari::reSize_set(int32_t width, int32_t height) {
    stage_width = width;
    stage_height = height;
}

void Kazari::start() {
    const int32_t n = kazari_max;
    if (n <= 0) return;
    // Only grows the array; elements past n are kept but neither reset nor shown.
    if (kazari.size() < static_cast<size_t>(n)) kazari.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        kazari[static_cast<size_t>(i)] = KazariElement{};
        clearPos(i);
    }
}

void Kazari::clearPos(int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= kazari.size())
        throw plat::Error(u"Kazari.clearPos: no element " + plat::numberToString(i));
    KazariElement& e = kazari[static_cast<size_t>(i)];
    e.pos.x = add32(ETC::ran(start_width), start_width_min);
    e.pos.y = add32(ETC::ran(start_height), start_height_min);
    // Without color_start the colour stays as it was: the default from start, or the element's
    // last colour.
    if (color_start) {
        e.color.r = color_start->r;
        e.color.g = color_start->g;
        e.color.b = color_start->b;
        e.color.alpha = color_start->alpha;
    }
}

void Kazari::show() {
    const int32_t n = kazari_max;
    if (n <= 0) return;
    if (kazari.size() < static_cast<size_t>(n))
        throw plat::Error(u"Kazari.show: " + plat::numberToString(n) + u" elements expected, " +
                          plat::numberToString(static_cast<double>(kazari.size())) +
                          u" built; call start first");
    for (int32_t i = 0; i < n; ++i) {
        // By index, not by reference: the callback may call start, which rebuilds the array.
        const size_t k = static_cast<size_t>(i);
        if (pos_change) applyChange(kazari[k].pos, *pos_change);
        if (size_change) applyChange(kazari[k].size, *size_change);
        if (color_change) {
            KazariColor& c = kazari[k].color;
            c.r += color_change->r;
            c.g += color_change->g;
            c.b += color_change->b;
            c.alpha += color_change->alpha;
        }
        if (!drawFunc) throw plat::Error(u"Kazari.show: no draw callback");
        drawFunc(kazari[k]);
        // Skips the bounds check if, after the callback, the array no longer holds index k.
        if (k >= kazari.size()) continue;

        const KazariXY& p = kazari[k].pos;
        const int32_t m = safe_ryouiki;
        // Negates m through unsigned, so it cannot overflow. With m = 50 on a 1200 x 800 stage, x
        // stays within -50..1250 and y within -50..850.
        const int32_t low = static_cast<int32_t>(0u - static_cast<uint32_t>(m));
        if (p.y < low || p.x < low || p.y > add32(stage_height, m) || p.x > add32(stage_width, m))
            clearPos(i);
    }
}

}  // namespace velmo::game
