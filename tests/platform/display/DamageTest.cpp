// The stage composes only what changed; after any sequence of changes the buffer it keeps
// must equal a full render.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/SimpleButton.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

using namespace plat;

namespace {

// Every buffer, layer and full-render comparison in this file uses this size; the background
// picture and the three layers cover it exactly.
constexpr int W = 160, H = 120;

// A stage with an opaque striped background, three transparent full-stage layers, a scaled sprite
// showing layers[1] a second time, and a button. step() changes it at random, and mismatches()
// compares the kept buffer to a fresh full render.
struct Scene {
    Stage stage{W, H, 0x336699};
    std::vector<std::shared_ptr<BitmapData>> layers;  // full-stage, cleared and drawn into
    std::vector<std::shared_ptr<BitmapData>> stamps;  // small pictures drawn and shown
    std::vector<std::shared_ptr<Bitmap>> bitmaps;     // every Bitmap made, on the stage or not
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::vector<uint32_t> buffer = std::vector<uint32_t>(W * H, 0);
    // target wraps buffer's storage with a stride of W*4 bytes. It must come after buffer, because
    // members are built in declaration order and buffer has to be sized before data() is taken.
    // Resizing buffer would leave target pointing at freed memory.
    Stage::PixelBuffer target{buffer.data(), W, H, W * 4};

    Scene() {
        // Each 7x11 stamp gets a 3x3 square at (2,3) with its colour bits inverted and its alpha
        // kept; for example 0xFFCC3300 gets 0xFF33CCFF.
        for (uint32_t c : {0xFFCC3300u, 0x8000FF80u, 0xFFFFFFFFu, 0x40000000u}) {
            auto s = std::make_shared<BitmapData>(7, 11, true, c);
            s->fillRect({2, 3, 3, 3}, c ^ 0x00FFFFFF);
            stamps.push_back(s);
        }
        auto picture = std::make_shared<BitmapData>(W, H, false, 0xFF202020);
        // Bands 4 rows tall every 8 rows: rows 0-3, 8-11, and so on up to 112-115.
        for (int y = 0; y < H; y += 8) picture->fillRect({0, double(y), W, 4}, 0xFF808000);
        // Added first, so it sits below everything else on the stage.
        addBitmap(&stage, picture);
        for (int i = 0; i < 3; ++i) {
            layers.push_back(std::make_shared<BitmapData>(W, H, true, 0x00FFFFFF));
            addBitmap(&stage, layers.back());
        }
        // Two Bitmaps sharing one data, one of them inside a scaled sprite.
        auto sprite = std::make_shared<Sprite>();
        sprite->setScaleX(1.5);
        sprite->setX(10);
        stage.addChild(sprite);
        sprites.push_back(sprite);
        // layers[1] is now shown twice, directly and through the sprite at 1.5x, offset by 10, so
        // any change to its pixels must damage both places.
        addBitmap(sprite.get(), layers[1]);
        // These two Bitmaps are not kept in bitmaps, so step never moves them, but pixel edits to
        // stamps[0] or stamps[2] can still change the button.
        auto button = std::make_shared<SimpleButton>(std::make_shared<Bitmap>(stamps[0]),
                                                     std::make_shared<Bitmap>(stamps[2]));
        button->setX(120);
        stage.addChild(button);
    }

    // Every Bitmap is recorded, so later steps can pick it even after it has been removed from its
    // parent.
    void addBitmap(DisplayObjectContainer* parent, std::shared_ptr<BitmapData> data) {
        auto b = std::make_shared<Bitmap>(std::move(data));
        parent->addChild(b);
        bitmaps.push_back(b);
    }

