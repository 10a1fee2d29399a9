// JPEG through libjpeg, CMYK included; refused when its scans ask for far more work than any
// encoder's.
// clang-format off
#include <cstdio>  // jpeglib.h needs size_t and FILE declared before it
#include <jpeglib.h>
// clang-format on

#include <bit>
#include <csetjmp>

#include "platform/picture/Pictures.h"

namespace plat::pictures {

namespace {

// libjpeg reports a fatal fault by calling error_exit, which must not return.
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

// The work a JPEG's scans may ask for, in passes over the picture's blocks. Each scan of a
// progressive picture walks every block of the components it covers, even a scan that
// carries no data: 10,000 empty scans over an 8192 x 4096 picture take half a minute and fit
// in 100 KB. Encoders ask for far less: libjpeg's own progression, which its tools and most
// programs use, walks each block 6 times at most (grey and CMYK; 4.7 to 5.3 for colour).
// A picture whose scans ask for more is refused at the first scan past the bound: up to it,
// the scans cost a small part of what a large progressive picture costs anyway.
constexpr uint64_t kMaxJpegPasses = 16;

// libjpeg calls the monitor before each row and each scan it reads: it counts the blocks of
// every new scan and refuses the picture past the bound, and gives up when told to stop.
struct JpegProgress {
    jpeg_progress_mgr mgr;
    const std::function<bool()>* stop;
    uint64_t pictureBlocks = 0;  // of every component
    uint64_t scanBlocks = 0;     // of the scans met so far
    int scan = 0;
};

uint64_t blocksOf(const jpeg_component_info& c) {
    return uint64_t(c.width_in_blocks) * c.height_in_blocks;
}

void jpegMonitor(j_common_ptr common) {
    auto* progress = reinterpret_cast<JpegProgress*>(common->progress);
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number != progress->scan) {
        progress->scan = info->input_scan_number;
        for (int i = 0; i < info->comps_in_scan; ++i)
            progress->scanBlocks += blocksOf(*info->cur_comp_info[i]);
        if (progress->scanBlocks > kMaxJpegPasses * progress->pictureBlocks) jpegFail(common);
    }
    if (*progress->stop && (*progress->stop)()) jpegFail(common);
}

class Jpeg final : public PictureFormat {
  public:
    std::vector<std::string_view> extensions() const override { return {".jpg", ".jpeg"}; }

    bool matches(const std::string& b) const override {
        return b.size() >= 3 && b.compare(0, 3, "\xFF\xD8\xFF") == 0;
    }

    // The frame header's, as libjpeg reads it: only its own small tables are allocated.
    std::optional<Size> announcedSize(const std::string& bytes) const override {
        jpeg_decompress_struct info;
        JpegErrors errors;
        info.err = jpeg_std_error(&errors.mgr);
        errors.mgr.error_exit = jpegFail;
        errors.mgr.output_message = jpegQuiet;
        if (setjmp(errors.jump)) {
            jpeg_destroy_decompress(&info);
            return std::nullopt;
        }
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        const Size size{info.image_width, info.image_height};
        jpeg_destroy_decompress(&info);
        return size;
    }

    // CMYK pictures (YCCK included) are turned into RGB, inverted as Adobe writes them; every
    // JPEG comes out opaque. Only libjpeg's own frames lie between the longjmp and its
    // setjmp, so nothing is left unfreed.
    bool decode(const std::string& bytes, Target& target,
                const std::function<bool()>& stop) const override {
        jpeg_decompress_struct info;
        JpegErrors errors;
        info.err = jpeg_std_error(&errors.mgr);
        errors.mgr.error_exit = jpegFail;
        errors.mgr.output_message = jpegQuiet;
        if (setjmp(errors.jump)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        jpeg_create_decompress(&info);
        JpegProgress progress{{}, &stop};
        progress.mgr.progress_monitor = jpegMonitor;
        info.progress = &progress.mgr;
        // A progressive picture keeps all its coefficients (2 bytes a sample) until the end:
        // this holds those of the largest picture allowed in four full-size components, with
        // room to work; past it decoding fails instead of growing.
        info.mem->max_memory_to_use = long(kMaxPixels * 4 * 2 + (32 << 20));
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        for (int i = 0; i < info.num_components; ++i)
            progress.pictureBlocks += blocksOf(info.comp_info[i]);
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        const bool inverted = cmyk && info.saw_Adobe_marker;
        // Straight into the buffer's byte order: B, G, R, A in memory on a little-endian
        // machine.
        info.out_color_space =
            cmyk ? JCS_CMYK
                 : (std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB);
        jpeg_start_decompress(&info);
        size_t stride = 0;
        uint32_t* out = target.rows(int(info.output_width), int(info.output_height), false, stride);
        if (!out) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        // Freed with the decompressor.
        JSAMPARRAY scratch = cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info),
                                                              JPOOL_IMAGE, info.output_width * 4, 1)
                                  : nullptr;
        while (info.output_scanline < info.output_height) {
            uint32_t* row = out + size_t(info.output_scanline) * stride;
            if (!cmyk) {
                JSAMPROW line = reinterpret_cast<JSAMPROW>(row);
                jpeg_read_scanlines(&info, &line, 1);
                continue;
            }
            jpeg_read_scanlines(&info, scratch, 1);
            const unsigned char* s = scratch[0];
            for (JDIMENSION x = 0; x < info.output_width; ++x, s += 4) {
                // Ink of each channel, 0 none to 255 full; K darkens all three.
                auto ink = [&](int i) { return inverted ? 255u - s[i] : unsigned(s[i]); };
                const unsigned k = 255u - ink(3);
                auto light = [&](int i) { return ((255u - ink(i)) * k + 127u) / 255u; };
                row[x] = 0xFF000000u | (light(0) << 16) | (light(1) << 8) | light(2);
            }
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return true;
    }
};

}  // namespace

const PictureFormat& jpegFormat() {
    static const Jpeg format;
    return format;
}

}  // namespace plat::pictures
