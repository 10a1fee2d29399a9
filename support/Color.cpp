/*
 * Each function unpacks the 0xAARRGGBB value through channel, and each setter, mix and random
 * repacks it through store. The hex text is built by appendHex.
 */
#include "support/Color.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Number.h"
#include "support/ETC.h"

namespace color {

namespace {

enum Channel { kAlpha, kRed, kGreen, kBlue };

// Shifting the unsigned copy means the alpha of 0xFF000000, a negative value, reads 255 and not
// -1.
int32_t channel(Color c, Channel which) {
    const uint32_t v = static_cast<uint32_t>(c.value);
    switch (which) {
        case kAlpha:
            return static_cast<int32_t>(v >> 24);
        case kRed:
            return static_cast<int32_t>((v >> 16) & 0xFF);
        case kGreen:
            return static_cast<int32_t>((v >> 8) & 0xFF);
        default:
            return static_cast<int32_t>(v & 0xFF);
    }
}

// Rebuilds the colour with one channel replaced by v, unmasked, in 32-bit arithmetic.
void store(Color& c, Channel which, int32_t v) {
    // The three kept channels come back masked to 0..255, but the new one is ORed in whole: blue
    // 256 on 0xFF000000 gives 0xFF000100 (green 1), and blue -1 gives 0xFFFFFFFF.
    uint32_t ch[4] = {
        static_cast<uint32_t>(channel(c, kAlpha)), static_cast<uint32_t>(channel(c, kRed)),
        static_cast<uint32_t>(channel(c, kGreen)), static_cast<uint32_t>(channel(c, kBlue))};
    ch[which] = static_cast<uint32_t>(v);
    uint32_t x = ch[kAlpha];
    x = (x << 8) | ch[kRed];
    x = (x << 8) | ch[kGreen];
    x = (x << 8) | ch[kBlue];
    c.value = static_cast<int32_t>(x);
}

void appendHex(plat::String& out, uint32_t v, int digits) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    // The highest nibble comes first, so leading zeros are kept: two digits shift by 4 and then 0,
    // and eight shift from 28 down to 0.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kDigits[(v >> shift) & 0xF]);
}

}  // namespace

std::optional<Color> Color::fromString(const std::optional<plat::String>& text) {
    if (!text) return std::nullopt;
    const plat::String& s = *text;
    // '#FF0000' becomes '0xFF0000' and goes through the same parse as the second form.
    if (!s.empty() && s[0] == u'#') return Color(plat::parseInt(u"0x" + s.substr(1)));
    // Only a lower-case x counts here, so '0XFF' falls through to 0.
    if (s.size() >= 2 && s[0] == u'0' && s[1] == u'x') return Color(plat::parseInt(s));
    return Color(0);
}

int32_t Color::get_alpha(Color c) { return channel(c, kAlpha); }
int32_t Color::get_red(Color c) { return channel(c, kRed); }
int32_t Color::get_green(Color c) { return channel(c, kGreen); }
int32_t Color::get_blue(Color c) { return channel(c, kBlue); }

int32_t Color::set_alpha(Color& c, int32_t v) {
    store(c, kAlpha, v);
    return v;
}
int32_t Color::set_red(Color& c, int32_t v) {
    store(c, kRed, v);
    return v;
}
int32_t Color::set_green(Color& c, int32_t v) {
    store(c, kGreen, v);
    return v;
}
int32_t Color::set_blue(Color& c, int32_t v) {
    store(c, kBlue, v);
    return v;
}

plat::String Color::get_rgbHex(Color c) {
    plat::String out;
    appendHex(out, static_cast<uint32_t>(get_red(c)), 2);
    appendHex(out, static_cast<uint32_t>(get_green(c)), 2);
    appendHex(out, static_cast<uint32_t>(get_blue(c)), 2);
    return out;
}

plat::String Color::toString(Color c) {
    plat::String out = u"0x";
    appendHex(out, static_cast<uint32_t>(c.value), 8);
    return out;
}

HSL Color::hsl(Color c) {
    const int32_t ri = get_red(c), gi = get_green(c), bi = get_blue(c);
    const double r = ri, g = gi, b = bi;
    const double max = std::max(r, std::max(g, b));
    const double min = std::min(r, std::min(g, b));
    const double d = max - min;
    double hue = 0.0;
    if (max != min) {
        // Ties go to red, then green.
        if (max == r) {
            // Adding 360 and then taking it off wraps a negative part: (255, 0, 128) gives -30.1 +
            // 360 = 329.9, which rounds to 330, and (255, 128, 0) gives 30.1, which rounds to 30.
            hue = static_cast<double>((gi - bi) * 60) / d + 360.0;
            if (hue >= 360.0) hue -= 360.0;
        } else if (max == g) {
            hue = static_cast<double>((bi - ri) * 60) / d + 120.0;
        } else {
            hue = static_cast<double>((ri - gi) * 60) / d + 240.0;
        }
    }
    // Black has max 0, so its saturation is set to 0 instead of dividing by zero.
    const double saturation = max == 0.0 ? 0.0 : d / max;
    HSL out;
    out.hue = plat::toInt32(std::floor(hue + 0.5));
    out.saturation = plat::toInt32(std::floor(saturation * 100.0 + 0.5));
    out.lightness = plat::toInt32(std::floor(max / 255.0 * 100.0 + 0.5));
    return out;
}

Color Color::mix(Color c, Color other, double t) {
    Color out(0);
    const auto blend = [&](Channel ch) {
        // This uses floor, not rounding: halfway between 0 and 255 at t = 0.5 is 127.5, which is
        // stored as 127.
        const double v = (1.0 - t) * channel(c, ch) + channel(other, ch) * t;
        store(out, ch, plat::toInt32(std::floor(v)));
    };
    // With t outside 0..1 a result can leave 0..255, and store keeps it unmasked, so it spills
    // upward.
    blend(kRed);
    blend(kGreen);
    blend(kBlue);
    blend(kAlpha);
    return out;
}

Color Color::random(std::optional<int32_t> alpha, std::optional<int32_t> red,
                    std::optional<int32_t> green, std::optional<int32_t> blue) {
    Color out(0);
    // r is below 1, so floor(r * 255 + 0.5) is 0..255. It is 255 only once r * 255 reaches 254.5.
    const auto pick = [&](Channel ch, const std::optional<int32_t>& given) {
        // ranF(1) is the raw draw of the shared random source.
        const int32_t v =
            given ? *given : plat::toInt32(std::floor(velmo::etc::ETC::ranF(1.0) * 255.0 + 0.5));
        store(out, ch, v);
    };
    // The draws go in call order, so under a test source the first value goes to alpha. A channel
    // that is given draws nothing.
    pick(kAlpha, alpha);
    pick(kRed, red);
    pick(kGreen, green);
    pick(kBlue, blue);
    return out;
}

}  // namespace color
