#pragma once
// The picture formats the game reads, asked by whoever turns bytes into pixels or tells
// whether a file is a picture. The size budget is checked here, once, before any decoder
// allocates. Adding a format: a PictureFormat in a file of its own, and its line in
// Pictures.cpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/picture/PictureFormat.h"

namespace plat::pictures {

// The longest side a picture (or any bitmap) may have.
constexpr int kMaxSide = 16384;
// The most pixels a decoded picture or a layout's canvas may hold: 128 MiB of ARGB32. The
// game's largest pictures are window-sized (1200 x 800); this leaves room for an 8192 x 4096
// picture while a header announcing 16000 x 16000 is refused before any allocation.
constexpr int64_t kMaxPixels = int64_t(1) << 25;
// Whether a picture or canvas of w x h fits both limits (negative sizes never do).
bool sizeAllowed(int64_t w, int64_t h);

// The format whose signature the bytes begin with; null when none of them.
const PictureFormat* formatOf(const std::string& bytes);
// Whether a file name ends as a picture of a known format does (any case).
bool isPictureName(std::string_view name);

// Decodes the bytes into the target: false when they are of no known format, their header
// announces a size over the budget or one the decoder then does not keep to, they do not
// decode, or `stop` answers true.
bool decode(const std::string& bytes, Target& target, const std::function<bool()>& stop = {});

// PNG bytes of premultiplied ARGB32 pixels (`stride` in bytes); without alpha the pixels are
// written opaque. A 0-sized picture is written as one transparent pixel.
std::string encodePng(const uint32_t* pixels, int width, int height, int stride, bool alpha);

}  // namespace plat::pictures
