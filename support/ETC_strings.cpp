// ETC: strings, clock and random.
#include <algorithm>
#include <cmath>
#include <random>
#include <string_view>

#include "platform/core/Clock.h"
#include "platform/core/Number.h"
#include "support/ETC.h"

namespace velmo::etc {

namespace {

// Units 0xD800 to 0xDBFF are high surrogates: a code point above U+FFFF is stored as one of these
// followed by a low surrogate.
bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
// Only tab through carriage return (9 to 13) and the space count as trimmable, so other whitespace
// such as U+00A0 stays in the text.
bool isTrimmed(char16_t u) { return (u >= 9 && u <= 13) || u == 32; }

// Units taken by the code point starting at unit i.
size_t codePointUnits(const plat::String& text, size_t i) {
    // A high surrogate that is the last unit counts as one unit, so a cut pair never reads past
    // the end; the unit after a high surrogate is taken as its pair without being checked.
    return isHigh(text[i]) && i + 1 < text.size() ? 2 : 1;
}

double defaultRandom() {
    // Seeded once, on first use, from the system's entropy source.
    static std::mt19937 engine{std::random_device{}()};
    // Dividing the 32-bit draw by 2^32 gives a value in [0, 1) that never reaches 1.
    return static_cast<double>(engine()) / 4294967296.0;
}

std::function<double()>& randomOverride() {
    static std::function<double()> f;
    return f;
}

double drawRandom() {
    auto& f = randomOverride();
    // An empty override falls back to the seeded engine, so setting an empty function restores the
    // default source.
    return f ? f() : defaultRandom();
}

}  // namespace

double ETC::getNow() { return plat::clock::wallSeconds(); }

// For a positive max the result is in 0 to max - 1: with max 6, a draw of 0.99 gives floor(5.94) =
// 5, and max 0 always gives 0.
int32_t ETC::ran(int32_t max) { return plat::toInt32(std::floor(drawRandom() * max)); }

double ETC::ranF(double max) { return drawRandom() * max; }

void ETC::setRandomSourceForTesting(std::function<double()> source) {
    randomOverride() = std::move(source);
}

int32_t ETC::str_len(const plat::String& text) {
    int32_t n = 0;
    // Each surrogate pair counts once: u"a" followed by one emoji is 3 units but length 2.
    for (size_t i = 0; i < text.size(); i += codePointUnits(text, i)) ++n;
    return n;
}

plat::String ETC::substr(const plat::String& text, int32_t start, int32_t count) {
    // A negative start counts back from the end and is clamped at 0, and a negative count becomes
    // the length minus its size. For "hello" with start -3 and count -1, start becomes 2 and count
    // 4, which yields "llo".
    if (start < 0 || count < 0) {
        const int32_t len = str_len(text);
        if (start < 0) start = std::max(start + len, 0);
        if (count < 0) count += len;
    }
    if (count <= 0) return {};
    size_t i = 0;
    for (int32_t k = 0; k < start; ++k) {
        if (i >= text.size()) return {};
        i += codePointUnits(text, i);
    }
    // A start at or past the last code point gives an empty string rather than an error.
    if (i >= text.size()) return {};
    size_t end = i;
    // A count that runs past the end stops at the text's end.
    for (int32_t k = 0; k < count && end < text.size(); ++k) end += codePointUnits(text, end);
    return text.substr(i, end - i);
}

std::vector<plat::String> ETC::TextSplit(const plat::String& text, const plat::String& delimiter) {
    size_t b = 0, e = text.size();
    while (b < e && isTrimmed(text[b])) ++b;
    while (e > b && isTrimmed(text[e - 1])) --e;
    // The view points into text without copying, so it is valid only while text is.
    const std::u16string_view body(text.data() + b, e - b);

    std::vector<plat::String> pieces;
    // With an empty delimiter, each UTF-16 unit becomes its own piece, so a surrogate pair ends up
    // split in two. An empty body still yields one empty piece.
    if (delimiter.empty()) {
        if (body.empty()) pieces.emplace_back();
        for (char16_t u : body) pieces.emplace_back(1, u);
        return pieces;
    }
    size_t from = 0;
    for (;;) {
        const size_t at = body.find(delimiter, from);
        if (at == std::u16string_view::npos) break;
        pieces.emplace_back(body.substr(from, at - from));
        from = at + delimiter.size();
    }
    // The piece after the last delimiter is always added: "a,b," gives "a", "b" and "".
    pieces.emplace_back(body.substr(from));
    return pieces;
}

}  // namespace velmo::etc