    void step(std::mt19937& rng) {
        // Uniform over 0..n-1; n must be at least 1, which holds because bitmaps, layers and
        // stamps are never emptied.
        auto pick = [&](size_t n) {
            return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(rng));
        };
        auto real = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        };
        auto coord = [&](double lo, double hi) {
            double v = real(lo, hi);
            // Fractional in one case out of three, otherwise floored, e.g. 37.6 becomes 37, so
            // both whole-pixel and sub-pixel placements get composed.
            return pick(3) == 0 ? v : std::floor(v);  // mostly whole pixels
        };
        // pick(14) yields 0..13; cases 4 and 5 share one body, so drawing a stamp is twice as
        // likely as any other change.
        switch (pick(14)) {
            case 0: {  // move
                auto& b = bitmaps[pick(bitmaps.size())];
                // The range starts at -20 so bitmaps can hang over the left and top edges, and
                // reaches W or H so they can sit fully off the right or bottom.
                b->setX(coord(-20, W));
                b->setY(coord(-20, H));
                break;
            }
            case 1:
                // Alpha becomes 0, 0.5 or 1.
                bitmaps[pick(bitmaps.size())]->setAlpha(pick(3) * 0.5);
                break;
            case 2:
                bitmaps[pick(bitmaps.size())]->setVisible(pick(2) == 0);
                break;
            case 3:
                // All layers are W by H, so layers[0]->rect() clears whichever layer is picked,
                // entirely.
                layers[pick(layers.size())]->fillRect(layers[0]->rect(), 0x00FFFFFF);
                break;
            case 4:
            case 5: {  // draw a stamp into a layer
                Matrix m;
                // Half the stamps are drawn at scale 1, the rest at a uniform 0.5 to 3.
                double s = pick(2) ? 1 : real(0.5, 3);
                m.scale(s, s);
                m.translate(coord(-5, W), coord(-5, H));
                layers[pick(layers.size())]->draw(*stamps[pick(stamps.size())], m, std::nullopt,
                                                  BlendMode::NORMAL, std::nullopt, pick(2) == 0);
                break;
            }
            case 6: {  // add a new bitmap somewhere
                auto b = std::make_shared<Bitmap>(stamps[pick(stamps.size())]);
                b->setX(coord(0, W));
                b->setY(coord(0, H));
                b->setSmoothing(pick(2) == 0);
                DisplayObjectContainer* parent =
                    pick(2) ? static_cast<DisplayObjectContainer*>(&stage) : sprites[0].get();
                // The index runs from 0 to numChildren inclusive, so the new bitmap can land at
                // any depth, including on top.
                parent->addChildAt(b, int(pick(size_t(parent->numChildren()) + 1)));
                bitmaps.push_back(b);
                break;
            }
            case 7: {  // remove one
                auto& b = bitmaps[pick(bitmaps.size())];
                // A bitmap already removed has no parent and is skipped. It stays in bitmaps, so
                // later steps also change detached bitmaps, and those changes must leave the
                // composed buffer equal to the full render.
                if (b->parent()) b->parent()->removeChild(b);
                break;
            }
            case 8:
                // Swapping in a 7x11 stamp for a full-stage layer shrinks the bitmap, so its old,
                // larger area must be damaged too.
                bitmaps[pick(bitmaps.size())]->setBitmapData(stamps[pick(stamps.size())]);
                break;
            case 9: {  // scale
                auto& b = bitmaps[pick(bitmaps.size())];
                b->setScaleX(real(0.3, 2.5));
                // Half the time the scale stays uniform.
                b->setScaleY(pick(2) ? b->scaleX() : real(0.3, 2.5));
                break;
            }
            case 10: {  // reorder
                // With fewer than two children there is nothing to reorder; the child picked may
                // also be the sprite or the button.
                if (stage.numChildren() > 1)
                    stage.setChildIndex(
                        stage.getChildAt(int(pick(size_t(stage.numChildren())))).get(),
                        int(pick(size_t(stage.numChildren()))));
                break;
            }
            case 11: {  // pixel-level changes to a shared stamp
                auto& s = stamps[pick(stamps.size())];
                // Coordinates stay within the 7x11 stamp; the pixel becomes opaque cyan or fully
                // transparent.
                s->setPixel32(int(pick(7)), int(pick(11)), pick(2) ? 0xFF00FFFF : 0);
                break;
            }
            case 12: {  // copy pixels between layers
                auto& to = layers[pick(layers.size())];
                to->copyPixels(*stamps[pick(stamps.size())], {0, 0, 7, 11},
                               {coord(0, W), coord(0, H)}, nullptr, std::nullopt, pick(2) == 0);
                break;
            }
            case 13: {  // the sprite moves, carrying its children
                // Moves the layers[1] bitmap and any bitmaps that case 6 put inside the sprite.
                sprites[0]->setX(coord(-10, 40));
                sprites[0]->setAlpha(pick(2) ? 1 : 0.7);
                break;
            }
        }
    }

    // Number of pixels where the damage-composed buffer differs from a full render.
    int mismatches(int* firstX = nullptr, int* firstY = nullptr) {
        auto full = stage.renderToBitmap();
        int bad = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Alpha is forced opaque on both sides so only colour channels are compared;
                // stride is in bytes, so dividing by 4 gives pixels per row.
                uint32_t want = full->pixels()[y * (full->stride() / 4) + x] | 0xFF000000u;
                uint32_t got = buffer[y * W + x] | 0xFF000000u;
                if (want != got) {
                    // Only the first mismatch is reported, for the failure message.
                    if (!bad && firstX) {
                        *firstX = x;
                        *firstY = y;
                    }
                    ++bad;
                }
            }
        return bad;
    }
};

}  // namespace

// The parameter seeds the random generator, so each seed replays one fixed sequence of changes.
class DamageSequence : public ::testing::TestWithParam<unsigned> {};

