// The game's rain on a stage of the game's shape: every 10 ms the decoration layer is cleared
// and 20 drops are copied in with their own alpha, while a character fades in on the text
// canvas; the window composes at 30 frames a second, some frames late. Each frame must
// compose about the drops' old and new places, not a union spanning the layer.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

using namespace plat;

namespace {

struct RainCase {
    int width, height;  // the window
    double scale;       // the screen's scale of its 1200 x 800 layout
};

class RainDamage : public ::testing::TestWithParam<RainCase> {};

std::shared_ptr<BitmapData> addLayer(DisplayObjectContainer& parent, double x, double y, int w,
                                     int h, uint32_t fill) {
    auto data = std::make_shared<BitmapData>(w, h, true, fill);
    auto bitmap = std::make_shared<Bitmap>(data);
    bitmap->setX(x);
    bitmap->setY(y);
    parent.addChild(bitmap);
    return data;
}

}  // namespace

TEST_P(RainDamage, EachFrameComposesAboutTheDropsOnly) {
    const RainCase c = GetParam();
    Stage stage(c.width, c.height);
    auto screen = std::make_shared<Sprite>();
    screen->setScaleX(c.scale);
    screen->setScaleY(c.scale);
    screen->setX((c.width - 1200 * c.scale) / 2);
    screen->setY((c.height - 800 * c.scale) / 2);
    stage.addChild(screen);

    auto back = addLayer(*screen, 0, 0, 1200, 800, 0xFF406080);
    back->fillRect({0, 400, 1200, 400}, 0xFF204020);
    addLayer(*screen, 140, 40, 400, 700, 0x00FFFFFF)->fillRect({100, 100, 200, 600}, 0xFFC0A080);
    addLayer(*screen, 660, 40, 400, 700, 0x00FFFFFF);
    auto kazari = addLayer(*screen, 0, 0, 1200, 800, 0x00FFFFFF);
    auto box = std::make_shared<Sprite>();
    box->setX(60);
    box->setY(560);
    screen->addChild(box);
    addLayer(*box, 0, 0, 1080, 750, 0xC0FFFFFF);
    auto text = addLayer(*box, 18, 22, 1040, 720, 0x00FFFFFF);

    // A drop: a soft-edged streak, its own alpha source.
    auto ame = std::make_shared<BitmapData>(4, 24, true, 0x00FFFFFF);
    ame->fillRect({1, 0, 2, 24}, 0x80A0C0FF);
    ame->fillRect({1, 4, 2, 16}, 0xE0A0C0FF);
    BitmapData glyph(30, 30, true, 0x00FFFFFF);
    glyph.fillRect({4, 4, 22, 22}, 0xFF000000);

    std::mt19937 rng(5);
    auto real = [&](double max) { return std::uniform_real_distribution<double>(0, max)(rng); };
    struct Drop {
        double x, y;
    };
    std::vector<Drop> drops(20);
    auto place = [&](Drop& d) { d = {std::floor(real(1200)), -std::floor(real(700))}; };
    for (Drop& d : drops) place(d);
    auto rainStep = [&] {
        kazari->fillRect(kazari->rect(), 0x00FFFFFF);
        for (Drop& d : drops) {
            d.x += 0.5 + real(0.3) + real(1.0);
            d.y += 3.0 + real(1.0) + real(1.0);
            kazari->copyPixels(*ame, ame->rect(), {d.x, d.y}, ame.get(), Point{0, 0}, true);
            if (d.y > 800 + 100 || d.x > 1200 + 100) place(d);
        }
    };
    // One character fading in: its cell cleared and drawn again a little more opaque.
    int cell = 0;
    double alpha = 0.1;
    auto textStep = [&] {
        Rectangle r{double(40 + (cell % 24) * 40), double(10 + (cell / 24) * 48), 34, 34};
        text->fillRect(r, 0x00FFFFFF);
        text->draw(glyph, Matrix(1, 0, 0, 1, r.x, r.y), ColorTransform(1, 1, 1, alpha));
        alpha += 0.1;
        if (alpha >= 1) {
            alpha = 0.1;
            cell = (cell + 1) % 240;
        }
    };

    std::vector<uint32_t> buffer(size_t(c.width) * c.height);
    Stage::PixelBuffer target{buffer.data(), c.width, c.height, c.width * 4};
    stage.compose(target);
    const long long stageArea = (long long)c.width * c.height;
    int ms = 0;
    for (int frame = 0; frame < 240; ++frame) {
        int wait = frame % 9 == 8 ? 110 : 33;  // now and then a frame comes late
        for (int t = 0; t < wait; ++t, ++ms) {
            if (ms % 10 == 0) rainStep();
            if (ms % 40 == 0) textStep();
        }
        long long area = 0;
        for (const auto& r : stage.compose(target)) area += (long long)r.w * r.h;
        ASSERT_LT(area * 20, stageArea) << "frame " << frame << " composed " << area << " pixels";
        if (frame % 40 != 39) continue;
        auto full = stage.renderToBitmap();
        int bad = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                bad += (full->pixels()[y * (full->stride() / 4) + x] | 0xFF000000u) !=
                       (buffer[size_t(y) * c.width + x] | 0xFF000000u);
        ASSERT_EQ(bad, 0) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, RainDamage,
                         ::testing::Values(RainCase{1200, 800, 1.0}, RainCase{1000, 640, 0.8}));

TEST(BitmapDamage, HistoryKeepsSmallRectanglesAcrossManyOperations) {
    // Far more operations than the history holds, the viewer four rain steps behind (a late
    // frame): what it is told stays the drops' places over those steps.
    BitmapData layer(1200, 800, true, 0x00FFFFFF);
    BitmapData drop(4, 24, true, 0xFF8080FF);
    int step = 0;
    for (int frame = 0; frame < 100; ++frame) {
        uint64_t seen = layer.version();
        for (int k = 0; k < 4; ++k, ++step) {
            layer.fillRect(layer.rect(), 0x00FFFFFF);
            for (int i = 0; i < 20; ++i)
                layer.copyPixels(drop, drop.rect(),
                                 {30.0 + i * 58, double((i * 37 + step * 30) % 780)}, &drop,
                                 Point{0, 0}, true);
        }
        std::vector<Rectangle> since;
        ASSERT_TRUE(layer.damageSince(seen, since));
        double area = 0;
        for (const Rectangle& r : since) area += r.width * r.height;
        ASSERT_LE(area, 5 * 20 * 4 * 24) << "frame " << frame;
    }
}
