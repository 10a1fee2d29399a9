// PNG through libpng: decoding, and the encoder (Cairo's, which writes through libpng).
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/picture/Pictures.h"

namespace plat::pictures {

namespace {

uint32_t be32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Whether bytes that look like a PNG lack an IDAT after whole chunks: such a file cannot
// decode, and is refused before anything is allocated for it.
bool pngHeaderIncomplete(const std::string& bytes) {
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = be32(bytes, at);
        if (bytes.compare(at + 4, 4, "IDAT") == 0) return false;
        if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) return true;
        at += 12 + size_t(length);
    }
    return true;
}

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->at) png_error(png, "the bytes end inside the picture");
    std::memcpy(out, src->data + src->at, length);
    src->at += length;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngQuiet(png_structp, png_const_charp) {}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

class Png final : public PictureFormat {
  public:
    std::vector<std::string_view> extensions() const override { return {".png"}; }

    bool matches(const std::string& b) const override {
        static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        return b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0;
    }

    // The IHDR chunk's, which must come first; one too short to tell would not decode either.
    std::optional<Size> announcedSize(const std::string& b) const override {
        if (b.size() < 24) return std::nullopt;
        return Size{be32(b, 16), be32(b, 20)};
    }

    // Into straight ARGB32 rows: palette, grey and 16-bit pictures are expanded, and a
    // transparency chunk becomes alpha. The picture can hold transparency with an alpha
    // channel, a palette or a transparency chunk. Only libpng's own frames lie between its
    // longjmp and the setjmp here.
    bool decode(const std::string& bytes, Target& target,
                const std::function<bool()>& stop) const override {
        if (pngHeaderIncomplete(bytes)) return false;
        PngSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
        if (!png) return false;
        png_infop info = png_create_info_struct(png);
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            return false;
        }
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        png_set_read_fn(png, &src, pngRead);
        png_set_user_limits(png, kMaxSide, kMaxSide);
        // The pixels need the critical chunks and transparency alone. libpng would inflate and
        // keep every text chunk (up to 8 MB each, any number of them), colour profile and
        // unknown chunk: -1 names every ancillary chunk it knows but tRNS, and with the unknown
        // ones they are skipped, read through a small buffer on the stack and dropped.
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
        png_read_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        const int colorType = png_get_color_type(png, info);
        const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 ||
                           colorType == PNG_COLOR_TYPE_PALETTE || transparency;
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        // The buffer's byte order: B, G, R, A in memory on a little-endian machine.
        constexpr bool little = std::endian::native == std::endian::little;
        if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency)
            png_set_filler(png, 0xFF, little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        if (little)
            png_set_bgr(png);
        else
            png_set_swap_alpha(png);
        const int passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
        size_t stride = 0;
        uint32_t* out = png_get_rowbytes(png, info) == size_t(width) * 4
                            ? target.rows(int(width), int(height), alpha, stride)
                            : nullptr;
        if (!out) {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y) {
                if (stop && stop()) png_longjmp(png, 1);
                png_read_row(png, reinterpret_cast<png_bytep>(out + size_t(y) * stride), nullptr);
            }
        }
        png_destroy_read_struct(&png, &info, nullptr);
        return true;
    }
};

}  // namespace

const PictureFormat& pngFormat() {
    static const Png format;
    return format;
}

std::string encodePng(const uint32_t* pixels, int width, int height, int stride, bool alpha) {
    std::string out;
    const int w = std::max(width, 1), h = std::max(height, 1);
    // Cairo cannot write an empty image: a 0-sized picture is one transparent pixel.
    std::vector<uint32_t> blank;
    unsigned char* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels));
    if (width == 0 || height == 0) {
        blank.assign(1, 0);
        data = reinterpret_cast<unsigned char*>(blank.data());
        stride = 4;
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        data, alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h, stride);
    cairo_surface_write_to_png_stream(s, appendBytes, &out);
    cairo_surface_destroy(s);
    return out;
}

}  // namespace plat::pictures
