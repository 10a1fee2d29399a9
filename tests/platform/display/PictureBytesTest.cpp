// Picture bytes the decoders cannot be trusted with, refused before decoding.
#include <gtest/gtest.h>

#include <string>

#include "platform/display/BitmapData.h"

using plat::BitmapData;

namespace {

std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A chunk with a CRC of 0: the reader only warns about a wrong CRC on an ancillary chunk.
std::string chunk(uint32_t length, const std::string& type, const std::string& data) {
    return be32(length) + type + data + be32(0);
}

struct Parts {
    std::string signature, ihdr, idat, iend;
};

// The chunks of a small PNG made by the encoder: signature, IHDR, IDAT, IEND.
Parts parts() {
    BitmapData b(3, 2, true, 0x80FF8000u);
    const std::string png = b.encodePng();
    Parts p;
    p.signature = png.substr(0, 8);
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* u = reinterpret_cast<const unsigned char*>(png.data() + at);
        const size_t length = (size_t(u[0]) << 24) | (size_t(u[1]) << 16) | (size_t(u[2]) << 8) | u[3];
        const std::string whole = png.substr(at, 12 + length);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") p.ihdr = whole;
        else if (type == "IDAT") p.idat += whole;
        else if (type == "IEND") p.iend = whole;
        at += 12 + length;
    }
    return p;
}

}  // namespace

// PNG bytes whose chunks before the image data run past the end: the decoder loops on them
// for ever. A picture that is only missing its end chunk still decodes.
TEST(BitmapDataPictureBytes, APngChunkRunningPastTheEndIsRefusedAndAMissingEndIsNot) {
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
        {"an ancillary chunk after the image data announcing 1 MiB", head + p.idat + chunk(1 << 20, "tIME", time), true},
        {"an ancillary chunk announcing 1 MiB ends the bytes", head + chunk(1 << 20, "tEXt", "a\0b"), false},
        {"a chunk announcing 1 GiB before the image data", head + chunk(0x40000007, "tIME", time) + p.idat + p.iend, false},
        {"no image data", head + chunk(3, "tEXt", std::string("a\0b", 3)), false},
        {"the bytes end inside a chunk header", head + be32(7) + "tI", false},
        {"only the signature and the header", head, false},
    };
    for (const auto& c : cases) {
        const auto decoded = BitmapData::fromBytes(c.bytes);
        EXPECT_EQ(decoded != nullptr, c.decodes) << c.what;
        if (decoded) {
            EXPECT_EQ(decoded->width(), 3) << c.what;
        }
    }
}

// Readers the game never needs are not reached, whatever the bytes look like.
TEST(BitmapDataPictureBytes, ABrokenXpmOrAnSvgBehindAJpegSignatureIsRefused) {
    // An XPM whose pixel row uses a character outside its colour table: SDL_image's XPM
    // reader dereferences null on it.
    const std::string xpm =
        "/* XPM */\nstatic const char *x[] = {\n\"3 3 1 1 \",\n\"  c red\",\n"
        "\"  \f\",\n\"   \",\n\"   \"\n};\n";
    EXPECT_EQ(BitmapData::fromBytes(xpm), nullptr);
    // A JPEG signature in front of an SVG: SDL_image's generic loader reads it as an SVG,
    // and its SVG reader leaks on such bytes.
    EXPECT_EQ(BitmapData::fromBytes("\xFF\xD8\xFF<svg width='2' height='2'></svg>"), nullptr);
}
