// Pictures from their bytes: what each format's decoder gives, and what the size budget refuses.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture/Pictures.h"
#include "tests/platform/picture/Decoded.h"

using testpicture::decoded;
using testpicture::pngOf;

namespace {

int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Each channel within tol of the expected colour.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tol = 1) {
    for (int s : {24, 16, 8, 0})
        if (std::abs(channel(actual, s) - channel(expected, s)) > tol)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not within " << std::dec << tol << " of 0x"
                   << std::hex << expected;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(PictureCodec, PngRoundTripJpegAndBrokenBytes) {
    const std::vector<uint32_t> pixels{0xFFFF0000, 0x80336699, 0, 0, 0, 0xFF00FF00};
    std::string png = pngOf(3, 2, pixels);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    auto back = decoded(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(near(back->at(x, y), pixels[size_t(y) * 3 + size_t(x)], 2))
                << x << "," << y;

    // A JPEG, made here through SDL_image.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(s);
    SDL_FillRect(s, nullptr, 0xFF2080C0);
    std::string jpeg;
    std::vector<char> buffer(1 << 16);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    ASSERT_EQ(IMG_SaveJPG_RW(s, out, 0, 90), 0);
    jpeg.assign(buffer.data(), size_t(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    auto photo = decoded(jpeg);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->width, 16);
    EXPECT_FALSE(photo->alpha);
    EXPECT_TRUE(near(photo->at(8, 4), 0xFF2080C0, 6));

    // An indexed PNG with a transparency table, as the game's rain drop is stored.
    std::ifstream dropFile(std::string(Q2_SOURCE_DIR) + "/data/img/ame.png", std::ios::binary);
    const std::string dropBytes((std::istreambuf_iterator<char>(dropFile)), {});
    auto drop = decoded(dropBytes);
    ASSERT_TRUE(drop);
    EXPECT_EQ(drop->width, 4);
    EXPECT_EQ(drop->height, 24);
    EXPECT_TRUE(drop->alpha);
    EXPECT_EQ(drop->at(0, 0) >> 24, 0u);
    EXPECT_TRUE(near(drop->at(2, 12), 0x52E4EEFF, 3)) << std::hex << drop->at(2, 12);

    EXPECT_FALSE(decoded(""));
    EXPECT_FALSE(decoded("not a picture at all"));
    EXPECT_FALSE(decoded(png.substr(0, png.size() / 2)));
    EXPECT_FALSE(decoded(png.substr(0, 30)));
    EXPECT_FALSE(decoded(jpeg.substr(0, 20)));
    // A header announcing an absurd size is refused before decoding.
    std::string huge = png;
    huge[16] = 0x7F;
    EXPECT_FALSE(decoded(huge));
}

namespace {

// A JPEG of one colour, made here through SDL_image.
std::string jpegOf(int w, int h, uint32_t color) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    EXPECT_TRUE(s);
    if (!s) return "";
    SDL_FillRect(s, nullptr, color);
    std::vector<char> buffer(1 << 20);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    EXPECT_EQ(IMG_SaveJPG_RW(s, out, 0, 90), 0);
    std::string jpeg(buffer.data(), size_t(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    return jpeg;
}

std::string be16(unsigned v) { return {char(v >> 8), char(v & 255)}; }
std::string le16(unsigned v) { return {char(v & 255), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// The same bytes with the frame header announcing w x h.
std::string announcing(std::string jpeg, unsigned w, unsigned h) {
    const size_t sof = jpeg.find("\xFF\xC0");
    EXPECT_NE(sof, std::string::npos);
    jpeg.replace(sof + 5, 4, be16(h) + be16(w));
    return jpeg;
}

// A GIF whose screen and first image are w x h, with one pixel of data.
std::string gifOf(unsigned w, unsigned h) {
    std::string g = "GIF89a" + le16(w) + le16(h) + std::string("\x80\x00\x00", 3);
    g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);          // two colours
    g += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);  // an extension first
    g += "\x2C" + le16(0) + le16(0) + le16(w) + le16(h) + std::string(1, '\0');
    g += std::string("\x02\x02\x44\x01\x00\x3B", 6);
    return g;
}

// A 24-bit BMP header announcing w x h, its pixels left out.
std::string bmpOf(int32_t w, int32_t h) {
    std::string b = "BM" + le32(54) + le32(0) + le32(54);
    b += le32(40) + le32(uint32_t(w)) + le32(uint32_t(h)) + le16(1) + le16(24) + le32(0);
    b += le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
    return b;
}

std::string pngAnnouncing(uint32_t w, uint32_t h) {
    std::string png = pngOf(2, 2, {0xFF00FF00});
    auto be32 = [](uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); };
    png.replace(16, 8, be32(w) + be32(h));
    return png;
}

}  // namespace

// Headers that announce more than the limits are refused before any pixel buffer is made, and
// formats other than PNG and JPEG are refused whatever they announce.
TEST(PictureCodec, AnnouncedSizesOverTheLimitsAreRefused) {
    const std::string small = jpegOf(8, 8, 0xFF336699);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"JPEG 16000 x 16000", announcing(small, 16000, 16000)},
        {"JPEG 60000 x 60000", announcing(small, 60000, 60000)},
        {"JPEG 16384 x 16384 (sides allowed, area not)", announcing(small, 16384, 16384)},
        {"PNG 16384 x 16384", pngAnnouncing(16384, 16384)},
        {"PNG 2^31 wide", pngAnnouncing(0x80000000u, 1)},
        {"GIF 30000 x 30000", gifOf(30000, 30000)},
        {"BMP 100000 x 100000", bmpOf(100000, 100000)},
        {"BMP 16384 x -16384", bmpOf(16384, -16384)},
        {"BMP -5 x 5", bmpOf(-5, 5)},
        {"GIF without an image", gifOf(4, 4).substr(0, 13 + 6)},
        {"a TGA: no header is read for it",
         std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF\x20\0", 18)},
    };
    for (const Case& c : cases) EXPECT_FALSE(decoded(c.bytes)) << c.what;
    ASSERT_TRUE(plat::pictures::sizeAllowed(8192, 4096));
    EXPECT_FALSE(plat::pictures::sizeAllowed(8192, 4097));
    EXPECT_FALSE(plat::pictures::sizeAllowed(-1, 10));
    EXPECT_FALSE(plat::pictures::sizeAllowed(16385, 1));
}

TEST(PictureCodec, PicturesWithinTheLimitsStillDecode) {
    // The budget leaves room for pictures far larger than the game's own.
    const auto big = decoded(jpegOf(4096, 4096, 0xFF2080C0));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 4096);
    EXPECT_TRUE(near(big->at(4000, 4000), 0xFF2080C0, 6));

    // A well-formed GIF or BMP is refused all the same: their readers are never reached.
    EXPECT_FALSE(decoded(gifOf(1, 1)));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_BGR24);
    ASSERT_TRUE(s);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0x10, 0x20, 0x30));
    std::vector<char> buffer(4096);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    ASSERT_EQ(SDL_SaveBMP_RW(s, out, 0), 0);
    const std::string bmp(buffer.data(), size_t(SDL_RWtell(out)));
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    EXPECT_FALSE(decoded(bmp));
}

