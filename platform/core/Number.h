#pragma once
// The three number conversions everything that reads data files goes through.
#include <cstdint>

#include "platform/core/String.h"

namespace plat {

// Lenient integer: leading blanks skipped, optional sign, "0x"/"0X" hexadecimal, trailing
// non-digits ignored, no digits gives 0; the value is clamped to the signed 32-bit range,
// so hexadecimal values above 0x7FFFFFFF read as 0x7FFFFFFF.
int32_t parseInt(StringView text);

// Lenient real: read as the C library reads it (strtod in the "C" locale, leading blanks
// skipped, trailing text ignored); text without a number gives NaN.
double parseFloat(StringView text);

// A real to a signed 32-bit integer by truncation toward zero; NaN gives -2147483648;
// a value outside -2147483647..2147483647 gives the low 32 bits of its 64-bit truncation.
int32_t toInt32(double value);

// Shortest text that reads back as the same double; integral values print without a
// fraction ("2", "-0.5", "1e+21" style for huge values), NaN as "NaN", infinities as
// "Infinity"/"-Infinity".
String numberToString(double value);

}  // namespace plat
