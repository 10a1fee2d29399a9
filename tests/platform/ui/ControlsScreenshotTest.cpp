// A text field, a button and scroll bars rendered headless, compared with a stored
// reference picture. To accept a deliberate change of the look, copy the candidate written
// to the build folder over the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"
#include "platform/ui/Button.h"
#include "platform/ui/HScrollBar.h"
#include "platform/ui/VScrollBar.h"

namespace {

using namespace plat;

// Both paths come from directory macros that the build defines: the reference lives in the source
// tree and the candidate in the build tree.
const std::string kReference =
    std::string(Q2_SOURCE_DIR) + "/tests/platform/ui/reference/controls.png";
const std::string kCandidate = std::string(Q2_BINARY_DIR) + "/screenshots/controls.png";

std::shared_ptr<Stage> scene() {
    // The stage is 360 by 200 and painted with a warm off-white; every control below is positioned
    // inside it in stage coordinates.
    auto stage = std::make_shared<Stage>(360, 200, 0xF4F1EA);
    auto text = std::make_shared<TextField>();
    text->setX(16);
    text->setY(14);
    text->setWidth(250);
    text->setHeight(70);
    text->setWordWrap(true);
    text->setBorder(true);
    text->setBorderColor(0x806040);
    text->setBackground(true);
    text->setBackgroundColor(0xFFFFFF);
    text->setTextFormat(TextFormat(u"BIZ UDPMincho", 18.0, 0x202020u));
    text->setText(
        u"\u96e8\u304c\u964d\u3063\u3066\u3044\u308b\u3002Rain is falling, "
        u"and the story goes on.");
    stage->addChild(text);

    auto ok = std::make_shared<Button>(u"\u6b21\u3078 Next");
    ok->setTextFormatForState(ButtonState::UP, TextFormat(u"BIZ UDPMincho", 16.0, 0x000000u));
    ok->setX(16);
    ok->setY(100);
    stage->addChild(ok);
    auto wide = std::make_shared<Button>(u"Backlog");
    wide->setX(140);
    wide->setY(100);
    wide->setWidth(120);
    wide->setHeight(34);
    stage->addChild(wide);
    // (160, 110) lies inside the second button, which spans x 140 to 260 and y 100 to 134, so it
    // is drawn in its hover look.
    stage->pointerMove(160, 110);  // hovered

    // The horizontal bar shows value 3 of the range 0 to 10; the vertical bar shows 40 of 0 to 100
    // with a page of 25, which gives its thumb a different size.
    auto speed = std::make_shared<HScrollBar>(3, 0, 10);
    speed->setX(16);
    speed->setY(160);
    speed->setWidth(250);
    stage->addChild(speed);
    auto v = std::make_shared<VScrollBar>(40, 0, 100);
    v->setPage(25);
    v->setX(300);
    v->setY(14);
    v->setHeight(170);
    stage->addChild(v);
    return stage;
}

TEST(ControlsScreenshot, MatchesTheReference) {
    const auto shot = scene()->renderToBitmap();
    ASSERT_TRUE(shot);
    std::filesystem::create_directories(std::filesystem::path(kCandidate).parent_path());
    // The candidate is written before anything is compared, so it exists even when the reference
    // is missing or the comparison fails.
    std::ofstream(kCandidate, std::ios::binary) << shot->encodePng();

    std::ifstream in(kReference, std::ios::binary);
    ASSERT_TRUE(in) << "no reference picture; the candidate is " << kCandidate;
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto ref = BitmapData::fromBytes(bytes.str());
    ASSERT_TRUE(ref);
    ASSERT_EQ(ref->width(), shot->width());
    ASSERT_EQ(ref->height(), shot->height());
    // Small differences (a rasteriser's rounding) are allowed on a few pixels only.
    int off = 0, worst = 0;
    for (int y = 0; y < ref->height(); ++y) {
        for (int x = 0; x < ref->width(); ++x) {
            // For each pixel, d is the largest difference over the four 8-bit channels: for
            // 0xFF102030 against 0xFF10203A, d is 10.
            const uint32_t a = ref->getPixel32(x, y), b = shot->getPixel32(x, y);
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            }
            worst = std::max(worst, d);
            off += d > 24;
        }
    }
    // At most one pixel in 200 may differ by more than 24 in some channel; for a 360 by 200
    // picture that is 72000 / 200 = 360 pixels.
    EXPECT_LE(off, ref->width() * ref->height() / 200)
        << "the picture differs from the reference; candidate: " << kCandidate;
}

}  // namespace