namespace {

// A PNG of one row of raw samples (filter byte included), with optional PLTE and tRNS bodies.
std::string pngOf(int colorType, int depth, int width, const std::string& row,
                  const std::string& palette = "", const std::string& transparency = "") {
    std::string out("\x89PNG\r\n\x1a\n", 8);
    auto chunk = [&out](const char* type, const std::string& body) {
        const uint32_t n = uint32_t(body.size());
        out += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
        const std::string typed = std::string(type, 4) + body;
        out += typed;
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size())));
        out += std::string{char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    };
    chunk("IHDR",
          std::string{0, 0, 0, char(width), 0, 0, 0, 1, char(depth), char(colorType), 0, 0, 0});
    if (!palette.empty()) chunk("PLTE", palette);
    if (!transparency.empty()) chunk("tRNS", transparency);
    uLongf size = compressBound(uLong(row.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(row.data()), uLong(row.size()));
    packed.resize(size);
    chunk("IDAT", packed);
    chunk("IEND", "");
    return out;
}

std::string bytesOf(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += char(b);
    return s;
}

}  // namespace

// Every PNG colour type and depth comes out as ARGB; a transparency chunk makes its key
// colour (or its palette entries) transparent, and only pictures that can hold transparency
// are transparent bitmaps.
TEST(PictureCodec, PngKindsComeOutAsArgb) {
    struct Case {
        const char* what;
        std::string png;
        bool transparent;
        std::vector<uint32_t> pixels;
    };
    const std::vector<Case> cases = {
        {"grey, 1 bit",
         pngOf(0, 1, 4, bytesOf({0, 0xA0})),
         false,
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}},
        {"grey, 16 bits",
         pngOf(0, 16, 2, bytesOf({0, 0xFF, 0xFF, 0x80, 0x00})),
         false,
         {0xFFFFFFFF, 0xFF808080}},
        {"grey with a key",
         pngOf(0, 8, 2, bytesOf({0, 0x80, 0x40}), "", bytesOf({0, 0x80})),
         true,
         {0x00000000, 0xFF404040}},
        {"grey and alpha", pngOf(4, 8, 1, bytesOf({0, 0xFF, 0x80})), true, {0x80FFFFFF}},
        {"RGB", pngOf(2, 8, 1, bytesOf({0, 10, 20, 30})), false, {0xFF0A141E}},
        {"RGB with a key",
         pngOf(2, 8, 2, bytesOf({0, 1, 2, 3, 10, 20, 30}), "", bytesOf({0, 1, 0, 2, 0, 3})),
         true,
         {0x00000000, 0xFF0A141E}},
        {"RGBA, 16 bits",
         pngOf(6, 16, 1, bytesOf({0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF})),
         true,
         {0xFFFF0000}},
        {"palette with alpha",
         pngOf(3, 8, 2, bytesOf({0, 0, 1}), bytesOf({255, 0, 0, 0, 255, 0}), bytesOf({0x80})),
         true,
         {0x80FF0000, 0xFF00FF00}},
        {"palette, 2 bits",
         pngOf(3, 2, 3, bytesOf({0, 0x18}), bytesOf({0, 0, 0, 0, 0, 255, 255, 255, 255})),
         true,
         {0xFF000000, 0xFF0000FF, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        const auto picture = decoded(c.png);
        ASSERT_TRUE(picture) << c.what;
        EXPECT_EQ(picture->width, int(c.pixels.size())) << c.what;
        EXPECT_EQ(picture->height, 1) << c.what;
        EXPECT_EQ(picture->alpha, c.transparent) << c.what;
        for (size_t x = 0; x < c.pixels.size(); ++x)
            EXPECT_TRUE(near(picture->at(int(x), 0), c.pixels[x], 2)) << c.what << ", pixel " << x;
    }
    // A CRC fault in the image data, or bytes ending inside it, fail without a picture.
    std::string broken = cases[4].png;
    broken[broken.find("IDAT") + 6] ^= 0x55;
    EXPECT_FALSE(decoded(broken));
    EXPECT_FALSE(decoded(cases[4].png.substr(0, cases[4].png.find("IDAT") + 8)));
}

// An Adobe CMYK JPEG (APP14, transform 2) of orange, made with ImageMagick. Its four channels
// are inverted CMYK, not RGBA.
TEST(PictureCodec, CmykJpegComesOutAsOpaqueRgb) {
    std::ifstream file(std::string(Q2_SOURCE_DIR) + "/tests/platform/picture/cmyk_orange.jpg",
                       std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    ASSERT_NE(bytes.find("Adobe"), std::string::npos);
    const auto picture = decoded(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 64);
    EXPECT_EQ(picture->height, 32);
    EXPECT_FALSE(picture->alpha);
    for (auto [x, y] : {std::pair{0, 0}, {32, 16}, {63, 31}})
        EXPECT_TRUE(near(picture->at(x, y), 0xFFFFA500, 8)) << std::hex << picture->at(x, y);
}
