#pragma once

namespace plat {

// Per-channel colour change applied to unpremultiplied channels (0..255):
// out = clamp(in * multiplier + offset). Multipliers above 1 brighten; results clamp.
struct ColorTransform {
    double redMultiplier = 1, greenMultiplier = 1, blueMultiplier = 1, alphaMultiplier = 1;
    double redOffset = 0, greenOffset = 0, blueOffset = 0, alphaOffset = 0;

    ColorTransform() = default;
    ColorTransform(double rM, double gM, double bM, double aM, double rO = 0, double gO = 0,
                   double bO = 0, double aO = 0);

    // this = this followed by second.
    void concat(const ColorTransform& second);
    bool isIdentity() const;
    // Only the alpha multiplier differs from the identity.
    bool isAlphaOnly() const;
    bool operator==(const ColorTransform&) const = default;
};

}  // namespace plat
