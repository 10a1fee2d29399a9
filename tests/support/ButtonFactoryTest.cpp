// The simple-button factories.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/SimpleButton.h"
#include "platform/text/TextField.h"
#include "platform/text/TextFormat.h"
#include "support/ETC.h"
#include "tests/support/TestAssets.h"

namespace fs = std::filesystem;
using plat::BitmapData;
using plat::Matrix;
using plat::SimpleButton;
using velmo::etc::ETC;

namespace {

// dynamic_pointer_cast yields null when a state is not a Bitmap, so the States fields below may be
// null.
std::shared_ptr<plat::Bitmap> asBitmap(const std::shared_ptr<plat::DisplayObject>& o) {
    return std::dynamic_pointer_cast<plat::Bitmap>(o);
}

// Holds a button's four state objects as Bitmaps. A state of another display type is left null
// rather than failing here.
struct States {
    std::shared_ptr<plat::Bitmap> up, over, down, hit;
    explicit States(const SimpleButton& b)
        : up(asBitmap(b.upState())),
          over(asBitmap(b.overState())),
          down(asBitmap(b.downState())),
          hit(asBitmap(b.hitTestState())) {}
    // Checks that all four states are Bitmaps with bitmap data. Tests ASSERT this before
    // dereferencing any of them.
    bool complete() const {
        return up && over && down && hit && up->bitmapData() && over->bitmapData() &&
               down->bitmapData() && hit->bitmapData();
    }
};

// Different sizes fail before any pixel is read. Otherwise every pixel must match exactly,
// including alpha.
bool samePixels(const BitmapData& a, const BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.getPixel32(x, y) != b.getPixel32(x, y)) return false;
    return true;
}

// Reads only the alpha byte (the top 8 bits of ARGB), so 0x00FFFFFF counts as transparent.
bool allTransparent(const BitmapData& b) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.getPixel32(x, y) >> 24) return false;
    return true;
}

// A zero-sized bitmap passes trivially, since there are no pixels to compare.
bool uniform(const BitmapData& b, uint32_t argb) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.getPixel32(x, y) != argb) return false;
    return true;
}

// A label drawn as the factories draw it, for comparison.
std::shared_ptr<BitmapData> labelAt(int w, int h, const plat::String& text, uint32_t color,
                                    const Matrix& m, bool autoSize) {
    // Starts fully transparent, with fill 0.
    auto out = std::make_shared<BitmapData>(w, h, true, 0);
    auto field = ETC::createTextField(text, 24, color);
    // Auto-size is optional because the fit cases expect the field at its default size, while the
    // other label tests expect LEFT auto-size.
    if (autoSize) field->setAutoSize(plat::TextFieldAutoSize::LEFT);
    out->draw(*field, m);
    return out;
}

// Each test runs inside its own fresh folder, set as the current directory. Pictures written with
// writePicture are therefore found by the bare names passed to createSimpleButton4Image, and files
// from one test never reach another.
class ButtonFactory : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::installFontOnly();
        // The static counter gives buttons0, buttons1, … across the whole run, so no two tests
        // share a folder.
        static int n = 0;
        dir_ = testsupport::tempRoot() / ("buttons" + std::to_string(n++));
        fs::create_directories(dir_);
        // Saved so TearDown can restore it; otherwise later tests would start in this test's
        // folder.
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override { fs::current_path(old_); }

    void writePicture(const std::string& path, const BitmapData& b) {
        testsupport::writeFile(dir_ / path, b.encodePng());
    }

    fs::path dir_, old_;
};

}  // namespace