TEST_P(DamageSequence, ComposingDamageOnlyEqualsAFullRender) {
    std::mt19937 rng(GetParam());
    Scene scene;
    // The first compose has no earlier frame in the buffer, so it must cover the whole stage.
    auto first = scene.stage.compose(scene.target);
    ASSERT_EQ(first, (std::vector<Stage::IntRect>{{0, 0, W, H}}));
    size_t composedArea = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // One to four changes between composes, so damage from several changes has to combine.
        int changes = 1 + int(rng() % 4);
        for (int i = 0; i < changes; ++i) scene.step(rng);
        // One full frame is W*H = 19200 pixels; this adds up only the area actually recomposed.
        for (const auto& r : scene.stage.compose(scene.target)) composedArea += size_t(r.w) * r.h;
        int x = -1, y = -1;
        ASSERT_EQ(scene.mismatches(&x, &y), 0)
            << "seed " << GetParam() << " frame " << frame << " first at " << x << "," << y;
    }
    // It did not get there by redrawing everything every frame.
    EXPECT_LT(composedArea, size_t(60) * W * H);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DamageSequence,
                         ::testing::Values(1u, 2u, 3u, 7u, 42u, 1234u, 99991u, 31337u));

// Five 1200x800 layers: the bottom one opaque grey, the rest transparent; layer 3 holds the drops.
TEST(StageDamage, ClearingALayerOfTwentyDropsComposesAboutTwentyDropSizedRects) {
    Stage stage(1200, 800, 0xFFFFFF);
    std::vector<std::shared_ptr<BitmapData>> layers;
    for (int i = 0; i < 5; ++i) {
        layers.push_back(
            std::make_shared<BitmapData>(1200, 800, true, i == 0 ? 0xFF808080 : 0x00FFFFFF));
        stage.addChild(std::make_shared<Bitmap>(layers.back()));
    }
    BitmapData drop(4, 24, true, 0xC08080FF);
    auto& rain = layers[3];
    auto drawDrops = [&](double dy) {
        for (int i = 0; i < 20; ++i)
            rain->draw(drop, Matrix(1, 0, 0, 1, 30 + i * 58, 20 + (i * 293) % 700 + dy));
    };
    std::vector<uint32_t> buffer(1200 * 800);
    Stage::PixelBuffer target{buffer.data(), 1200, 800, 1200 * 4};
    drawDrops(0);
    stage.compose(target);

    rain->fillRect(rain->rect(), 0x00FFFFFF);
    auto cleared = stage.compose(target);
    // Clearing the whole layer damages only where it had ink: twenty 4x24 drop rects, not the full
    // 1200x800.
    ASSERT_EQ(cleared.size(), 20u);
    for (const auto& r : cleared) EXPECT_TRUE(r.w == 4 && r.h == 24) << r.w << "x" << r.h;

    drawDrops(0);
    stage.compose(target);
    // One step of the decoration: clear, then the drops 6 pixels further down.
    rain->fillRect(rain->rect(), 0x00FFFFFF);
    drawDrops(6);
    auto step = stage.compose(target);
    // Each drop's old and new places overlap, so 20 to 40 rects, depending on whether each pair is
    // merged.
    EXPECT_GE(step.size(), 20u);
    EXPECT_LE(step.size(), 40u);
    long long area = 0;
    for (const auto& r : step) area += (long long)r.w * r.h;
    // Each merged pair spans 24+6 = 30 rows and 4 columns, so twenty of them give at most 2400
    // pixels.
    EXPECT_LE(area, 20LL * 4 * 30);
}

TEST(StageDamage, ResizeColourAndNewBufferRedrawEverything) {
    Stage stage(40, 30);
    std::vector<uint32_t> buffer(64 * 64);
    // The buffer is larger than the stage, so the stride is 64*4 bytes while only 40 pixels of
    // each row are used.
    Stage::PixelBuffer target{buffer.data(), 40, 30, 64 * 4};
    stage.compose(target);
    EXPECT_FALSE(stage.hasDamage());
    stage.setColor(0x000000);
    EXPECT_TRUE(stage.hasDamage());
    EXPECT_EQ(stage.compose(target), (std::vector<Stage::IntRect>{{0, 0, 40, 30}}));
    // The background colour is now black, and the full redraw put it in the first pixel.
    EXPECT_EQ(buffer[0] | 0xFF000000u, 0xFF000000u);

    int resizes = 0;
    stage.addEventListener(Event::RESIZE, ListenerId::fromToken(ListenerId::newToken()),
                           [&](Event&) { ++resizes; });
    stage.setSize(50, 40);
    // Setting the same size again fires no second RESIZE.
    stage.setSize(50, 40);
    EXPECT_EQ(resizes, 1);
    Stage::PixelBuffer bigger{buffer.data(), 50, 40, 64 * 4};
    // After a resize the whole new area is composed.
    EXPECT_EQ(stage.compose(bigger), (std::vector<Stage::IntRect>{{0, 0, 50, 40}}));
    stage.invalidateAll();
    EXPECT_EQ(stage.compose(bigger).size(), 1u);
    // invalidateAll damages once; the compose after that finds nothing to do.
    EXPECT_TRUE(stage.compose(bigger).empty());
    std::vector<uint32_t> other(64 * 64);
    Stage::PixelBuffer elsewhere{other.data(), 50, 40, 64 * 4};
    // A different buffer does not hold the last frame, so the stage composes all of it.
    EXPECT_EQ(stage.compose(elsewhere), (std::vector<Stage::IntRect>{{0, 0, 50, 40}}));
}
