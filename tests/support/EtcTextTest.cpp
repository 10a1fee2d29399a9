// Text fields, sprites and drawing into bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/core/Error.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/text/TextField.h"
#include "platform/text/TextFormat.h"
#include "support/ETC.h"
#include "tests/support/TestAssets.h"

using plat::BitmapData;
using plat::Matrix;
using plat::Rectangle;
using velmo::etc::ETC;

namespace {

// Each test starts with only the test font installed; the default text format looks that font up
// and fails without it, as a test below shows.
class EtcText : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::installFontOnly(); }
};

// The size of the auto-sized field that draw_forString measures.
std::pair<double, double> measured(const plat::String& text, int size = 20, int letterSpacing = 0,
                                   int leftMargin = 0) {
    // Rebuilds the format draw_forString is given (red, with the chosen size, spacing and margin)
    // on a plain field auto-sized from the left; the tests build their bounds from this size.
    plat::TextField field;
    field.setText(text);
    plat::TextFormat format = ETC::getDefTextFormat();
    format.size = size;
    format.color = 0xFF0000;
    format.letterSpacing = letterSpacing;
    format.leftMargin = leftMargin;
    field.setTextFormat(format);
    field.setAutoSize(plat::TextFieldAutoSize::LEFT);
    return {field.width(), field.height()};
}

struct Ink {
    int count = 0;
    // These start values are ones no pixel can reach, so with no ink maxX stays below minX.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    uint32_t maxAlpha = 0;
    uint32_t strongest = 0;
};

// Scans every pixel; alpha is the top byte of the ARGB value, and fully transparent pixels are
// skipped.
Ink inkOf(const BitmapData& b) {
    Ink ink;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const uint32_t p = b.getPixel32(x, y);
            const uint32_t a = p >> 24;
            if (a == 0) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxX = std::max(ink.maxX, x);
            ink.maxY = std::max(ink.maxY, y);
            // The strict comparison keeps the first pixel in row order that reaches the highest
            // alpha.
            if (a > ink.maxAlpha) {
                ink.maxAlpha = a;
                ink.strongest = p;
            }
        }
    }
    return ink;
}

// Bitmaps of different sizes are never equal; otherwise the first differing pixel ends the scan.
bool samePixels(const BitmapData& a, const BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.getPixel32(x, y) != b.getPixel32(x, y)) return false;
    return true;
}

// Coverage (alpha, 0 to 1) of a bitmap, row after row.
struct Coverage {
    int width = 0, height = 0;
    std::vector<double> a;
    // Row-major: pixel (x, y) sits at y*width + x. There is no bounds check, so callers must stay
    // inside.
    double at(int x, int y) const { return a[static_cast<size_t>(y) * width + x]; }
};

Coverage coverageOf(const BitmapData& b) {
    Coverage c{b.width(), b.height(), {}};
    c.a.resize(static_cast<size_t>(c.width) * c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.a[static_cast<size_t>(y) * c.width + x] = (b.getPixel32(x, y) >> 24) / 255.0;
    return c;
}

// The exact area average of a coverage shrunk by k: what a uniform shrink of the drawing
// at full size would give.
Coverage shrunk(const Coverage& src, double k, int width, int height) {
    Coverage d{width, height, std::vector<double>(static_cast<size_t>(width) * height, 0)};
    for (int y = 0; y < src.height; ++y) {
        for (int x = 0; x < src.width; ++x) {
            const double v = src.at(x, y);
            if (v == 0) continue;
            // Source pixel x covers [x, x+1), which maps to [x*k, (x+1)*k) at the shrunk size; its
            // coverage spreads over each destination pixel in proportion to the overlap area. With
            // k = 0.5, source (3, 0) maps to [1.5, 2) × [0, 0.5), all inside destination (1, 0),
            // adding v/4, so four full pixels make one.
            const double x0 = x * k, x1 = (x + 1) * k, y0 = y * k, y1 = (y + 1) * k;
            // int(y1) can name a pixel that the span only touches at its edge; the ox, oy > 0
            // check below drops it. Pixels beyond the destination are dropped as well.
            for (int py = static_cast<int>(y0); py <= static_cast<int>(y1) && py < height; ++py) {
                for (int px = static_cast<int>(x0); px <= static_cast<int>(x1) && px < width;
                     ++px) {
                    const double ox = std::min<double>(x1, px + 1) - std::max<double>(x0, px);
                    const double oy = std::min<double>(y1, py + 1) - std::max<double>(y0, py);
                    if (ox > 0 && oy > 0) d.a[static_cast<size_t>(py) * width + px] += v * ox * oy;
                }
            }
        }
    }
    return d;
}

// Ink of a region: its amount, its centre and its spread (standard deviation) each way.
struct Blob {
    double mass = 0, cx = 0, cy = 0, sx = 0, sy = 0;
};

// The region is half-open, [x0, x1) × [y0, y1), and ink is weighed at pixel centres. A lone full
// pixel at (3, 4) therefore gives centre (3.5, 4.5), mass 1 and spread 0.
Blob blobOf(const Coverage& c, int x0, int y0, int x1, int y1) {
    Blob b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = c.at(x, y);
            b.mass += v;
            b.cx += v * (x + 0.5);
            b.cy += v * (y + 0.5);
        }
    // An empty region returns all zeros instead of dividing by zero.
    if (b.mass <= 0) return b;
    b.cx /= b.mass;
    b.cy /= b.mass;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = c.at(x, y);
            b.sx += v * (x + 0.5 - b.cx) * (x + 0.5 - b.cx);
            b.sy += v * (y + 0.5 - b.cy) * (y + 0.5 - b.cy);
        }
    b.sx = std::sqrt(b.sx / b.mass);
    b.sy = std::sqrt(b.sy / b.mass);
    return b;
}
}  // namespace