TEST_F(ButtonFactory, SimpleButtonFillsAndHitArea) {
    // Defaults: up 0xFFFFCCFF, over 0xFFFFFFCC, down 0xFFCCFFFF, and an opaque black hit area, all
    // at the button's size.
    auto button = ETC::createSimpleButton(100, 40);
    States s(*button);
    ASSERT_TRUE(s.complete());
    EXPECT_TRUE(uniform(*s.up->bitmapData(), 0xFFFFCCFF));
    EXPECT_TRUE(uniform(*s.over->bitmapData(), 0xFFFFFFCC));
    EXPECT_TRUE(uniform(*s.down->bitmapData(), 0xFFCCFFFF));
    EXPECT_TRUE(uniform(*s.hit->bitmapData(), 0xFF000000));
    for (const auto& b : {s.up, s.over, s.down, s.hit}) {
        EXPECT_EQ(b->bitmapData()->width(), 100);
        EXPECT_EQ(b->bitmapData()->height(), 40);
        EXPECT_TRUE(b->bitmapData()->transparent());
        EXPECT_FALSE(b->smoothing());
    }

    // A hit width of zero, negative or absent falls back to the button width of 100, while 150 is
    // kept. The hit height of 7 replaces the button's 40.
    struct Case {
        std::optional<int32_t> hitWidth;
        int expected;
    } cases[] = {{0, 100}, {-5, 100}, {150, 150}, {std::nullopt, 100}};
    for (const Case& c : cases) {
        auto b = ETC::createSimpleButton(100, 40, std::nullopt, std::nullopt, std::nullopt,
                                         std::nullopt, std::nullopt, c.hitWidth, 7);
        EXPECT_EQ(States(*b).hit->bitmapData()->width(), c.expected);
        EXPECT_EQ(States(*b).hit->bitmapData()->height(), 7);
    }

    // The given colour is used as full ARGB, so over keeps its alpha byte 0x55.
    auto colours = ETC::createSimpleButton(3, 3, 0x11223344, 0x55667788, 0x99AABBCC);
    EXPECT_EQ(States(*colours).over->bitmapData()->getPixel32(1, 1) >> 24, 0x55u);
}

TEST_F(ButtonFactory, SimpleButtonStatesMoveAndTheHitAreaStays) {
    // The offsets 10 and 20 move only the three visible states; the hit state stays at the origin.
    auto button =
        ETC::createSimpleButton(100, 40, std::nullopt, std::nullopt, std::nullopt, 10, 20);
    States s(*button);
    for (const auto& b : {s.up, s.over, s.down}) {
        EXPECT_EQ(b->x(), 10);
        EXPECT_EQ(b->y(), 20);
    }
    EXPECT_EQ(s.hit->x(), 0);
    EXPECT_EQ(s.hit->y(), 0);
}

TEST_F(ButtonFactory, LabelButtonWithoutALabel) {
    // Without a label the visible states are fully transparent, yet the hit area is still opaque
    // black at 80 × 30.
    auto button = ETC::createSimpleButton4Label(80, 30);
    States s(*button);
    ASSERT_TRUE(s.complete());
    EXPECT_TRUE(allTransparent(*s.up->bitmapData()));
    EXPECT_TRUE(allTransparent(*s.over->bitmapData()));
    EXPECT_TRUE(allTransparent(*s.down->bitmapData()));
    EXPECT_TRUE(uniform(*s.hit->bitmapData(), 0xFF000000));
    EXPECT_EQ(s.hit->bitmapData()->width(), 80);
    EXPECT_EQ(s.hit->bitmapData()->height(), 30);
}

// The label in each state, against the same label drawn where the state should have it.
TEST_F(ButtonFactory, LabelButtonLabelPlacesAndColours) {
    // Up draws a black label at the origin, over draws 0xFFCC5555 shifted by (1, −4), and down
    // draws 0xFFCC55CC shifted by (1, −1). The shifts are inside each bitmap, since every state
    // object stays at 0, 0.
    auto button = ETC::createSimpleButton4Label(120, 50, u"Go!");
    States s(*button);
    ASSERT_TRUE(s.complete());
    EXPECT_FALSE(allTransparent(*s.up->bitmapData()));
    EXPECT_TRUE(
        samePixels(*s.up->bitmapData(), *labelAt(120, 50, u"Go!", 0xFF000000, Matrix(), true)));
    EXPECT_TRUE(samePixels(*s.over->bitmapData(),
                           *labelAt(120, 50, u"Go!", 0xFFCC5555, Matrix(1, 0, 0, 1, 1, -4), true)));
    EXPECT_TRUE(samePixels(*s.down->bitmapData(),
                           *labelAt(120, 50, u"Go!", 0xFFCC55CC, Matrix(1, 0, 0, 1, 1, -1), true)));
    for (const auto& b : {s.up, s.over, s.down, s.hit}) {
        EXPECT_EQ(b->x(), 0);
        EXPECT_EQ(b->y(), 0);
    }
}

