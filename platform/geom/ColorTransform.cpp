/*
 * Implements the per-channel colour transform: construction from eight values, composition of two
 * transforms, and tests against the default identity.
 */
#include "platform/geom/ColorTransform.h"

namespace plat {

ColorTransform::ColorTransform(double rM, double gM, double bM, double aM, double rO, double gO,
                               double bO, double aO)
    : redMultiplier(rM),
      greenMultiplier(gM),
      blueMultiplier(bM),
      alphaMultiplier(aM),
      redOffset(rO),
      greenOffset(gO),
      blueOffset(bO),
      alphaOffset(aO) {}

// Example: red multiplier 0.5, offset 10, then second with multiplier 2, offset 5, gives offset 10
// * 2 + 5 = 25 and multiplier 1, so 100 maps to 125 both ways (100 * 0.5 + 10 = 60, 60 * 2 + 5 =
// 125).
void ColorTransform::concat(const ColorTransform& s) {
    // (v * m1 + o1) * m2 + o2
    redOffset = redOffset * s.redMultiplier + s.redOffset;
    greenOffset = greenOffset * s.greenMultiplier + s.greenOffset;
    blueOffset = blueOffset * s.blueMultiplier + s.blueOffset;
    alphaOffset = alphaOffset * s.alphaMultiplier + s.alphaOffset;
    redMultiplier *= s.redMultiplier;
    greenMultiplier *= s.greenMultiplier;
    blueMultiplier *= s.blueMultiplier;
    alphaMultiplier *= s.alphaMultiplier;
}

// Exact comparison with the default, so a multiplier of 0.9999 is not the identity.
bool ColorTransform::isIdentity() const { return *this == ColorTransform(); }

bool ColorTransform::isAlphaOnly() const {
    return redMultiplier == 1 && greenMultiplier == 1 && blueMultiplier == 1 && redOffset == 0 &&
           greenOffset == 0 && blueOffset == 0 && alphaOffset == 0;
}

}  // namespace plat
