// A small tree rendered headless and compared with a stored picture. To accept a deliberate
// change of the rendering, run with Q2_UPDATE_REFERENCE=1 and look at the new picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

using namespace plat;

namespace {

// Reads the whole file as bytes. A file that cannot be opened reads as no bytes, and the assertion
// further down then reports it as a missing reference.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parent directories are created first so that a fresh build or source tree can receive the
// file. The temporary stream flushes and closes at the end of the statement.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A picture: a colour gradient with a grid, opaque.
std::shared_ptr<BitmapData> picture(int w, int h) {
    auto b = std::make_shared<BitmapData>(w, h, false, 0xFF000000);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red rises from 0 to 255 across the picture and green from 0 to 255 down it. For w =
            // 112 and x = 56: 56 * 255 / 111 = 128. w and h must both exceed 1.
            uint32_t r = uint32_t(x * 255 / (w - 1)), g = uint32_t(y * 255 / (h - 1));
            // Every 16th row and column is opaque white, which gives the grid.
            uint32_t c = (x % 16 == 0 || y % 16 == 0) ? 0xFFFFFFFFu
                                                      : (0xFF000000u | r << 16 | g << 8 | 0x60);
            b->setPixel32(x, y, c);
        }
    return b;
}

std::shared_ptr<Stage> smallTree() {
    auto stage = std::make_shared<Stage>(128, 96, 0xFFFFFF);
    // addChild hands back the child, so setX moves the bitmap. 112 pixels wide at x 8 leaves 8
    // pixels free on each side of the 128-pixel stage.
    stage->addChild(std::make_shared<Bitmap>(picture(112, 80)))->setX(8);

    // A transparent layer with a few things drawn into it.
    auto layer = std::make_shared<BitmapData>(128, 96, true, 0x00FFFFFF);
    BitmapData dot(6, 6, true, 0xFFFFFF00);
    dot.fillRect({2, 2, 2, 2}, 0xFF000000);
    // Six dots at x 10, 28, ..., 100, with alpha rising from 0.2 to 1.0 (0.2 + 5 * 0.16).
    for (int i = 0; i < 6; ++i)
        layer->draw(dot, Matrix(1, 0, 0, 1, 10 + i * 18, 70),
                    ColorTransform(1, 1, 1, 0.2 + i * 0.16));
    // A half-transparent blue strip across the top 6 rows, drawn over the layer's clear pixels.
    layer->fillRect({0, 0, 128, 6}, 0x800000FF);
    stage->addChild(std::make_shared<Bitmap>(layer));

    // A sprite holding a small picture scaled up with smoothing, half transparent, and one
    // without smoothing.
    auto sprite = std::make_shared<Sprite>();
    sprite->setX(20);
    sprite->setY(16);
    auto tiny = std::make_shared<BitmapData>(4, 4, true, 0);
    const uint32_t colors[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // Each row is shifted by one colour: row 0 is red, green, blue, white, and row 1 starts at
    // green.
    for (int i = 0; i < 16; ++i) tiny->setPixel32(i % 4, i / 4, colors[(i + i / 4) % 4]);
    auto smooth = std::make_shared<Bitmap>(tiny, PixelSnapping::AUTO, true);
    // The 4 x 4 picture scaled by 8 covers 32 x 32 pixels from the sprite's origin (20, 16) on the
    // stage.
    smooth->setScaleX(8);
    smooth->setScaleY(8);
    smooth->setAlpha(0.75);
    sprite->addChild(smooth);
    auto sharp = std::make_shared<Bitmap>(tiny);
    // sharp starts 16 pixels right of smooth's 32-pixel width and, scaled by 6, covers 24 x 24
    // pixels.
    sharp->setX(48);
    sharp->setScaleX(6);
    sharp->setScaleY(6);
    sprite->addChild(sharp);
    stage->addChild(sprite);
    return stage;
}

}  // namespace

TEST(Screenshot, SmallTreeMatchesTheReference) {
    auto shot = smallTree()->renderToBitmap();
    std::string png = shot->encodePng();
    // The new picture is always written under the build directory, so it can be looked at whether
    // the test passes or fails.
    writeFile(std::filesystem::path(Q2_BINARY_DIR) / "screenshots" / "small_tree.png", png);

    auto referencePath =
        std::filesystem::path(Q2_SOURCE_DIR) / "tests/platform/display/reference/small_tree.png";
    // Only the variable's presence is checked, so any value, "0" included, overwrites the
    // reference.
    if (std::getenv("Q2_UPDATE_REFERENCE")) writeFile(referencePath, png);
    auto reference = BitmapData::fromBytes(readFile(referencePath));
    ASSERT_TRUE(reference) << "missing reference " << referencePath;
    ASSERT_EQ(reference->width(), shot->width());
    ASSERT_EQ(reference->height(), shot->height());
    // A pixel counts as bad when any channel differs by more than 2. worst keeps the largest
    // difference seen so that the failure message can show it.
    int worst = 0, bad = 0;
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x) {
            uint32_t a = shot->getPixel32(x, y), b = reference->getPixel32(x, y);
            int d = 0;
            // The shifts pick alpha, red, green and blue out of each 0xAARRGGBB pixel.
            for (int s : {24, 16, 8, 0})
                d = std::max(d, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
            worst = std::max(worst, d);
            if (d > 2) ++bad;
        }
    EXPECT_EQ(bad, 0) << "worst channel difference " << worst;
}
