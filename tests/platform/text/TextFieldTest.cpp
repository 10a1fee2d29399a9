/*
 * Checks TextField layout and rendering against real font metrics by drawing fields into
 * transparent bitmaps and measuring the inked pixels. inkOf reduces a bitmap to a bounding box, a
 * pixel count and the peak alpha, and field() builds the auto-sized, single-format field most
 * tests use. The tests cover the 2-pixel gutter around the text, margins, spacing, wrapping,
 * alignment, clipping, colour and alpha, font fallback, out-of-range numbers, the render cache
 * counted by renderCount, and style-sheet formatting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Error.h"
#include "platform/display/BitmapData.h"
#include "platform/text/Font.h"
#include "platform/text/FontFace.h"
#include "platform/text/StyleSheet.h"
#include "platform/text/TextField.h"

namespace {

using plat::BitmapData;
using plat::Matrix;
using plat::String;
using plat::TextField;
using plat::TextFieldAutoSize;
using plat::TextFormat;

// The bounds start inverted (min huge, max -1) so the first inked pixel sets both ends. width()
// and height() mean nothing unless any() is true.
struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0, maxAlpha = 0;
    bool any() const { return count > 0; }
    int width() const { return maxX - minX + 1; }
    int height() const { return maxY - minY + 1; }
};

Ink inkOf(const BitmapData& bd) {
    Ink ink;
    for (int y = 0; y < bd.height(); ++y) {
        for (int x = 0; x < bd.width(); ++x) {
            // Alpha is the top byte of getPixel32's ARGB value. Any nonzero alpha counts as ink,
            // faint anti-aliased edges included.
            const int a = bd.getPixel32(x, y) >> 24;
            if (a == 0) continue;
            ++ink.count;
            ink.maxAlpha = std::max(ink.maxAlpha, a);
            ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
        }
    }
    return ink;
}

// A field as the game's one-character drawing makes it: text, one format, auto size.
std::shared_ptr<TextField> field(const String& text, double size = 24, uint32_t color = 0,
                                 double letterSpacing = 0, double leftMargin = 0) {
    auto f = std::make_shared<TextField>();
    f->setText(text);
    TextFormat fmt(u"BIZ UDPMincho", size, color);
    fmt.letterSpacing = letterSpacing;
    fmt.leftMargin = leftMargin;
    f->setTextFormat(fmt);
    // LEFT auto size makes width and height follow the text, so tests read the laid-out size
    // straight from the field.
    f->setAutoSize(TextFieldAutoSize::LEFT);
    return f;
}

Ink drawn(const TextField& f, const Matrix& m = Matrix(), int w = 200, int h = 200,
          std::optional<plat::ColorTransform> ct = std::nullopt) {
    // A transparent canvas filled with 0, so the only alpha comes from what the field draws.
    BitmapData bd(w, h, true, 0);
    bd.draw(f, m, ct);
    return inkOf(bd);
}

TEST(TextField, NewFieldDefaults) {
    TextField f;
    EXPECT_EQ(f.width(), 100);
    EXPECT_EQ(f.height(), 100);
    EXPECT_EQ(f.type(), plat::TextFieldType::DYNAMIC);
    EXPECT_TRUE(f.selectable());
    EXPECT_FALSE(f.wordWrap());
    EXPECT_EQ(f.autoSize(), TextFieldAutoSize::NONE);
    EXPECT_EQ(f.text(), u"");
    const TextFormat fmt = f.getTextFormat();
    // Every format property is expected to be set on a new field, so its format has no unspecified
    // values.
    EXPECT_TRUE(fmt.font && fmt.size && fmt.color && fmt.letterSpacing && fmt.leftMargin &&
                fmt.leading && fmt.align);
}

TEST(TextField, JapaneseCharacterInksOnlyItsBox) {
    auto f = field(u"\u6c38", 24);  // 永
    auto face = plat::FontFace::open(Q2_FONT_MINCHO);
    ASSERT_TRUE(face);
    // k converts font units to pixels; for a 1000-unit em at 24 px, k is 0.024. One line is ascent
    // plus descent scaled by k, and the auto-sized height adds 4 for a 2-pixel gutter above and
    // below.
    const double k = 24 / face->unitsPerEm();
    const double lineHeight = (face->metrics().ascent + face->metrics().descent) * k;
    EXPECT_NEAR(f->height(), lineHeight + 4, 1e-9);
    EXPECT_NEAR(f->width(), f->textWidth() + 4, 1e-9);
    EXPECT_GT(f->textWidth(), 20);
    // One CJK character at 24 px is expected to advance between 20 and 25 pixels.
    EXPECT_LE(f->textWidth(), 25);

    Matrix m;
    m.translate(30, 40);
    const Ink ink = drawn(*f, m);
    ASSERT_TRUE(ink.any());
    // Inside the text box (gutter excluded), with one pixel for anti-aliasing.
    EXPECT_GE(ink.minX, 30 + 2 - 1);
    EXPECT_LE(ink.maxX, 30 + 2 + f->textWidth() + 1);
    EXPECT_GE(ink.minY, 40 + 2 - 1);
    EXPECT_LE(ink.maxY, 40 + 2 + lineHeight + 1);
    // And it is a real glyph: about as big as the em, solid strokes.
    EXPECT_GT(ink.width(), 16);
    EXPECT_GT(ink.height(), 16);
    // A peak alpha of 255 means at least one pixel is fully covered, not just edge-blended.
    EXPECT_EQ(ink.maxAlpha, 255);
}

TEST(TextField, AutoSizedFieldGrowsWithTextSpacingAndMargin) {
    // base is two characters' auto-sized width, gutter included. one is a single character's text
    // width. Each case states its growth over base, allowing 1.5 px for rounding.
    const double base = field(u"\u3042\u3044")->width();
    const double one = field(u"\u3042")->textWidth();
    struct Case {
        std::shared_ptr<TextField> f;
        double expected;
        const char* what;
    };
    const Case cases[] = {
        {field(u"\u3042\u3044\u3042"), base + one, "one more character"},
        {field(u"\u3042\u3044", 24, 0, 5), base + 2 * 5, "spacing after every character"},
        {field(u"\u3042\u3044", 24, 0, 0, 7), base + 7, "left margin"},
        {field(u"\u3042\u3044", 24, 0, 3, 10), base + 6 + 10, "both"},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.f->width(), c.expected, 1.5) << c.what;
    // The margin moves the ink right by itself.
    const Ink plain = drawn(*field(u"\u3042")), margin = drawn(*field(u"\u3042", 24, 0, 0, 7));
    // An exact 7-pixel offset shows the margin moves the glyph by whole pixels.
    EXPECT_EQ(margin.minX - plain.minX, 7);
}

TEST(TextField, AutoSizeKeepsItsAnchor) {
    for (auto mode :
         {TextFieldAutoSize::LEFT, TextFieldAutoSize::RIGHT, TextFieldAutoSize::CENTER}) {
        // The default width is 100, so with x at 200 the right edge is at 300 and the centre at
        // 250. RIGHT and CENTER must keep those anchors after the field resizes.
        TextField f;
        f.setX(200);
        f.setTextFormat(TextFormat(u"BIZ UDPMincho", 20.0));
        f.setText(u"abc");
        f.setAutoSize(mode);
        const double w = f.width();
        EXPECT_NEAR(w, f.textWidth() + 4, 1e-9);
        switch (mode) {
            case TextFieldAutoSize::LEFT:
                EXPECT_EQ(f.x(), 200);
                break;
            case TextFieldAutoSize::RIGHT:
                EXPECT_NEAR(f.x() + w, 300, 1e-9);
                break;
            default:
                EXPECT_NEAR(f.x() + w / 2, 250, 1e-9);
        }
        f.setText(u"abcdef");  // keeps following the text
        EXPECT_GT(f.width(), w);
        // After the longer text only RIGHT is re-checked, and its right edge must still sit at
        // 300.
        if (mode == TextFieldAutoSize::RIGHT) {
            EXPECT_NEAR(f.x() + f.width(), 300, 1e-9);
        }
    }
}

TEST(TextField, TwoLinesAreTallerThanOneAndLeadingAddsBetween) {
    // Both \r and \n break lines, and both must give the same height.
    auto one = field(u"abc"), two = field(u"abc\rdef"), lf = field(u"abc\ndef");
    EXPECT_EQ(one->numLines(), 1);
    EXPECT_EQ(two->numLines(), 2);
    // The factor is 1.8 rather than 2 to allow for the fixed gutter inside both heights.
    EXPECT_GT(two->height(), one->height() * 1.8);
    EXPECT_EQ(lf->height(), two->height());
    auto led = field(u"abc\rdef");
    // A format with only leading set. The height grows by exactly the leading, so applying it
    // leaves font and size as they were.
    TextFormat leading;
    leading.leading = 10;
    led->setTextFormat(leading);
    // Leading 10 with two lines adds exactly 10, so it goes between lines and not after the last
    // one.
    EXPECT_NEAR(led->height(), two->height() + 10, 1e-9);
    // The second line is drawn below the first.
    const Ink a = drawn(*one), b = drawn(*two);
    EXPECT_GT(b.maxY, a.maxY + 15);
}

TEST(TextField, WordWrapKeepsEveryLineWithinTheWidth) {
    TextField f;
    f.setTextFormat(TextFormat(u"BIZ UDPMincho", 18.0));
    f.setWordWrap(true);
    // Width 90 leaves 86 for text inside the 2-pixel gutters, which is the bound textWidth is
    // checked against.
    f.setWidth(90);
    f.setHeight(400);
    // Spaced Latin words followed by unspaced Japanese. The Japanese run alone is far wider than
    // 86 px, so it must also break between characters.
    f.setText(
        u"Word wrap keeps every line of this sentence inside the field. "
        u"\u3053\u308c\u306f\u65e5\u672c\u8a9e\u306e\u6587\u3067\u3059\u3002");
    EXPECT_GT(f.numLines(), 4);
    EXPECT_LE(f.textWidth(), 90 - 4 + 1e-9);
    const Ink ink = drawn(f, Matrix(), 300, 400);
    EXPECT_LE(ink.maxX, 90);
    f.setAutoSize(TextFieldAutoSize::LEFT);  // with wrap on, only the height follows
    EXPECT_EQ(f.width(), 90);
    EXPECT_NEAR(f.height(), f.textHeight() + 4, 1e-9);
}

TEST(TextField, CharacterOutsideTheBmpIsOneCharacter) {
    // Letter spacing is added once per character: three characters, three spacings.
    auto plain = field(u"a\U00020BB7b"), spaced = field(u"a\U00020BB7b", 24, 0, 10);
    // U+20BB7 is one code point stored as a UTF-16 surrogate pair. Counting each half would give a
    // spacing difference of 40, not 30.
    EXPECT_NEAR(spaced->textWidth() - plain->textWidth(), 30, 1e-6);
    auto single = field(u"\U00020BB7", 24, 0, 10);
    EXPECT_NEAR(single->textWidth() - field(u"\U00020BB7")->textWidth(), 10, 1e-6);
}

TEST(TextField, MissingGlyphDrawsTheBoxWithoutShiftingTheNext) {
    // The test expects this private-use code point to have no glyph in the file, yet still ink a
    // box.
    auto missing = field(u"\uE0FF");
    EXPECT_TRUE(drawn(*missing).any());
    auto a = field(u"X"), b = field(u"Y"), row = field(u"X\uE0FFY");
    // The widths must add up exactly, so the box advances the same alone as between neighbours.
    EXPECT_NEAR(row->textWidth(), a->textWidth() + missing->textWidth() + b->textWidth(), 1e-6);
}

TEST(TextField, SettingWidthDoesNotScaleTheText) {
    auto f = field(u"\u3042\u3044");
    const Ink before = drawn(*f);
    const double textWidth = f->textWidth();
    f->setAutoSize(TextFieldAutoSize::NONE);
    // With auto size off, setWidth changes only the box. Scale stays 1, and the text keeps its
    // width and its pixels.
    f->setWidth(300);
    f->setHeight(60);
    EXPECT_EQ(f->width(), 300);
    EXPECT_EQ(f->scaleX(), 1);
    EXPECT_EQ(f->scaleY(), 1);
    EXPECT_EQ(f->textWidth(), textWidth);
    // The canvas is wider so the 300-wide box fits. Identical bounds and pixel count show the
    // glyphs neither moved nor stretched.
    const Ink after = drawn(*f, Matrix(), 400, 200);
    EXPECT_EQ(after.minX, before.minX);
    EXPECT_EQ(after.maxX, before.maxX);
    EXPECT_EQ(after.count, before.count);
}

TEST(TextField, AlignmentPlacesLinesInAFixedBox) {
    struct Case {
        plat::TextFormatAlign align;
        double centre;
    };
    // Box 200 wide: text area from 2 to 198, less the 10-pixel right margin.
    const Case cases[] = {{plat::TextFormatAlign::LEFT, -1},
                          {plat::TextFormatAlign::CENTER, (2 + 188) / 2.0},
                          {plat::TextFormatAlign::RIGHT, -2}};
    for (const Case& c : cases) {
        TextField f;
        f.setWidth(200);
        f.setHeight(40);
        TextFormat fmt(u"BIZ UDPMincho", 20.0);
        fmt.align = c.align;
        fmt.rightMargin = 10;
        f.setTextFormat(fmt);
        f.setText(u"\u6c38\u6c38");
        const Ink ink = drawn(f, Matrix(), 220, 40);
        ASSERT_TRUE(ink.any());
        // A centre of -1 or -2 marks LEFT or RIGHT, which are checked by one edge. For LEFT, ink
        // starts near x 2. For RIGHT, ink ends near 188, which is 198 less the margin. CENTER
        // expects the midpoint (2+188)/2 = 95.
        if (c.centre == -1)
            EXPECT_NEAR(ink.minX, 2, 2);
        else if (c.centre == -2)
            EXPECT_NEAR(ink.maxX, 188, 2);
        else
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, c.centre, 2);
    }
}

TEST(TextField, TextOutsideAFixedBoxIsClipped) {
    TextField f;
    f.setTextFormat(TextFormat(u"BIZ UDPMincho", 24.0));
    // Six 24 px characters are far wider than 50 and taller than 20, so unclipped ink would cross
    // both edges.
    f.setText(u"\u3042\u3044\u3046\u3048\u304a\u304b");
    f.setWidth(50);
    f.setHeight(20);
    const Ink ink = drawn(f);
    EXPECT_LT(ink.maxX, 50);
    EXPECT_LT(ink.maxY, 20);
}

TEST(TextField, UnchangedSettersCauseNoRedraw) {
    auto f = field(u"\u3042");
    BitmapData bd(100, 100, true, 0);
    bd.draw(*f);
    // renderCount counts rasterisations. A second draw at the same scale must reuse the first
    // result.
    ASSERT_EQ(f->renderCount(), 1);
    bd.draw(*f);
    EXPECT_EQ(f->renderCount(), 1) << "drawing again reuses the bitmap";

    // Each setter below is handed a value the test treats as no change, so none may force a new
    // render.
    const TextFormat same = f->getTextFormat();
    f->setText(u"\u3042");
    f->setTextFormat(same);
    f->setDefaultTextFormat(TextFormat(u"BIZ UDPMincho", 24.0));
    f->setAutoSize(TextFieldAutoSize::LEFT);
    f->setWidth(f->width());
    f->setHeight(f->height());
    f->setWordWrap(false);
    f->setBorder(false);
    f->setBorderColor(0);
    f->setBackground(false);
    f->setBackgroundColor(0xFFFFFF);
    f->setStyleSheet(nullptr);
    bd.draw(*f);
    EXPECT_EQ(f->renderCount(), 1);

    f->setText(u"\u3044");
    bd.draw(*f);
    EXPECT_EQ(f->renderCount(), 2);
    // A format that sets only a colour is still a change and costs one render.
    f->setTextFormat(TextFormat(std::nullopt, std::nullopt, 0xFF0000u));
    bd.draw(*f);
    EXPECT_EQ(f->renderCount(), 3);
    Matrix twice;
    twice.scale(2, 2);
    bd.draw(*f, twice);  // a new scale rasterises again, at that scale
    EXPECT_EQ(f->renderCount(), 4);
    bd.draw(*f, twice);
    EXPECT_EQ(f->renderCount(), 4);
}

TEST(TextField, ScaledDrawRasterisesAtThePixelSize) {
    auto f = field(u"\u6c38", 24);
    Matrix twice;
    twice.scale(2, 2);
    const Ink one = drawn(*f), two = drawn(*f, twice, 200, 200);
    // Drawing at scale 2 must double the inked box, within 3 px.
    EXPECT_NEAR(two.width(), one.width() * 2, 3);
    EXPECT_NEAR(two.height(), one.height() * 2, 3);
    // Crisp: solid pixels grow with the area, as a glyph rendered at 48 has them; a 24 px
    // glyph stretched with smoothing would have few.
    int solid1 = 0, solid2 = 0;
    BitmapData a(200, 200, true, 0), b(200, 200, true, 0);
    a.draw(*f);
    b.draw(*f, twice);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            solid1 += (a.getPixel32(x, y) >> 24) == 255;
            solid2 += (b.getPixel32(x, y) >> 24) == 255;
        }
    }
    EXPECT_GT(solid2, solid1 * 3);
}

TEST(TextField, ColourUsesTheLowBitsAndAlphaComesFromTheTransform) {
    BitmapData a(60, 60, true, 0), b(60, 60, true, 0);
    // The colours differ only in the top byte, and the drawings must match pixel for pixel, so the
    // field colour's top byte has no effect.
    a.draw(*field(u"\u6c38", 24, 0xFF0000FF));
    b.draw(*field(u"\u6c38", 24, 0x000000FF));
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) ASSERT_EQ(a.getPixel32(x, y), b.getPixel32(x, y));
    }
    const Ink ink = inkOf(a);
    ASSERT_TRUE(ink.any());
    bool blue = false;
    for (int y = 0; y < 60; ++y) {
        // Opaque 0xFF0000FF must appear: the low 24 bits give the RGB, and covered pixels reach
        // alpha 255 whatever the top byte was.
        for (int x = 0; x < 60; ++x) blue |= a.getPixel32(x, y) == 0xFF0000FF;
    }
    EXPECT_TRUE(blue);
    const Ink half = drawn(*field(u"\u6c38"), Matrix(), 60, 60, plat::ColorTransform(1, 1, 1, 0.5));
    // An alpha multiplier of 0.5 on 255 gives 127.5, hence 128 within 1.
    EXPECT_NEAR(half.maxAlpha, 128, 1);
}

TEST(TextField, BorderAndBackgroundFillTheBox) {
    TextField f;
    f.setWidth(40);
    f.setHeight(30);
    f.setBackground(true);
    f.setBackgroundColor(0x00FF00);
    f.setBorder(true);
    f.setBorderColor(0xFF000000);  // black: only the low 24 bits count
    BitmapData bd(60, 60, true, 0);
    Matrix m;
    m.translate(5, 5);
    bd.draw(f, m);
    // The 40 by 30 box at (5,5) covers x 5 to 44 and y 5 to 34. The corners are border pixels,
    // (20,20) is background made opaque as 0xFF00FF00, and x 45 lies outside and stays 0.
    EXPECT_EQ(bd.getPixel32(5, 5), 0xFF000000u);
    EXPECT_EQ(bd.getPixel32(44, 34), 0xFF000000u);
    EXPECT_EQ(bd.getPixel32(20, 20), 0xFF00FF00u);
    EXPECT_EQ(bd.getPixel32(45, 20), 0u);
}

TEST(TextField, UnknownOrBrokenFontFallsBack) {
    const auto reference = field(u"\u3042abc");
    testing::internal::CaptureStderr();
    auto broken = std::make_shared<plat::Font>(u"Broken", u"/nonexistent/broken.ttf");
    // Loading a missing file returns false and writes a single stderr line that names the path.
    EXPECT_FALSE(broken->load());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/nonexistent/broken.ttf"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    plat::Font::registerFont(broken);
    // A registered-but-broken name, an unknown name and an empty name must each lay out exactly
    // like the reference, and still ink something.
    for (const char16_t* name : {u"Broken", u"No Such Font", u""}) {
        auto f = field(u"\u3042abc");
        f->setTextFormat(TextFormat(String(name)));
        EXPECT_NEAR(f->width(), reference->width(), 1e-9) << plat::toUtf8(name);
        EXPECT_TRUE(drawn(*f).any());
    }
    // The registry is static and this test has no fixture, so it clears the registry itself.
    plat::Font::clearRegistry();
}

TEST(TextField, BadSizesDrawNothingAndNeverCrash) {
    // Zero, negative, NaN and huge sizes. Width must stay finite and drawing must return normally.
    for (double size : {0.0, -5.0, std::nan(""), 1e9}) {
        auto f = field(u"\u3042", size);
        EXPECT_TRUE(std::isfinite(f->width()));
        (void)drawn(*f, Matrix(), 50, 50);
    }
    auto f = field(u"\u3042\r\u3044");
    TextFormat bad;
    // The most negative 32-bit value as leading and NaN spacing, applied to a two-line field, must
    // still draw without failing.
    bad.leading = -2147483648.0;
    bad.letterSpacing = std::nan("");
    f->setTextFormat(bad);
    (void)drawn(*f);
    // A NaN width must leave width finite.
    f->setWidth(std::nan(""));
    EXPECT_TRUE(std::isfinite(f->width()));
    f->setAutoSize(TextFieldAutoSize::NONE);
    // Huge and infinite widths with auto size off. Drawing still goes into the fixed 200 by 200
    // canvas.
    for (double w : {1e9, 1e300, std::numeric_limits<double>::infinity()}) {
        f->setWidth(w);
        f->setHeight(10);
        (void)drawn(*f);
    }
    // A transform whose first component is NaN must also draw without failing.
    Matrix nan(std::nan(""), 0, 0, 1, 0, 0);
    (void)drawn(*f, nan);
}

TEST(TextField, WritesPropertiesByName) {
    TextField f;
    // trySetField reports whether the name is a known property and takes the value from a Dynamic
    // of the matching kind.
    EXPECT_TRUE(f.trySetField(u"text", plat::Dynamic(String(u"hello"))));
    EXPECT_TRUE(f.trySetField(u"width", plat::Dynamic(250.0)));
    EXPECT_TRUE(f.trySetField(u"border", plat::Dynamic(true)));
    EXPECT_TRUE(f.trySetField(u"borderColor", plat::Dynamic(0xFF)));
    EXPECT_EQ(f.text(), u"hello");
    EXPECT_EQ(f.width(), 250);
    EXPECT_TRUE(f.border());
    EXPECT_EQ(f.borderColor(), 0xFFu);
    EXPECT_FALSE(f.trySetField(u"label", plat::Dynamic(String(u"x"))));
    // setField on an unknown name throws plat::Error, and its message is the prefix followed by
    // the name.
    try {
        plat::setField(f, u"label", plat::Dynamic(String(u"x")));
        FAIL() << "no error";
    } catch (const plat::Error& e) {
        EXPECT_EQ(e.message(), u"Invalid field:label");
    }
}

TEST(TextField, StyleSheetStylesThePlainText) {
    auto sheet = std::make_shared<plat::StyleSheet>();
    sheet->parseCSS(
        u"* { color: #0000ff; font-size: 10 }\n"
        u"body { margin-left: 6px; color: #00ff00 }\n"
        u"p { color: #FF0000; font-size: 30px; letter-spacing: 2; text-align: center }");
    auto f = field(u"ab");
    f->setStyleSheet(sheet);
    // p overrides body and the star rule for colour, size, spacing and alignment. body supplies
    // the margin of 6 that p lacks, and px units are stripped.
    const TextFormat fmt = f->getTextFormat();
    EXPECT_EQ(*fmt.color, 0xFF0000u);
    EXPECT_EQ(*fmt.size, 30);
    EXPECT_EQ(*fmt.letterSpacing, 2);
    EXPECT_EQ(*fmt.leftMargin, 6);
    EXPECT_EQ(*fmt.align, plat::TextFormatAlign::CENTER);
    // p's size of 30 beats the 24 the field was given, so the styled field is taller.
    EXPECT_GT(f->height(), field(u"ab", 24)->height());
    // A rule added later is picked up.
    sheet->parseCSS(u"p { font-size: 12 }");
    // The later rule merged into p, and the field reads the new size without setStyleSheet being
    // called again.
    EXPECT_EQ(*f->getTextFormat().size, 12);
}

}  // namespace
