#pragma once
// ETC: the game's static utilities. Never instantiated.
// This header stays free of display includes; the drawing and factory functions live in
// their own sources.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/String.h"

namespace velmo::etc {

class ETC {
public:
    ETC() = delete;

    // ---------------------------------------------------------------------------------
    // Strings, clock and random
    //
    // Positions and lengths count code points: a high surrogate (0xD800..0xDBFF) takes the
    // unit after it, whatever it is; a high surrogate at the very end, and a low surrogate
    // without a high one before it, are one code point each. Callers holding an absent
    // (null) string pass the empty string.
    // ---------------------------------------------------------------------------------

    // Wall clock in seconds since 1970-01-01 00:00 UTC, millisecond resolution
    // (read through plat::clock, so tests can drive it).
    static double getNow();

    // floor(r * max) with r uniform in [0, 1): 0..max-1 for max > 0, 0 for max 0,
    // max..0 for max < 0.
    static int32_t ran(int32_t max);

    // r * max, unrounded.
    static double ranF(double max);

    // Number of code points.
    static int32_t str_len(const plat::String& text);

    // Up to count code points from code point start. A negative start counts from the end
    // (clamped at 0); a negative count is added to the length of the whole text. Never
    // cuts a code point in two.
    static plat::String substr(const plat::String& text, int32_t start, int32_t count);

    // The text trimmed (units 9..13 and 32 at both ends), then cut at every occurrence of
    // the delimiter, left to right without overlap, empty pieces kept. An empty delimiter
    // cuts into single 16-bit units.
    static std::vector<plat::String> TextSplit(const plat::String& text,
                                               const plat::String& delimiter);

    // The random source behind ran and ranF (and Color.random): by default uniform in
    // [0, 1) with a resolution of 2^-32, seeded once per process. A test may put its own
    // source in place; an empty function restores the default.
    static void setRandomSourceForTesting(std::function<double()> source);

    // ---------------------------------------------------------------------------------
    // End of strings, clock and random
    // ---------------------------------------------------------------------------------
};

}  // namespace velmo::etc
