/*
 * Converts between UTF-16 text and numbers for the data-file readers: parseInt and parseFloat read
 * leniently, toInt32 truncates a double into the signed 32-bit range with wrap-around, and
 * numberToString prints a double in its shortest round-trip form. The functions share no state.
 */
#include "platform/core/Number.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace plat {

namespace {

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// -1 for a non-digit and for a digit too large for the base: 'a' gives 10, which is not below 10
// in base 10.
int digitValue(char16_t c, int base) {
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    return v < base ? v : -1;
}

}  // namespace

int32_t parseInt(StringView text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    // The prefix counts only when a hexadecimal digit follows, so "0x" or "0xg" reads as decimal
    // 0, stopping at the 'x'.
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') &&
        i + 2 < text.size() && digitValue(text[i + 2], 16) >= 0) {
        base = 16;
        i += 2;
    }
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i], base);
        if (d < 0) break;
        if (!saturated) {
            value = value * base + d;
            // Accumulation stops above 2^33, so any run of digits cannot overflow 64 bits, and the
            // value stays beyond the 32-bit range for the clamp below.
            if (value > int64_t{1} << 33) saturated = true;
        }
    }
    if (negative) value = -value;
    // "0xFFFFFFFF" accumulates 4294967295 and clamps to 2147483647; "-99999999999" clamps to
    // -2147483648.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double parseFloat(StringView text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        if (c == 0) break;
        // A unit of 0x80 or above becomes DEL, which strtod never takes into a number, so parsing
        // stops there; a zero unit ends the text as it would a C string.
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
    }
    // strtod honours the locale; the program never changes LC_NUMERIC from "C".
    const char* begin = narrow.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    if (end == begin) return std::numeric_limits<double>::quiet_NaN();
    return v;
}

int32_t toInt32(double value) {
    if (std::isnan(value)) return std::numeric_limits<int32_t>::min();
    const double t = std::trunc(value);
    // -2147483648.0 falls to the path below on purpose, and still yields -2147483648 through the
    // low 32 bits.
    if (t >= -2147483647.0 && t <= 2147483647.0) return static_cast<int32_t>(t);
    // Out of the 64-bit range the hardware conversion gives 0x8000000000000000.
    int64_t wide = std::numeric_limits<int64_t>::min();
    // Examples: 4294967301.0 gives 5 and 2147483648.0 gives -2147483648; beyond the 64-bit range,
    // infinities included, wide keeps INT64_MIN, whose low 32 bits are 0, so the result is 0.
    if (t > -9223372036854775808.0 && t < 9223372036854775808.0) wide = static_cast<int64_t>(t);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

String numberToString(double value) {
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
    // Both zeros print "0"; to_chars would print "-0" for negative zero.
    if (value == 0) return u"0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    String out;
    // to_chars writes only ASCII, so each byte widens to one UTF-16 unit.
    for (char* p = buf; p != res.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
    return out;
}

}  // namespace plat
