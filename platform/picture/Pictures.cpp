/*
 * Picks a format by signature from a fixed list and answers name checks by extension. It also
 * guards decoding: the header's announced size is checked against the budget before the format's
 * decoder runs, and the target is wrapped so the decoder can only get a buffer of that same size.
 */
#include "platform/picture/Pictures.h"

#include <algorithm>
#include <cctype>

namespace plat::pictures {

const PictureFormat& pngFormat();
const PictureFormat& jpegFormat();

namespace {

// Every format the game reads, in the order their signatures are tried.
const PictureFormat* const kFormats[] = {
    &pngFormat(),
    &jpegFormat(),
};

// Compares the tail of the name, lower-casing both sides through unsigned char, so "PIC.PNG"
// matches ".png".
bool endsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), name.end() - ending.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

bool sizeAllowed(int64_t w, int64_t h) {
    // Each side is checked against kMaxSide before the product is formed, so w * h stays at most
    // 2^28 and cannot overflow.
    return w >= 0 && h >= 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

const PictureFormat* formatOf(const std::string& bytes) {
    for (const PictureFormat* format : kFormats)
        if (format->matches(bytes)) return format;
    return nullptr;
}

bool isPictureName(std::string_view name) {
    for (const PictureFormat* format : kFormats)
        for (std::string_view ending : format->extensions())
            if (endsWithNoCase(name, ending)) return true;
    return false;
}

bool decode(const std::string& bytes, Target& target, const std::function<bool()>& stop) {
    // Empty input has no signature to match; sizes above INT32_MAX are refused before any decoder
    // sees them.
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return false;
    const PictureFormat* format = formatOf(bytes);
    if (!format) return false;
    const std::optional<Size> size = format->announcedSize(bytes);
    if (!size || !sizeAllowed(size->width, size->height)) return false;
    // The buffer is only ever the size checked above.
    struct Held : Target {
        Target& inner;
        Size size;
        Held(Target& t, Size s) : inner(t), size(s) {}
        uint32_t* rows(int width, int height, bool alpha, size_t& stride) override {
            // A decoder asking for any size other than the one checked gets null, and both shown
            // decoders then return false.
            if (width != size.width || height != size.height) return nullptr;
            return inner.rows(width, height, alpha, stride);
        }
    } held(target, *size);
    return format->decode(bytes, held, stop);
}

}  // namespace plat::pictures
