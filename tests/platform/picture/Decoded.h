#pragma once
// The picture tests' own ends of the picture formats: a buffer a decoder writes into, and
// PNG bytes of pixels given unpremultiplied.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture/Pictures.h"

namespace testpicture {

// A decoded picture: straight ARGB, as the decoders write it.
struct Decoded {
    int width = 0, height = 0;
    bool alpha = false;  // whether the picture can hold transparency
    size_t stride = 0;   // in pixels
    std::vector<uint32_t> pixels;
    // 0xAARRGGBB; a picture without alpha is opaque whatever its decoder left there, and a
    // fully transparent pixel has no colour (0).
    uint32_t at(int x, int y) const {
        const uint32_t p = pixels[size_t(y) * stride + size_t(x)];
        if (!alpha) return p | 0xFF000000u;
        return p >> 24 ? p : 0;
    }
};

// The bytes decoded into a buffer of their announced size; none where the picture formats
// refuse them.
inline std::optional<Decoded> decoded(const std::string& bytes,
                                      const std::function<bool()>& stop = {}) {
    struct Into : plat::pictures::Target {
        Decoded picture;
        bool asked = false;
        uint32_t* rows(int width, int height, bool alpha, size_t& stride) override {
            if (asked || width <= 0 || height <= 0) return nullptr;
            asked = true;
            picture.width = width;
            picture.height = height;
            picture.alpha = alpha;
            picture.stride = stride = size_t(width);
            picture.pixels.assign(size_t(width) * size_t(height), 0xDEADBEEFu);
            return picture.pixels.data();
        }
    } target;
    if (!plat::pictures::decode(bytes, target, stop) || !target.asked) return std::nullopt;
    return std::move(target.picture);
}

// PNG bytes of w x h pixels, row by row, unpremultiplied 0xAARRGGBB; one pixel fills all.
inline std::string pngOf(int w, int h, std::vector<uint32_t> argb) {
    if (argb.size() == 1) argb.assign(size_t(w) * size_t(h), argb[0]);
    for (uint32_t& c : argb) {
        const uint32_t a = c >> 24;
        auto times = [a](uint32_t v) { return (v * a + 127) / 255; };
        c = (a << 24) | (times((c >> 16) & 255) << 16) | (times((c >> 8) & 255) << 8) |
            times(c & 255);
    }
    return plat::pictures::encodePng(argb.data(), w, h, w * 4, true);
}

}  // namespace testpicture
