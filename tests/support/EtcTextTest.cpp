// Text fields, sprites and drawing into bitmaps.
#include <gtest/gtest.h>

#include <cmath>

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

class EtcText : public ::testing::Test {
protected:
    void SetUp() override { testsupport::installFontOnly(); }
};

// The size of the auto-sized field that draw_forString measures.
std::pair<double, double> measured(const plat::String& text, int size = 20) {
    plat::TextField field;
    field.setText(text);
    plat::TextFormat format = ETC::getDefTextFormat();
    format.size = size;
    format.color = 0xFF0000;
    format.letterSpacing = 0;
    format.leftMargin = 0;
    field.setTextFormat(format);
    field.setAutoSize(plat::TextFieldAutoSize::LEFT);
    return {field.width(), field.height()};
}

struct Ink {
    int count = 0;
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    uint32_t maxAlpha = 0;
    uint32_t strongest = 0;
};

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
            if (a > ink.maxAlpha) {
                ink.maxAlpha = a;
                ink.strongest = p;
            }
        }
    }
    return ink;
}

bool samePixels(const BitmapData& a, const BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.getPixel32(x, y) != b.getPixel32(x, y)) return false;
    return true;
}

}  // namespace

TEST_F(EtcText, DefaultFormatNamesTheStageFontOnly) {
    plat::TextFormat a = ETC::getDefTextFormat();
    plat::TextFormat b = ETC::getDefTextFormat();
    EXPECT_EQ(a.font, std::optional<plat::String>(testsupport::kFontName));
    EXPECT_FALSE(a.size || a.color || a.letterSpacing || a.leftMargin || a.bold);
    a.size = 99;
    EXPECT_FALSE(b.size);
}

TEST_F(EtcText, DefaultFormatWithoutTheFontAssetRaisesNamingIt) {
    plat::Assets::unloadAll();
    plat::Assets::registerLibrary(
        u"default", std::make_shared<plat::AssetLibrary>(std::vector<plat::AssetLibrary::Entry>{}, u"/"));
    try {
        ETC::getDefTextFormat();
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_NE(e.message().find(ETC::stageFont), plat::String::npos);
    }
}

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
    EXPECT_EQ(f.color.value_or(1) & 0xFFFFFF, 0u);

    auto sized = ETC::createTextField(u"abc", 12, 0xFF0000, 300, 40);
    EXPECT_EQ(sized->text(), u"abc");
    EXPECT_EQ(sized->width(), 300);
    EXPECT_EQ(sized->height(), 40);
    EXPECT_EQ(sized->getTextFormat().size, 12);
    EXPECT_EQ(sized->getTextFormat().color.value_or(0) & 0xFFFFFF, 0xFF0000u);
    // Text set later keeps the format too.
    sized->setText(u"later");
    EXPECT_EQ(sized->getTextFormat().size, 12);

    auto onlyWidth = ETC::createTextField(u"x", std::nullopt, std::nullopt, 250);
    EXPECT_EQ(onlyWidth->width(), 250);
    EXPECT_EQ(onlyWidth->height(), 100);
}

TEST_F(EtcText, CreateSpriteChildren) {
    auto both = ETC::createSprite(40, 20, 0x8000FF00, u"cap");
    ASSERT_EQ(both->numChildren(), 2);
    auto bitmap = std::dynamic_pointer_cast<plat::Bitmap>(both->getChildAt(0));
    ASSERT_TRUE(bitmap && bitmap->bitmapData());
    EXPECT_EQ(bitmap->bitmapData()->width(), 40);
    EXPECT_EQ(bitmap->bitmapData()->height(), 20);
    EXPECT_TRUE(bitmap->bitmapData()->transparent());
    EXPECT_FALSE(bitmap->smoothing());
    EXPECT_EQ(bitmap->bitmapData()->getPixel32(3, 3) >> 24, 0x80u);
    auto caption = std::dynamic_pointer_cast<plat::TextField>(both->getChildAt(1));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->name(), u"text");
    EXPECT_EQ(caption->text(), u"cap");
    EXPECT_EQ(caption->width(), 800);
    EXPECT_EQ(caption->height(), 30);
    EXPECT_EQ(caption->getTextFormat().size, 12);
    EXPECT_EQ(caption->x(), 0);
    EXPECT_EQ(caption->y(), 0);

    auto textOnly = ETC::createSprite(40, 20, std::nullopt, u"cap", 30);
    ASSERT_EQ(textOnly->numChildren(), 1);
    EXPECT_EQ(textOnly->getChildAt(0)->name(), u"text");
    EXPECT_EQ(std::dynamic_pointer_cast<plat::TextField>(textOnly->getChildAt(0))->getTextFormat().size, 30);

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
        Matrix m(2, 1, 0.5, 3, 7, 9);
        ETC::draw_forString(target, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt, &m,
                            std::nullopt, c.bounds);
        EXPECT_EQ(m, Matrix(2 * c.k, 1 * c.k, 0.5 * c.k, 3 * c.k, 7, 9));
    }
}

TEST_F(EtcText, DrawForStringDrawsRedAtTheMatrixOriginOverWhatIsThere) {
    BitmapData target(200, 100, true, 0);
    target.fillRect({0, 0, 10, 10}, 0xFF0000FF);
    Matrix m;
    m.translate(50, 20);
    ETC::draw_forString(target, u"口口", std::nullopt, std::nullopt, std::nullopt, std::nullopt, &m);
    EXPECT_EQ(target.getPixel32(5, 5), 0xFF0000FFu) << "nothing is cleared first";
    target.fillRect({0, 0, 10, 10}, 0);
    const Ink ink = inkOf(target);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.minX, 50);
    EXPECT_GE(ink.minY, 20);
    EXPECT_LT(ink.maxY, 20 + 40);
    EXPECT_EQ(ink.strongest & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(ink.maxAlpha, 0xFFu);
}

TEST_F(EtcText, DrawForStringThroughAColourTransform) {
    BitmapData target(200, 100, true, 0);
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
    ETC::draw_forString(elsewhere, text, std::nullopt, std::nullopt, std::nullopt, std::nullopt, &m2,
                        std::nullopt, Rectangle{100, 100, w / 2, h});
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
        EXPECT_EQ(target.getPixel32(c.inX, c.inY), 0xFF00FF00u);
        EXPECT_EQ(target.getPixel32(c.outX, c.outY), 0u);
    }
}
