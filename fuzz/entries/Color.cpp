// The colour parser over fuzzed text, and the channel operations over the colour it gives.
#include "support/Color.h"

#include "fuzz/entries/Entries.h"
#include "fuzz/entries/Input.h"

namespace q2fuzz {

void color(const uint8_t* data, size_t size) {
    using color::Color;
    Input in(data, size);
    const int32_t channel = static_cast<int32_t>(static_cast<uint32_t>(in.byte()) << 24 |
                                                 static_cast<uint32_t>(in.byte()) << 16 |
                                                 static_cast<uint32_t>(in.byte()) << 8 | in.byte());
    const double t = (in.byte() - 64) / 64.0;
    const std::string text = in.rest();

    const std::optional<Color> parsed = Color::fromString(plat::fromUtf8(text));
    Color c = parsed.value_or(Color(0));
    Color other(channel);
    Color::hsl(c);
    Color::get_rgbHex(c);
    Color::toString(c);
    Color::mix(c, other, t);
    Color::hsl(Color::mix(other, c, t * 1e10));
    Color::set_alpha(c, channel);
    Color::set_red(c, channel);
    Color::set_green(c, Color::get_blue(other));
    Color::set_blue(c, Color::get_alpha(other));
    // Every channel given: the random source is not drawn, so a run repeats exactly.
    Color::random(channel, Color::get_red(c), Color::get_green(other), Color::get_blue(c));
}

}  // namespace q2fuzz
