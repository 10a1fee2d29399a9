// Picture bytes the decoders cannot be trusted with: refused before decoding, or read without
// what the game does not need.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/picture/Decoded.h"
#include "tests/platform/picture/PeakMemory.h"

using testpicture::decoded;
using testpicture::pngOf;

namespace {

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A chunk with a CRC of 0: the reader only warns about a wrong CRC on an ancillary chunk.
std::string chunk(uint32_t length, const std::string& type, const std::string& data) {
    return be32(length) + type + data + be32(0);
}

// A chunk with its right CRC: libpng reads the whole of such a chunk.
std::string sealed(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

struct Parts {
    std::string signature, ihdr, idat, iend;
};

// The chunks of a small PNG made by the encoder: signature, IHDR, IDAT, IEND.
Parts parts() {
    const std::string png = pngOf(3, 2, {0x80FF8000u});
    Parts p;
    p.signature = png.substr(0, 8);
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* u = reinterpret_cast<const unsigned char*>(png.data() + at);
        const size_t length =
            (size_t(u[0]) << 24) | (size_t(u[1]) << 16) | (size_t(u[2]) << 8) | u[3];
        const std::string whole = png.substr(at, 12 + length);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR")
            p.ihdr = whole;
        else if (type == "IDAT")
            p.idat += whole;
        else if (type == "IEND")
            p.iend = whole;
        at += 12 + length;
    }
    return p;
}

// A progressive JPEG of a gradient as libjpeg's own progression writes it: grey (1 component)
// or colour (3).
std::string progressiveJpeg(int w, int h, int components) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(w) * components);
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = (unsigned char)((i * 7 + info.next_scanline * 3) & 255);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

// The JPEG with `scans` more scans before its end, each of the first component's AC
// coefficients and without data: every one walks all of that component's blocks.
std::string withEmptyScans(std::string jpeg, int scans) {
    const size_t end = jpeg.rfind("\xFF\xD9");
    EXPECT_NE(end, std::string::npos);
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x01\x3F\x00", 10);
    std::string many;
    for (int i = 0; i < scans; ++i) many += scan;
    return jpeg.insert(end, many);
}

}  // namespace

// PNG bytes whose chunks before the image data run past the end: the decoder loops on them
// for ever. A picture that is only missing its end chunk still decodes.
TEST(PictureBytes, APngChunkRunningPastTheEndIsRefusedAndAMissingEndIsNot) {
    const Parts p = parts();
    ASSERT_FALSE(p.ihdr.empty());
    ASSERT_FALSE(p.idat.empty());
    const std::string head = p.signature + p.ihdr;
    const std::string time = "\x07\xea\x0c\x10\x00\x35\x35";
    const struct {
        const char* what;
        std::string bytes;
        bool decodes;
    } cases[] = {
        {"whole", head + p.idat + p.iend, true},
        {"no end chunk", head + p.idat, true},
        {"an ancillary chunk after the image data announcing 1 MiB",
         head + p.idat + chunk(1 << 20, "tIME", time), true},
        {"an ancillary chunk announcing 1 MiB ends the bytes",
         head + chunk(1 << 20, "tEXt", "a\0b"), false},
        {"a chunk announcing 1 GiB before the image data",
         head + chunk(0x40000007, "tIME", time) + p.idat + p.iend, false},
        {"no image data", head + chunk(3, "tEXt", std::string("a\0b", 3)), false},
        {"the bytes end inside a chunk header", head + be32(7) + "tI", false},
        {"only the signature and the header", head, false},
    };
    for (const auto& c : cases) {
        const auto picture = decoded(c.bytes);
        EXPECT_EQ(picture.has_value(), c.decodes) << c.what;
        if (picture) {
            EXPECT_EQ(picture->width, 3) << c.what;
        }
    }
}

