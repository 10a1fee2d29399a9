/*
 * Tests plat BitmapData's pixel operations (construction, fillRect, setPixel32, copyPixels and
 * draw), its PNG round trip, and its handling of bad sizes and non-finite input. They also test
 * damage tracking. A change raises version(), damageSince(v, out) lists the rectangles changed
 * since version v, and ink() holds rectangles covering the pixels that are not clear. Pixels are
 * stored premultiplied, so colours read back through getPixel32 can be off by rounding, which the
 * near helper tolerates. The resampled-copy tests check when the link set by setResampledFrom is
 * dropped and its content released.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/Error.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"

using namespace plat;

namespace {

// Extracts one 8-bit channel: shift 24 is alpha, 16 red, 8 green and 0 blue, matching the
// 0xAARRGGBB values used throughout.
int channel(uint32_t c, int shift) { return int((c >> shift) & 255); }

// Each channel within tol of the expected colour.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tol = 1) {
    // All four channels are compared. The default tolerance of 1 absorbs rounding from
    // premultiplying and unpremultiplying.
    for (int s : {24, 16, 8, 0})
        if (std::abs(channel(actual, s) - channel(expected, s)) > tol)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not within " << std::dec << tol << " of 0x"
                   << std::hex << expected;
    return ::testing::AssertionSuccess();
}

std::vector<Rectangle> damageSince(const BitmapData& b, uint64_t v) {
    std::vector<Rectangle> out;
    // Records a test failure whenever damageSince returns false, so callers only look at the
    // returned list.
    EXPECT_TRUE(b.damageSince(v, out));
    return out;
}

}  // namespace

// A transparent bitmap filled with alpha 0 reads back as 0 whatever the colour bits, and has no
// ink. Reads outside the bounds give 0.
TEST(BitmapDataPixels, ConstructorFillAndTransparency) {
    BitmapData clear(4, 4, true, 0x00FFFFFF);
    EXPECT_EQ(clear.getPixel32(1, 1), 0u);
    EXPECT_TRUE(clear.ink().empty());
    BitmapData opaque(4, 4, false, 0x00123456);  // no alpha channel: alpha stays 0xFF
    EXPECT_EQ(opaque.getPixel32(0, 0), 0xFF123456u);
    opaque.fillRect(opaque.rect(), 0x00FFFFFF);
    EXPECT_EQ(opaque.getPixel32(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(opaque.getPixel32(4, 0), 0u);  // outside
    EXPECT_EQ(opaque.getPixel32(-1, 0), 0u);
}

// Every pixel of a new bitmap is its fill, and of a clone the original's, whatever the
// memory held before: dirty blocks of the same size are freed first, so the allocator may
// hand them out again. Sizes below and above the allocator's threshold for own mappings.
TEST(BitmapDataPixels, EveryPixelOfANewBitmapOrACloneIsSetOnce) {
    // Rows are walked with stride()/4 as the pitch in pixels, because stride is in bytes and may
    // differ from width * 4.
    auto everyPixel = [](const BitmapData& b, uint32_t raw) {
        const uint32_t* p = b.pixels();
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (p[size_t(y) * (b.stride() / 4) + x] != raw) return false;
        return true;
    };
    struct Case {
        bool transparent;
        uint32_t fill;
        uint32_t raw;
    };
    // Worked example: 0x80FF0000 premultiplied scales red 0xFF by 128/255, giving 0x80 and the
    // stored value 0x80800000.
    const Case cases[] = {
        {true, 0x00FFFFFF, 0},  // clear: alpha 0 whatever the colour
        {true, 0, 0},
        {true, 0x80FF0000, 0x80800000},   // premultiplied
        {false, 0x00123456, 0xFF123456},  // opaque: alpha forced to 0xFF
        {false, 0, 0xFF000000},
    };
    // 7x5 pixels is 140 bytes and 1200x800 is 3,840,000 bytes, so both sides of the allocator's
    // mapping threshold are exercised.
    for (auto [w, h] : {std::pair{7, 5}, std::pair{1200, 800}}) {
        for (const Case& c : cases) {
            { BitmapData dirty(w, h, true, 0xFFABCDEF); }
            // The scoped dirty bitmap was destroyed just before this allocation, so its 0xFFABCDEF
            // bytes may now be under b and must be overwritten.
            BitmapData b(w, h, c.transparent, c.fill);
            EXPECT_TRUE(everyPixel(b, c.raw)) << w << "x" << h << " fill 0x" << std::hex << c.fill;
            // Ink must be empty exactly when the stored pixel is 0.
            EXPECT_EQ(b.ink().empty(), c.raw == 0) << w << "x" << h;
        }
        for (bool transparent : {true, false}) {
            BitmapData source(w, h, transparent, 0x00FFFFFF);
            source.fillRect({1, 1, 3, 2}, 0x80FF0000);
            source.setPixel32(w - 1, h - 1, 0xFF00FF00);
            { BitmapData dirty(w, h, true, 0xFFABCDEF); }
            // The source has ink from fillRect and setPixel32, so the clone must match it byte for
            // byte over stride * h and have the same ink list.
            auto copy = source.clone();
            ASSERT_EQ(copy->width(), w);
            EXPECT_EQ(copy->transparent(), transparent);
            EXPECT_EQ(std::memcmp(copy->pixels(), source.pixels(), size_t(source.stride()) * h), 0)
                << w << "x" << h << (transparent ? " transparent" : " opaque");
            EXPECT_EQ(copy->ink(), source.ink());
        }
    }
    auto empty = BitmapData(0, 0).clone();
    EXPECT_EQ(empty->width(), 0);
}

TEST(BitmapDataPixels, FillRectReplacesAlphaAndClips) {
    BitmapData b(10, 10, true, 0xFFFF0000);
    // The fill replaces what was there; it does not blend over the red.
    b.fillRect({2, 2, 3, 3}, 0x8000FF00);
    EXPECT_TRUE(near(b.getPixel32(2, 2), 0x8000FF00));  // replaced, not blended over red
    EXPECT_EQ(b.getPixel32(5, 2), 0xFFFF0000u);
    b.fillRect({8, 8, 50, 50}, 0xFF0000FF);  // clipped to the bitmap
    EXPECT_EQ(b.getPixel32(9, 9), 0xFF0000FFu);
    b.fillRect({0, 0, 10, 10}, 0x00FFFFFF);
    EXPECT_EQ(b.getPixel32(3, 3), 0u);
    EXPECT_EQ(b.getPixel32(9, 9), 0u);
    b.setPixel32(1, 1, 0x40FFFFFF);
    // At alpha 0x40 the premultiplied colour keeps few levels, so the read-back gets a tolerance
    // of 2.
    EXPECT_TRUE(near(b.getPixel32(1, 1), 0x40FFFFFF, 2));
}

TEST(BitmapDataPixels, CopyPixelsReplacesOrMergesAndHonoursAnAlphaBitmap) {
    BitmapData src(4, 4, true, 0x80FF0000);
    BitmapData dst(8, 8, true, 0xFF0000FF);
    // Without the merge flag, the copy overwrites the destination, alpha included.
    dst.copyPixels(src, {0, 0, 2, 2}, {1, 1});
    EXPECT_TRUE(near(dst.getPixel32(1, 1), 0x80FF0000));  // replaced
    EXPECT_EQ(dst.getPixel32(3, 1), 0xFF0000FFu);

    // With merge set, half-alpha red lands over opaque blue. Red is 255 * 128/255 ≈ 0x80 and blue
    // is 255 * (1 - 128/255) ≈ 0x7F, giving 0xFF80007F.
    dst.copyPixels(src, {0, 0, 2, 2}, {4, 4}, nullptr, std::nullopt, true);
    EXPECT_TRUE(near(dst.getPixel32(4, 4), 0xFF80007F, 2));  // half red over blue

    // Source rect partly outside the source, destination partly outside this bitmap.
    dst.copyPixels(src, {-2, 0, 4, 4}, {6, 0});
    // Destination columns 6 and 7 map to source columns -2 and -1, so they keep their blue. Source
    // columns 0 and 1 land at 8 and 9, past the 8-wide bitmap.
    EXPECT_EQ(dst.getPixel32(6, 0), 0xFF0000FFu);  // what lay outside the source
    EXPECT_TRUE(near(dst.getPixel32(7, 0), 0xFF0000FF));

    BitmapData mask(4, 4, true, 0x00000000);
    mask.fillRect({1, 0, 1, 4}, 0xFF000000);
    BitmapData solid(4, 4, true, 0xFF00FF00);
    BitmapData out(4, 4, true, 0);
    // Only mask column 1 has alpha, so only that column receives the green.
    out.copyPixels(solid, {0, 0, 4, 4}, {0, 0}, &mask, Point{0, 0}, true);
    EXPECT_EQ(out.getPixel32(0, 0), 0u);
    EXPECT_EQ(out.getPixel32(1, 0), 0xFF00FF00u);

    // Copying within one bitmap over an overlapping area reads the original pixels.
    BitmapData row(4, 1, true, 0);
    // The row holds blue values 0, 50, 100 and 150. Copying three pixels right by one must give
    // column 3 the old column 2 value 100 (0x64), not a value already shifted by the same copy.
    for (int x = 0; x < 4; ++x) row.setPixel32(x, 0, 0xFF000000u | uint32_t(x * 50));
    row.copyPixels(row, {0, 0, 3, 1}, {1, 0});
    EXPECT_EQ(row.getPixel32(1, 0), 0xFF000000u);
    EXPECT_EQ(row.getPixel32(3, 0), 0xFF000064u);
}

// Each source pixel must become an exact 3x3 block, including the half-alpha one.
TEST(BitmapDataDraw, ScaleWithoutSmoothingIsExactNearestNeighbour) {
    BitmapData src(2, 2, true, 0);
    const uint32_t colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
    for (int i = 0; i < 4; ++i) src.setPixel32(i % 2, i / 2, colors[i]);
    BitmapData dst(6, 6, true, 0);
    Matrix m;
    m.scale(3, 3);
    dst.draw(src, m);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dst.getPixel32(x, y), src.getPixel32(x / 3, y / 3)) << x << "," << y;
}

// Scaling black-to-white by 8 must give a non-decreasing red channel from 0 to 255 with at least 8
// distinct steps, and full alpha to the edges.
TEST(BitmapDataDraw, ScaleWithSmoothingIsABilinearRamp) {
    BitmapData src(2, 1, false, 0xFF000000);
    src.setPixel32(1, 0, 0xFFFFFFFF);
    BitmapData dst(16, 1, true, 0);
    Matrix m;
    m.scale(8, 1);
    dst.draw(src, m, std::nullopt, BlendMode::NORMAL, std::nullopt, true);
    int previous = -1, distinct = 0;
    for (int x = 0; x < 16; ++x) {
        uint32_t p = dst.getPixel32(x, 0);
        EXPECT_EQ(p >> 24, 0xFFu) << x;  // edges do not fade out
        int v = channel(p, 16);
        EXPECT_GE(v, previous) << x;
        if (v != previous) ++distinct;
        previous = v;
    }
    EXPECT_EQ(channel(dst.getPixel32(0, 0), 16), 0);
    EXPECT_EQ(channel(dst.getPixel32(15, 0), 16), 255);
    EXPECT_GE(distinct, 8);  // a ramp, not a step
}

// Reading the arguments from the expected values: a 0.5 alpha multiplier gives 0x80. In the second
// draw, 0x80 * 2 and 0x40 * 10 clamp to 0xFF while 0x60 * 2 is 0xC0. In the third, the offsets
// give 0x80 + 300, which clamps to 0xFF, and 0x60 - 300, which clamps to 0.
TEST(BitmapDataDraw, ColourTransformHalvesAlphaAndBrightensWithClamping) {
    BitmapData red(2, 2, true, 0xFFFF0000);
    BitmapData dst(2, 2, true, 0);
    dst.draw(red, std::nullopt, ColorTransform(1, 1, 1, 0.5));
    EXPECT_TRUE(near(dst.getPixel32(0, 0), 0x80FF0000));

    BitmapData dim(1, 1, true, 0xFF806040);
    BitmapData bright(1, 1, true, 0);
    bright.draw(dim, std::nullopt, ColorTransform(2, 2, 10, 1));
    EXPECT_TRUE(near(bright.getPixel32(0, 0), 0xFFFFC0FF));

    BitmapData offset(1, 1, true, 0);
    offset.draw(dim, std::nullopt, ColorTransform(1, 1, 1, 1, 300, -300, 0, 0));
    EXPECT_TRUE(near(offset.getPixel32(0, 0), 0xFFFF0040));
}

// The sprite's own x and alpha are ignored. The child's x of 1 and the matrix shift of 1 put it at
// columns 2 and 3 with alpha 0.5 (0x80). The hidden 8x8 red child must leave no pixels.
TEST(BitmapDataDraw, DisplayObjectIsDrawnWithoutItsOwnTransform) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setX(100);  // ignored: the source's own position
    sprite->setAlpha(0.1);
    auto child = std::make_shared<Bitmap>(std::make_shared<BitmapData>(2, 2, true, 0xFF00FF00));
    child->setX(1);
    child->setAlpha(0.5);  // a child's alpha counts
    sprite->addChild(child);
    auto hidden = std::make_shared<Bitmap>(std::make_shared<BitmapData>(8, 8, true, 0xFFFF0000));
    hidden->setVisible(false);
    sprite->addChild(hidden);

    BitmapData dst(4, 4, true, 0);
    Matrix m(1, 0, 0, 1, 1, 0);
    dst.draw(*sprite, m);
    EXPECT_EQ(dst.getPixel32(1, 0), 0u);
    EXPECT_TRUE(near(dst.getPixel32(2, 0), 0x8000FF00));
    EXPECT_TRUE(near(dst.getPixel32(3, 1), 0x8000FF00));

    // The clip rectangle limits the drawing.
    BitmapData clipped(4, 4, true, 0);
    // Only pixel (1,0) lies inside the clip rectangle.
    clipped.draw(*child->bitmapData(), std::nullopt, std::nullopt, BlendMode::NORMAL,
                 Rectangle{1, 0, 1, 1});
    EXPECT_EQ(clipped.getPixel32(0, 0), 0u);
    EXPECT_EQ(clipped.getPixel32(1, 0), 0xFF00FF00u);
    EXPECT_EQ(clipped.getPixel32(1, 1), 0u);
}

// Picture bytes become a bitmap: premultiplied inside, the same colours out, transparent
// only where the picture can be, and ink only where it has any.
TEST(BitmapDataPixels, PicturesFromBytesRoundTrip) {
    BitmapData b(3, 2, true, 0);
    b.setPixel32(0, 0, 0xFFFF0000);
    b.setPixel32(1, 0, 0x80336699);
    b.setPixel32(2, 1, 0xFF00FF00);
    const auto back = BitmapData::fromBytes(b.encodePng());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->transparent());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_TRUE(near(back->getPixel32(x, y), b.getPixel32(x, y), 2)) << x << "," << y;
    // Compares the stored premultiplied words directly, so the decoded data is not merely close
    // after unpremultiplying.
    EXPECT_EQ(back->pixels()[1], b.pixels()[1]) << "kept premultiplied";
    EXPECT_EQ(back->ink(), (std::vector<Rectangle>{back->rect()}));

    const auto clear = BitmapData::fromBytes(BitmapData(5, 5, true, 0).encodePng());
    ASSERT_TRUE(clear);
    EXPECT_TRUE(clear->ink().empty());
    const auto opaque = BitmapData::fromBytes(BitmapData(2, 2, false, 0xFF102030).encodePng());
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->transparent());
    EXPECT_EQ(opaque->getPixel32(1, 1), 0xFF102030u);
    // Bytes that are not a picture give nullptr instead of throwing.
    EXPECT_EQ(BitmapData::fromBytes("not a picture"), nullptr);
}

TEST(BitmapDataBadInput, SizesNaNMatricesAndSelfDraw) {
    // Invalid sizes throw plat Error, and the message names the rejected width and height.
    EXPECT_THROW(BitmapData(16385, 1), Error);
    EXPECT_THROW(BitmapData(-1, 5), Error);
    try {
        BitmapData(20000, 3);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"Invalid BitmapData size 20000x3");
    }
    // On a 0x0 bitmap every operation does nothing. Drawing it into dst, or dst into it, must
    // leave dst's version unchanged.
    BitmapData empty(0, 0);
    EXPECT_EQ(empty.rect(), (Rectangle{0, 0, 0, 0}));
    empty.fillRect({0, 0, 10, 10}, 0xFFFFFFFF);
    empty.setPixel32(0, 0, 0xFFFFFFFF);
    EXPECT_EQ(empty.getPixel32(0, 0), 0u);
    BitmapData dst(4, 4, true, 0);
    uint64_t v = dst.version();
    dst.draw(empty);
    empty.draw(dst);
    EXPECT_FALSE(empty.encodePng().empty());
    EXPECT_EQ(dst.version(), v);

    BitmapData src(4, 4, true, 0xFFFFFFFF);
    double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN scale, an infinite translation, a singular matrix and NaN rectangles must change
    // nothing, which the unchanged version confirms.
    dst.draw(src, Matrix(nan, 0, 0, 1, 0, 0));
    dst.draw(src, Matrix(1, 0, 0, 1, std::numeric_limits<double>::infinity(), 0));
    dst.draw(src, Matrix(0, 0, 0, 0, 0, 0));
    dst.fillRect({nan, 0, 2, 2}, 0xFFFFFFFF);
    dst.copyPixels(src, {0, 0, 4, 4}, {nan, 0});
    EXPECT_EQ(dst.getPixel32(0, 0), 0u);
    EXPECT_EQ(dst.version(), v);

    // Drawing a bitmap into itself reads the pixels as they were.
    BitmapData self(4, 1, true, 0);
    // Drawing the bitmap into itself, shifted right by one, must read the original pixels: red
    // reaches column 1 but does not carry on to column 2.
    self.setPixel32(0, 0, 0xFFFF0000);
    self.draw(self, Matrix(1, 0, 0, 1, 1, 0));
    EXPECT_EQ(self.getPixel32(1, 0), 0xFFFF0000u);
    EXPECT_EQ(self.getPixel32(2, 0), 0u);
}

// Each change raises the version. damageSince of the current version is empty. Clearing the whole
// bitmap damages only the two ink rectangles, and clearing it again does not raise the version.
TEST(BitmapDataDamage, OperationsRecordWhatTheyChanged) {
    BitmapData b(100, 100, true, 0);
    uint64_t v0 = b.version();
    b.fillRect({10, 10, 5, 5}, 0xFF000000);
    EXPECT_EQ(damageSince(b, v0), (std::vector<Rectangle>{{10, 10, 5, 5}}));
    uint64_t v1 = b.version();
    EXPECT_GT(v1, v0);
    b.setPixel32(50, 50, 0xFFFFFFFF);
    EXPECT_EQ(damageSince(b, v1), (std::vector<Rectangle>{{50, 50, 1, 1}}));
    EXPECT_TRUE(damageSince(b, b.version()).empty());

    // Clearing touches only the ink.
    uint64_t v2 = b.version();
    b.fillRect(b.rect(), 0x00FFFFFF);
    EXPECT_EQ(damageSince(b, v2), (std::vector<Rectangle>{{10, 10, 5, 5}, {50, 50, 1, 1}}));
    EXPECT_TRUE(b.ink().empty());
    uint64_t v3 = b.version();
    b.fillRect(b.rect(), 0x00FFFFFF);  // already clear: nothing changes
    EXPECT_EQ(b.version(), v3);

    // A draw damages where its source has ink, under the matrix.
    BitmapData sprite(10, 10, true, 0);
    sprite.fillRect({0, 0, 2, 2}, 0xFFFF0000);
    // The 2x2 ink scaled by 2 and moved to (20,30) damages a 4x4 rectangle there.
    b.draw(sprite, Matrix(2, 0, 0, 2, 20, 30));
    EXPECT_EQ(damageSince(b, v3), (std::vector<Rectangle>{{20, 30, 4, 4}}));

    // A partial clear shrinks the ink where it can.
    BitmapData wide(100, 10, true, 0);
    // After the left 60 columns are cleared, the ink shrinks to columns 60 to 99.
    wide.fillRect({0, 0, 100, 10}, 0xFF00FF00);
    wide.fillRect({0, 0, 60, 10}, 0);
    EXPECT_EQ(wide.ink(), (std::vector<Rectangle>{{60, 0, 40, 10}}));
}

// A re-sampled copy keeps the content it was made from until it is drawn on: every drawing
// operation lets go of it, one that changes no pixel too (a clear copy cleared is the clear
// content the game asked for), and a content that changed itself since is not given.
TEST(BitmapDataDamage, TheContentOfACopyGoesWithTheFirstDrawing) {
    // For each operation a fresh content and copy are linked. Every drawing operation, even one
    // that changes no pixel, must drop the link. A use_count of 1 shows the content was released,
    // leaving only the local reference. Reading and cloning keep the link.
    auto sprite = std::make_shared<Sprite>();
    auto dot = std::make_shared<BitmapData>(2, 2, true, 0xFF0000FF);
    sprite->addChild(std::make_shared<Bitmap>(dot));
    const BitmapData clear(4, 4, true, 0);
    struct Case {
        const char* what;
        std::function<void(BitmapData&)> op;
        bool changes;
    };
    const Case cases[] = {
        {"fillRect",
         [](BitmapData& b) {
             b.fillRect({1, 1, 2, 2}, 0xFF00FF00);
         },
         true},
        {"setPixel32", [](BitmapData& b) { b.setPixel32(0, 0, 0xFFFFFFFF); }, true},
        {"copyPixels",
         [&](BitmapData& b) {
             b.copyPixels(*dot, dot->rect(), {3, 3});
         },
         true},
        {"draw a bitmap", [&](BitmapData& b) { b.draw(*dot, Matrix(1, 0, 0, 1, 5, 5)); }, true},
        {"draw a display object", [&](BitmapData& b) { b.draw(*sprite); }, true},
        {"markDirty",
         [](BitmapData& b) {
             b.pixels()[0] = 0xFF000000;
             b.markDirty({0, 0, 1, 1});
         },
         true},
        {"clearing where nothing is",
         [](BitmapData& b) {
             // The copy's ink covers only 0..7, so this clear changes no pixel, yet it still
             // counts as drawing.
             b.fillRect({8, 8, 2, 2}, 0);
         },
         true},
        {"drawing nothing", [&](BitmapData& b) { b.draw(clear); }, true},
        {"a pixel set to what it is", [](BitmapData& b) { b.setPixel32(9, 9, 0); }, true},
        {"reading", [](BitmapData& b) { (void)b.getPixel32(0, 0); }, false},
        {"a clone", [](BitmapData& b) { (void)b.clone(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto content = std::make_shared<BitmapData>(20, 20, true, 0xFF336699);
        BitmapData copy(10, 10, true, 0);
        copy.fillRect({0, 0, 8, 8}, 0xFF336699);
        copy.setResampledFrom(content);
        ASSERT_EQ(copy.resampledFrom(), content);
        c.op(copy);
        EXPECT_EQ(copy.resampledFrom() == nullptr, c.changes);
        EXPECT_EQ(content.use_count() == 1, c.changes) << "let go of, not only hidden";
    }

    auto content = std::make_shared<BitmapData>(20, 20, true, 0);
    auto copy = std::make_shared<BitmapData>(10, 10, true, 0);
    copy->setResampledFrom(content);
    // Changing the content after linking makes resampledFrom return nullptr.
    content->setPixel32(1, 1, 0xFF000000);
    EXPECT_EQ(copy->resampledFrom(), nullptr) << "the content changed since";

    // A copy of a copy stands for a copy of the same content; a bitmap is not its own.
    content = std::make_shared<BitmapData>(20, 20, true, 0);
    // Linking to a copy resolves to that copy's content, and linking a bitmap to itself is
    // refused.
    copy->setResampledFrom(content);
    BitmapData second(5, 5, true, 0);
    second.setResampledFrom(copy);
    EXPECT_EQ(second.resampledFrom(), content);
    auto lone = std::make_shared<BitmapData>(5, 5, true, 0);
    lone->setResampledFrom(lone);
    EXPECT_EQ(lone->resampledFrom(), nullptr);
}

TEST(BitmapDataDamage, ClearingALayerOfTwentyDropsDamagesTwentyDropSizedRects) {
    BitmapData layer(1200, 800, true, 0x00FFFFFF);
    BitmapData drop(4, 24, true, 0xFF6688FF);
    for (int i = 0; i < 20; ++i)
        layer.draw(drop, Matrix(1, 0, 0, 1, 37 + i * 57, 13 + (i * 311) % 700));
    uint64_t v = layer.version();
    layer.fillRect(layer.rect(), 0x00FFFFFF);
    auto rects = damageSince(layer, v);
    ASSERT_EQ(rects.size(), 20u);
    for (const Rectangle& r : rects) {
        EXPECT_EQ(r.width, 4);
        EXPECT_EQ(r.height, 24);
    }
}

TEST(BitmapDataDamage, SharedDataHistoryCollapsesButStaysConservative) {
    BitmapData b(200, 200, true, 0);
    uint64_t start = b.version();
    // 2000 single-pixel writes fill rows 0 to 9. The history may collapse to at most 512
    // rectangles, but their union must still cover exactly {0,0,200,10}.
    for (int i = 0; i < 2000; ++i) b.setPixel32(i % 200, i / 200, 0xFF000000);
    std::vector<Rectangle> out;
    ASSERT_TRUE(b.damageSince(start, out));
    EXPECT_LE(out.size(), 512u);
    Rectangle all;
    for (const Rectangle& r : out) all = all.unionWith(r);
    EXPECT_EQ(all, (Rectangle{0, 0, 200, 10}));
}