// Each call hands back its own value: changing a's size leaves b's size unset.
TEST_F(EtcText, DefaultFormatNamesTheStageFontOnly) {
    plat::TextFormat a = ETC::getDefTextFormat();
    plat::TextFormat b = ETC::getDefTextFormat();
    EXPECT_EQ(a.font, std::optional<plat::String>(testsupport::kFontName));
    // Only the font is set; size, colour, spacing, margin and bold all stay unset.
    EXPECT_FALSE(a.size || a.color || a.letterSpacing || a.leftMargin || a.bold);
    a.size = 99;
    EXPECT_FALSE(b.size);
}

// With all assets unloaded and an empty default library registered, the font lookup fails, and the
// raised error must name ETC::stageFont.
TEST_F(EtcText, DefaultFormatWithoutTheFontAssetRaisesNamingIt) {
    plat::Assets::unloadAll();
    plat::Assets::registerLibrary(u"default", std::make_shared<plat::AssetLibrary>(
                                                  std::vector<plat::AssetLibrary::Entry>{}, u"/"));
    try {
        ETC::getDefTextFormat();
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_NE(e.message().find(ETC::stageFont), plat::String::npos);
    }
}

// The arguments are text, size, colour, width and height, in that order; std::nullopt keeps the
// default for that argument.
TEST_F(EtcText, CreateTextFieldDefaultsAndSizes) {
    auto field = ETC::createTextField();
    EXPECT_EQ(field->text(), u"");
    EXPECT_EQ(field->width(), 100);
    EXPECT_EQ(field->height(), 100);
    EXPECT_EQ(field->type(), plat::TextFieldType::DYNAMIC);
    EXPECT_FALSE(field->selectable());
    EXPECT_FALSE(field->wordWrap());
    EXPECT_EQ(field->name(), u"");
    EXPECT_EQ(field->x(), 0);
    EXPECT_EQ(field->parent(), nullptr);
    plat::TextFormat f = field->getTextFormat();
    EXPECT_EQ(f.font, std::optional<plat::String>(testsupport::kFontName));
    EXPECT_EQ(f.size, 24);
    // value_or(1) makes an absent colour fail the check, and the mask ignores any alpha byte.
    EXPECT_EQ(f.color.value_or(1) & 0xFFFFFF, 0u);

    auto sized = ETC::createTextField(u"abc", 12, 0xFF0000, 300, 40);
    EXPECT_EQ(sized->text(), u"abc");
    EXPECT_EQ(sized->width(), 300);
    EXPECT_EQ(sized->height(), 40);
    EXPECT_EQ(sized->getTextFormat().size, 12);
    EXPECT_EQ(sized->getTextFormat().color.value_or(0) & 0xFFFFFF, 0xFF0000u);
    // Text set later keeps the format too.
    sized->setText(u"later");
    // The size survives a later setText, so the format is not tied to the first text.
    EXPECT_EQ(sized->getTextFormat().size, 12);

    auto onlyWidth = ETC::createTextField(u"x", std::nullopt, std::nullopt, 250);
    EXPECT_EQ(onlyWidth->width(), 250);
    EXPECT_EQ(onlyWidth->height(), 100);
}