// Readers the game never needs are not reached, whatever the bytes look like.
TEST(PictureBytes, ABrokenXpmOrAnSvgBehindAJpegSignatureIsRefused) {
    // An XPM whose pixel row uses a character outside its colour table: SDL_image's XPM
    // reader dereferences null on it.
    const std::string xpm =
        "/* XPM */\nstatic const char *x[] = {\n\"3 3 1 1 \",\n\"  c red\",\n"
        "\"  \f\",\n\"   \",\n\"   \"\n};\n";
    EXPECT_FALSE(decoded(xpm));
    // A JPEG signature in front of an SVG: SDL_image's generic loader reads it as an SVG,
    // and its SVG reader leaks on such bytes.
    EXPECT_FALSE(decoded("\xFF\xD8\xFF<svg width='2' height='2'></svg>"));
}

// Scans that carry no data still walk every block: 10,000 of them over 8192 x 4096 took half a
// minute. Scans past what an encoder asks for are refused; a few more than it asks for are not.
TEST(PictureBytes, AJpegWhoseScansWalkItsBlocksTooOftenIsRefused) {
    for (int components : {1, 3}) {
        const std::string jpeg = progressiveJpeg(64, 48, components);
        const auto plain = decoded(jpeg);
        ASSERT_TRUE(plain) << components;
        const struct {
            int scans;
            bool decodes;
        } cases[] = {{5, true}, {200, false}, {10'000, false}};
        for (const auto& c : cases) {
            const auto picture = decoded(withEmptyScans(jpeg, c.scans));
            EXPECT_EQ(picture.has_value(), c.decodes)
                << components << " components, " << c.scans << " scans";
            if (picture) {
                EXPECT_EQ(picture->at(10, 20), plain->at(10, 20));
                EXPECT_EQ(picture->at(63, 47), plain->at(63, 47));
            }
        }
    }
}

// A decoding asked to stop gives up with nothing; one never asked to stop is asked between
// rows, and decodes.
TEST(PictureBytes, ADecodingToldToStopGivesNothing) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"PNG", pngOf(64, 200, {0x80FF8000u})},
        {"progressive JPEG", progressiveJpeg(64, 200, 3)},
    };
    for (const auto& c : cases) {
        int asked = 0;
        const auto whole = decoded(c.bytes, [&] { return ++asked < 0; });
        ASSERT_TRUE(whole) << c.what;
        EXPECT_EQ(whole->height, 200) << c.what;
        EXPECT_GE(asked, 100) << c.what;
        for (int after : {1, 10, asked - 1}) {
            int left = after;
            EXPECT_FALSE(decoded(c.bytes, [&] { return --left <= 0; }))
                << c.what << ", stopped at call " << after;
        }
    }
}

// A small PNG with 40 text chunks that each inflate to 7.9 MB: libpng kept them all, 333 MB.
// The game needs no ancillary chunk but transparency; the rest are skipped unread.
TEST(PictureBytes, APngsTextChunksAreSkippedUnread) {
    const Parts p = parts();
    const std::string text(7'900'000, 'a');
    uLongf packedSize = compressBound(uLong(text.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                        reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9),
              Z_OK);
    packed.resize(packedSize);
    std::string bytes = p.signature + p.ihdr;
    for (int i = 0; i < 40; ++i) {
        const std::string data = "Comment" + std::to_string(i) + std::string("\0\0", 2) + packed;
        bytes += sealed("zTXt", data);
    }
    const std::string iccp = "profile" + std::string("\0\0", 2) + packed;
    bytes += sealed("iCCP", iccp) + p.idat + p.iend;
    ASSERT_LT(bytes.size(), 400'000u);

    const long before = testmem::peakKb();
    const auto picture = decoded(bytes);
    const long grown = testmem::peakKb() - before;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 3);
    EXPECT_EQ(picture->at(1, 1), 0x80FF8000u);
    // Kept, the chunks took over 300 MB; skipped, nothing is allocated for them.
    EXPECT_LT(grown, 60 * 1024) << "the peak grew by " << grown << " kB";
}