TEST_F(ButtonFactory, LabelButtonFitOnlyShrinks) {
    // sx and sy are the scales the up label must be drawn with, and none exceeds 1. 200 and 50
    // against a width of 100 both give 0.5. A missing textWidth counts 24 per character (4 × 24 =
    // 96, so 0.96), and a missing textHeight counts 29 (29 / 40). Without fit the scale stays 1.
    struct Case {
        const char* what;
        std::optional<double> textWidth, textHeight;
        bool fit;
        double sx, sy;
    } cases[] = {
        {"twice as wide", 200, 40, true, 0.5, 1},
        {"half as wide", 50, 40, true, 0.5, 1},
        {"as wide", 100, 40, true, 1, 1},
        {"no fit", 200, 80, false, 1, 1},
        {"only textHeight: 24 per unit", std::nullopt, 20, true, 96.0 / 100, 0.5},
        {"only textWidth: height 29", 100, std::nullopt, true, 1, 29.0 / 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto button = ETC::createSimpleButton4Label(100, 40, u"ABCD", std::nullopt, c.textWidth,
                                                    c.textHeight, std::nullopt, c.fit);
        // Sizes given: the label keeps the field's default size, not auto-sized.
        EXPECT_TRUE(samePixels(
            *States(*button).up->bitmapData(),
            *labelAt(100, 40, u"ABCD", 0xFF000000, Matrix(c.sx, 0, 0, c.sy, 0, 0), false)));
    }
}

// The label size argument leaves the pixels unchanged for 12 and 40, and for the image button
// whose picture "none" is missing.
TEST_F(ButtonFactory, LabelSizeChangesNothing) {
    auto plain = ETC::createSimpleButton4Label(150, 50, u"same", std::nullopt);
    for (int size : {12, 40}) {
        auto sized = ETC::createSimpleButton4Label(150, 50, u"same", size);
        EXPECT_TRUE(samePixels(*States(*plain).up->bitmapData(), *States(*sized).up->bitmapData()));
    }
    auto image = ETC::createSimpleButton4Image(u"none", u"same");
    auto imageSized = ETC::createSimpleButton4Image(u"none", u"same", 40);
    EXPECT_TRUE(
        samePixels(*States(*image).up->bitmapData(), *States(*imageSized).up->bitmapData()));
}

TEST_F(ButtonFactory, ImageButtonSizes) {
    // A 30 × 20 picture, so the expected sizes can be told apart from the picture's own.
    writePicture("pic.png", *testsupport::solid(30, 20, 0xFF336699));
    struct Case {
        const char* what;
        std::optional<plat::String> label;
        std::optional<double> width, height;
        int w, h;
    } cases[] = {
        {"label of 5 units", u"abcde", std::nullopt, std::nullopt, 120, 96},
        {"no label: the picture's size", std::nullopt, std::nullopt, std::nullopt, 30, 20},
        {"width 99.7", std::nullopt, 99.7, std::nullopt, 99, 20},
        {"both given", u"abcde", 50.2, 10.9, 50, 10},
    };
    // Given sizes are truncated: 99.7 → 99, and 50.2 × 10.9 → 50 × 10, even with a label. A label
    // alone sizes the button at 24 per character (5 × 24 = 120) by 96 high. With neither, the
    // picture's size is used.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto button =
            ETC::createSimpleButton4Image(u"pic", c.label, std::nullopt, c.width, c.height);
        States s(*button);
        ASSERT_TRUE(s.complete());
        for (const auto& b : {s.up, s.over, s.down, s.hit}) {
            EXPECT_EQ(b->bitmapData()->width(), c.w);
            EXPECT_EQ(b->bitmapData()->height(), c.h);
        }
    }
    // A missing picture is the 100 x 100 placeholder.
    States missing(*ETC::createSimpleButton4Image(u"absent"));
    // The placeholder is 100 wide, with 0xCCCCCCCC at its centre.
    EXPECT_EQ(missing.up->bitmapData()->width(), 100);
    EXPECT_EQ(missing.up->bitmapData()->getPixel32(50, 50), 0xCCCCCCCCu);
}

TEST_F(ButtonFactory, ImageButtonStatesFromOnePicture) {
    writePicture("pic.png", *testsupport::solid(30, 20, 0xFF336699));
    States s(*ETC::createSimpleButton4Image(u"pic"));
    const uint32_t up = s.up->bitmapData()->getPixel32(5, 5);
    const uint32_t over = s.over->bitmapData()->getPixel32(5, 5);
    const uint32_t down = s.down->bitmapData()->getPixel32(5, 5);
    EXPECT_EQ(up, 0xFF336699u);
    EXPECT_NE(over, up);
    EXPECT_NE(down, up);
    EXPECT_NE(over, down);
    EXPECT_NEAR(static_cast<double>(over >> 24), 0.8 * 255, 1.5);
    EXPECT_NEAR(static_cast<double>((over >> 16) & 0xFF), 0x33 * 1.2, 1.5);
    EXPECT_NEAR(static_cast<double>((down >> 16) & 0xFF), 0x33 * 0.8, 1.5);
    EXPECT_NEAR(static_cast<double>((down >> 8) & 0xFF), 0x66 * 1.2, 1.5);
    EXPECT_EQ(down >> 24, 0xFFu);
}