// An absent fill colour means no bitmap child, and absent text means no caption. When both are
// present, the bitmap comes first at index 0 and the caption second.
TEST_F(EtcText, CreateSpriteChildren) {
    auto both = ETC::createSprite(40, 20, 0x8000FF00, u"cap");
    ASSERT_EQ(both->numChildren(), 2);
    auto bitmap = std::dynamic_pointer_cast<plat::Bitmap>(both->getChildAt(0));
    ASSERT_TRUE(bitmap && bitmap->bitmapData());
    EXPECT_EQ(bitmap->bitmapData()->width(), 40);
    EXPECT_EQ(bitmap->bitmapData()->height(), 20);
    EXPECT_TRUE(bitmap->bitmapData()->transparent());
    EXPECT_FALSE(bitmap->smoothing());
    // The fill's alpha byte 0x80 is kept in the bitmap.
    EXPECT_EQ(bitmap->bitmapData()->getPixel32(3, 3) >> 24, 0x80u);
    auto caption = std::dynamic_pointer_cast<plat::TextField>(both->getChildAt(1));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->name(), u"text");
    EXPECT_EQ(caption->text(), u"cap");
    // The caption has a fixed size of 800 by 30 at the sprite's origin, with text size 12 when
    // none is given.
    EXPECT_EQ(caption->width(), 800);
    EXPECT_EQ(caption->height(), 30);
    EXPECT_EQ(caption->getTextFormat().size, 12);
    EXPECT_EQ(caption->x(), 0);
    EXPECT_EQ(caption->y(), 0);

    // The fifth argument sets the caption's text size, 30 here.
    auto textOnly = ETC::createSprite(40, 20, std::nullopt, u"cap", 30);
    ASSERT_EQ(textOnly->numChildren(), 1);
    EXPECT_EQ(textOnly->getChildAt(0)->name(), u"text");
    EXPECT_EQ(
        std::dynamic_pointer_cast<plat::TextField>(textOnly->getChildAt(0))->getTextFormat().size,
        30);

    auto bitmapOnly = ETC::createSprite(40, 20, 0xFFFFFFFF);
    ASSERT_EQ(bitmapOnly->numChildren(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<plat::Bitmap>(bitmapOnly->getChildAt(0)));

    EXPECT_EQ(ETC::createSprite(40, 20)->numChildren(), 0);
}

