#pragma once
// Color: a colour value over one signed 32-bit integer laid out as 0xAARRGGBB. A colour and
// an Int convert into each other bit for bit. Every operation is a static function; those
// that act on a colour take it first, and the setters change the variable they are given.
#include <cstdint>
#include <optional>

#include "platform/core/String.h"

namespace color {

// Result of Color::hsl: hue 0..360, saturation and lightness 0..100 (HSV value).
struct HSL {
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
};

class Color {
  public:
    constexpr Color() = default;
    constexpr Color(int32_t value) : value(value) {}
    constexpr operator int32_t() const { return value; }

    int32_t value = 0;

    // "#" + hex digits, or "0x" + hex digits (lower-case x), read leniently as 0xAARRGGBB;
    // above 0x7FFFFFFF reads as 0x7FFFFFFF. Any other text gives 0; null gives no colour.
    static std::optional<Color> fromString(const std::optional<plat::String>& text);

    // Channels, 0..255.
    static int32_t get_alpha(Color c);
    static int32_t get_red(Color c);
    static int32_t get_green(Color c);
    static int32_t get_blue(Color c);

    // Store a channel as passed, not masked: the colour is rebuilt as
    // ((A << 8 | R) << 8 | G) << 8 | B in 32 bits, so a value past 255 spills into the
    // channels above it. Returns the value given.
    static int32_t set_alpha(Color& c, int32_t v);
    static int32_t set_red(Color& c, int32_t v);
    static int32_t set_green(Color& c, int32_t v);
    static int32_t set_blue(Color& c, int32_t v);

    // Red, green, blue as six upper-case hex digits; alpha is not shown.
    static plat::String get_rgbHex(Color c);
    // "0x" + eight upper-case hex digits.
    static plat::String toString(Color c);

    // HSV analysis of red, green and blue; lightness is max / 255 in percent.
    static HSL hsl(Color c);

    // Channel by channel (red, green, blue, alpha) floor((1 - t) * c + other * t).
    static Color mix(Color c, Color other, double t);

    // Given channels are stored unchanged; each absent one draws a random value 0..255
    // from the game's random source, in the order alpha, red, green, blue.
    static Color random(std::optional<int32_t> alpha = std::nullopt,
                        std::optional<int32_t> red = std::nullopt,
                        std::optional<int32_t> green = std::nullopt,
                        std::optional<int32_t> blue = std::nullopt);
};

}  // namespace color