// The over and down pictures are found by the _over and _down suffixes next to b.png. The 4 × 4
// down picture is drawn at its own size in a larger bitmap, so (6, 6) stays transparent.
TEST_F(ButtonFactory, ImageButtonTakesOverAndDownPictures) {
    writePicture("b.png", *testsupport::solid(10, 10, 0xFF0000FF));
    writePicture("b_over.png", *testsupport::solid(10, 10, 0xFF00FF00));
    writePicture("b_down.png", *testsupport::solid(4, 4, 0xFFFF0000));
    States s(*ETC::createSimpleButton4Image(u"b"));
    EXPECT_EQ(s.up->bitmapData()->getPixel32(5, 5), 0xFF0000FFu);
    EXPECT_EQ(s.over->bitmapData()->getPixel32(5, 5), 0xFF00FF00u);
    EXPECT_EQ(s.down->bitmapData()->getPixel32(1, 1), 0xFFFF0000u);
    EXPECT_EQ(s.down->bitmapData()->getPixel32(6, 6) >> 24, 0u) << "drawn at its own size";
}

TEST_F(ButtonFactory, ImageButtonLabelPlaces) {
    const auto picture = testsupport::solid(150, 100, 0xFF202020);
    writePicture("p.png", *picture);
    auto button = ETC::createSimpleButton4Image(u"p", u"Hi", std::nullopt, 150, 100);
    States s(*button);
    ASSERT_TRUE(s.complete());
    // Picture first (through its state's tint), then the label with its own matrix and tint.
    const auto expected = [&](const std::optional<plat::ColorTransform>& pictureTint,
                              const Matrix& m,
                              const std::optional<plat::ColorTransform>& labelTint) {
        // The background is 0x00FFFFFF, not labelAt's 0. samePixels compares exact ARGB, so this
        // must match what the factory fills with.
        auto out = std::make_shared<BitmapData>(150, 100, true, 0x00FFFFFF);
        out->draw(*picture, Matrix(), pictureTint);
        auto field = ETC::createTextField(u"Hi", 24, 0xFFFFFFFF);
        field->setAutoSize(plat::TextFieldAutoSize::LEFT);
        out->draw(*field, m, labelTint);
        return out;
    };
    // The steps add up, each scale scaling the translation before it.
    Matrix over(1, 0, 0, 1, 6, 1);
    // Scaling after the translation scales ty too: 1 × 1.1 = 1.1, and d becomes 1.1.
    over.scale(1, 1.1);
    Matrix down = over;
    down.translate(0, 3);
    // (1.1 + 3) × 0.9 = 3.69 and 1.1 × 0.9 = 0.99, as checked below.
    down.scale(1, 0.9);
    EXPECT_NEAR(over.ty, 1.1, 1e-12);
    EXPECT_NEAR(down.ty, 3.69, 1e-12);
    EXPECT_NEAR(down.d, 0.99, 1e-12);
    EXPECT_TRUE(samePixels(*s.up->bitmapData(),
                           *expected(std::nullopt, Matrix(1, 0, 0, 1, 5, 5), std::nullopt)));
    EXPECT_TRUE(
        samePixels(*s.over->bitmapData(), *expected(plat::ColorTransform(1.2, 1.2, 0.8, 0.8), over,
                                                    plat::ColorTransform(0.5, 0.5, 1.5, 1))));
    EXPECT_TRUE(
        samePixels(*s.down->bitmapData(), *expected(plat::ColorTransform(0.8, 1.2, 1.0, 1.0), down,
                                                    plat::ColorTransform(1.5, 0.5, 1.5, 1))));
}

TEST_F(ButtonFactory, ImageButtonStatesMoveAndTheHitAreaStays) {
    // The arguments after true are x 10, y 20, hit width 0 and hit height 55. A width of 0 falls
    // back to the picture's 30.
    writePicture("p.png", *testsupport::solid(30, 20, 0xFF202020));
    States s(*ETC::createSimpleButton4Image(u"p", std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, std::nullopt, true, 10, 20, 0, 55));
    for (const auto& b : {s.up, s.over, s.down}) {
        EXPECT_EQ(b->x(), 10);
        EXPECT_EQ(b->y(), 20);
    }
    EXPECT_EQ(s.hit->x(), 0);
    EXPECT_EQ(s.hit->y(), 0);
    EXPECT_EQ(s.hit->bitmapData()->width(), 30);
    EXPECT_EQ(s.hit->bitmapData()->height(), 55);
    EXPECT_TRUE(uniform(*s.hit->bitmapData(), 0xFF000000));
}