// The fit: the caller's matrix is changed in its linear part only, by the smaller factor,
// and only when the field is strictly larger than bounds.
TEST_F(EtcText, DrawForStringFitsTheCallersMatrix) {
    const plat::String text = u"あいうえおABC";
    const auto [w, h] = measured(text);
    ASSERT_GT(w, 10);
    ASSERT_GT(h, 10);

    struct Case {
        const char* what;
        std::optional<Rectangle> bounds;
        double k;
    } cases[] = {
        {"no bounds", std::nullopt, 1},
        {"exactly as large", Rectangle{0, 0, w, h}, 1},
        {"larger", Rectangle{0, 0, w * 3, h * 3}, 1},
        {"twice too wide", Rectangle{0, 0, w / 2, h}, 0.5},
        {"twice too wide at (100, 100)", Rectangle{100, 100, w / 2, h}, 0.5},
        {"2x too wide, 4x too tall", Rectangle{0, 0, w / 2, h / 4}, 0.25},
        {"only too tall", Rectangle{0, 0, w * 2, h / 2}, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapData target(400, 200);
        // This matrix has a non-identity linear part and translation (7, 9). The check can then
        // see that only a, b, c and d scale while the translation stays, even when the bounds sit
        // at (100, 100).
        Matrix m(2, 1, 0.5, 3, 7, 9);
        ETC::draw_forString(target, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            &m, std::nullopt, c.bounds);
        // k is the smaller of bounds width over w and bounds height over h, and it is applied only
        // below 1. For 2x too wide and 4x too tall, min(0.5, 0.25) = 0.25, so a becomes 0.5 and d
        // becomes 0.75.
        EXPECT_EQ(m, Matrix(2 * c.k, 1 * c.k, 0.5 * c.k, 3 * c.k, 7, 9));
    }
}

TEST_F(EtcText, DrawForStringDrawsRedAtTheMatrixOriginOverWhatIsThere) {
    BitmapData target(200, 100, true, 0);
    target.fillRect({0, 0, 10, 10}, 0xFF0000FF);
    Matrix m;
    m.translate(50, 20);
    ETC::draw_forString(target, u"口口", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        &m);
    EXPECT_EQ(target.getPixel32(5, 5), 0xFF0000FFu) << "nothing is cleared first";
    // The square is cleared again so that inkOf sees only the text.
    target.fillRect({0, 0, 10, 10}, 0);
    const Ink ink = inkOf(target);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.minX, 50);
    EXPECT_GE(ink.minY, 20);
    EXPECT_LT(ink.maxY, 20 + 40);
    // With no colour given the text is drawn red; the most opaque pixel is full red at alpha 0xFF.
    EXPECT_EQ(ink.strongest & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(ink.maxAlpha, 0xFFu);
}

TEST_F(EtcText, DrawForStringThroughAColourTransform) {
    BitmapData target(200, 100, true, 0);
    // Size 30 and colour 0 with a null matrix. The transform halves alpha, so fully covered pixels
    // go from 255 to about 128.
    ETC::draw_forString(target, u"口", 30, 0, 0, 0, nullptr, plat::ColorTransform(1, 1, 1, 0.5));
    const Ink ink = inkOf(target);
    ASSERT_GT(ink.count, 0);
    EXPECT_NEAR(static_cast<double>(ink.maxAlpha), 128, 2);
    EXPECT_EQ(ink.strongest & 0xFFFFFF, 0u) << "colour 0 is black";
}

TEST_F(EtcText, DrawForStringWithBoundsElsewhereDrawsUncut) {
    const plat::String text = u"口口口口";
    const auto [w, h] = measured(text);
    BitmapData atOrigin(400, 200, true, 0), elsewhere(400, 200, true, 0);
    Matrix m1, m2;
    ETC::draw_forString(atOrigin, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt, &m1,
                        std::nullopt, Rectangle{0, 0, w / 2, h});
    ETC::draw_forString(elsewhere, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        &m2, std::nullopt, Rectangle{100, 100, w / 2, h});
    // Two draws whose bounds differ only in position give identical pixels, so the bounds set only
    // the scale.
    EXPECT_TRUE(samePixels(atOrigin, elsewhere));
    const Ink ink = inkOf(elsewhere);
    ASSERT_GT(ink.count, 0);
    // All of it lies outside the bounds: they place and clip nothing.
    EXPECT_LT(ink.maxX, 100) << "drawn from the matrix origin, not the bounds";
    EXPECT_LT(ink.maxY, 100);
    // Shrunk to half: the ink spans about half the natural width.
    BitmapData natural(400, 200, true, 0);
    ETC::draw_forString(natural, text);
    EXPECT_NEAR(ink.maxX - ink.minX, (inkOf(natural).maxX - inkOf(natural).minX) / 2.0, 3);
}

// A backlog entry shrunk to a small fraction of its size keeps its proportions: each glyph
// sits where the same entry drawn at full size and then shrunk puts it, as large and as
// spread. One glyph a line, in three columns, so that no two glyphs touch even at 0.12:
// their places measure the line pitch and the advance, their ink the glyph's size.
TEST_F(EtcText, ShrunkTextKeepsItsProportions) {
    const int size = 16;  // the portrait backlog's, with its spacing and margin of 10
    plat::String text;
    for (int line = 0; line < 12; ++line) {
        if (line > 0) text += u'\r';
        // Lines are separated by \r. In turn, 0, 4 or 8 ideographic spaces put each line's single
        // glyph in one of three columns.
        text += plat::String(static_cast<size_t>(line % 3) * 4, u'\u3000') + u"目";
    }
    BitmapData full(400, 300, true, 0);
    // Size 16 in opaque black, with the same spacing and margin of 10 that the measured call below
    // uses.
    ETC::draw_forString(full, text, size, 0xFF000000u, 10, 10);
    const Coverage natural = coverageOf(full);
    const double h = measured(text, size, 10, 10).second;
    ASSERT_NEAR(h, 12 * size + 4, 1) << "the font's own line height is one em";
    // Where each line's glyph has ink at full size, from left to right.
    std::vector<std::pair<int, int>> columns;
    for (int line = 0; line < 12; ++line) {
        int left = full.width(), right = -1;
        // Line n's band is rows 2 + 16n to 2 + 16(n + 1). This 2-row top offset matches the 4 rows
        // that h has beyond 12 ems.
        for (int y = 2 + line * size; y < 2 + (line + 1) * size; ++y)
            for (int x = 0; x < full.width(); ++x)
                if (natural.at(x, y) > 0) left = std::min(left, x), right = std::max(right, x);
        ASSERT_GE(right, left) << line;
        // Stored as a half-open span [left, right + 1).
        columns.emplace_back(left, right + 1);
    }
    // More than 48 pixels between the first two columns keeps each glyph's widened window, used
    // below, clear of its neighbours.
    ASSERT_GT(columns[1].first - columns[0].second, 3 * size) << "the columns stand apart";

    for (const double k : {0.5, 0.25, 0.12}) {
        SCOPED_TRACE(k);
        // Shrunk by the fit, as the backlog window draws an entry taller than its row.
        BitmapData target(200, 150, true, 0);
        Matrix m;
        // Bounds 1000 wide never bind, and their height h*k makes the fit factor exactly k, as m.a
        // confirms.
        ETC::draw_forString(target, text, size, 0xFF000000u, 10, 10, &m, std::nullopt,
                            Rectangle{0, 0, 1000, h * k});
        ASSERT_NEAR(m.a, k, 1e-9);
        const Coverage drawn = coverageOf(target);
        // The reference is the full-size drawing shrunk by exact area averaging onto a target of
        // the same size.
        const Coverage expected = shrunk(natural, k, 200, 150);
        double worstPlace = 0, worstMass = 0, worstSpread = 0;
        for (int line = 0; line < 12; ++line) {
            // Around the glyph: its ink at full size and half a line more on every side.
            const double y = 2 + line * size;
            const auto [left, right] = columns[static_cast<size_t>(line)];
            const int x0 = std::max(0, static_cast<int>(std::floor((left - size / 2.0) * k)));
            const int x1 = static_cast<int>(std::ceil((right + size / 2.0) * k));
            const int y0 = std::max(0, static_cast<int>(std::floor((y - size / 2.0) * k)));
            const int y1 = static_cast<int>(std::ceil((y + size * 1.5) * k));
            const Blob got = blobOf(drawn, x0, y0, x1, y1), want = blobOf(expected, x0, y0, x1, y1);
            ASSERT_GT(want.mass, 0) << line;
            // These are the worst values across all lines: centre offset in pixels, ink mass as a
            // relative error, and spread difference in pixels.
            worstPlace =
                std::max({worstPlace, std::abs(got.cx - want.cx), std::abs(got.cy - want.cy)});
            worstMass = std::max(worstMass, std::abs(got.mass / want.mass - 1));
            worstSpread =
                std::max({worstSpread, std::abs(got.sx - want.sx), std::abs(got.sy - want.sy)});
        }
        // Printed for each k so the margin to each limit shows even when the test passes.
        std::printf("k %.2f place %.3f mass %.3f spread %.3f\n", k, worstPlace, worstMass,
                    worstSpread);
        EXPECT_LT(worstPlace, 0.2) << "pixels a glyph stands off its place";
        EXPECT_LT(worstMass, 0.15) << "share of ink a glyph has too much or too little";
        EXPECT_LT(worstSpread, 0.15) << "pixels a glyph's ink spreads too far or too little";
    }
}

// drawing_forSize puts the 10 by 10 green source at (x, y), with an absent value meaning 0, and
// stretches each axis only to a size given for it. The offset is applied after scaling, so 30 by
// 30 at (5, 7) covers 5 to 35 and 7 to 37. A width of -10 at x = 40 mirrors the image into 30 to
// 40, so 35 is inside and 41 outside.
TEST_F(EtcText, DrawingForSize) {
    auto source = testsupport::solid(10, 10, 0xFF00FF00);
    struct Case {
        const char* what;
        std::optional<double> x, y, width, height;
        int inX, inY;    // a pixel inside the drawing
        int outX, outY;  // a pixel outside it
    } cases[] = {
        {"own size at (5, 7)", 5, 7, std::nullopt, std::nullopt, 13, 15, 17, 8},
        {"width only stretches horizontally", 5, 7, 30, std::nullopt, 32, 14, 32, 19},
        {"offset not scaled", 5, 7, 30, 30, 6, 8, 3, 8},
        {"negative width mirrors", 40, 0, -10, std::nullopt, 35, 5, 41, 5},
        {"all absent", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, 1, 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapData target(60, 60, true, 0);
        ETC::drawing_forSize(target, *source, c.x, c.y, c.width, c.height);
        // Exact equality means the opaque source lands unblended at the sampled inside pixel.
        EXPECT_EQ(target.getPixel32(c.inX, c.inY), 0xFF00FF00u);
        EXPECT_EQ(target.getPixel32(c.outX, c.outY), 0u);
    }
}
