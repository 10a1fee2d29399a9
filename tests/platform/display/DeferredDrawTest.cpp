// A picture drawn onto a clear canvas is recorded, not run: every way of reading the canvas
// sees the drawing's pixels, a source that changes afterwards does not reach the canvas, and
// the stage composes the canvas from its source as it would compose the canvas itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

using namespace plat;

namespace {

// A sharp pattern, where any difference in sampling shows: stripes over a half-transparent
// checkerboard.
std::shared_ptr<BitmapData> pattern(int w, int h) {
    auto b = std::make_shared<BitmapData>(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b->setPixel32(x, y, (x + y) % 2 ? 0x80FF2010u : (x % 3 ? 0xFF10C040u : 0xFF2040FFu));
    return b;
}

Matrix scaled(double k, double tx = 0, double ty = 0) { return Matrix(k, 0, 0, k, tx, ty); }

// The largest difference of any channel between two premultiplied buffers.
int maxDifference(const uint32_t* a, const uint32_t* b, size_t n) {
    int most = 0;
    for (size_t i = 0; i < n; ++i)
        for (int s : {0, 8, 16, 24})
            most = std::max(most, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
    return most;
}

}  // namespace

TEST(DeferredDraw, ReadingTheCanvasSeesTheDrawing) {
    const auto picture = pattern(40, 30);
    BitmapData run(100, 80, true, 0);  // not shared: draws at once
    const uint64_t before = run.version();
    run.draw(*picture, scaled(2.3, 3, 4), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
    ASSERT_FALSE(run.deferredDraw());
    std::vector<Rectangle> runDamage;
    ASSERT_TRUE(run.damageSince(before, runDamage));
    struct Case {
        const char* what;
        std::function<void(const BitmapData&)> read;
    };
    const Case cases[] = {
        {"getPixel32",
         [&](const BitmapData& c) { EXPECT_EQ(c.getPixel32(50, 40), run.getPixel32(50, 40)); }},
        {"clone", [&](const BitmapData& c) { EXPECT_EQ(c.clone()->encodePng(), run.encodePng()); }},
        {"encodePng", [&](const BitmapData& c) { EXPECT_EQ(c.encodePng(), run.encodePng()); }},
        {"drawn elsewhere",
         [&](const BitmapData& c) {
             BitmapData a(100, 80, true, 0), b(100, 80, true, 0);
             a.draw(c, scaled(0.7));
             b.draw(run, scaled(0.7));
             EXPECT_EQ(a.encodePng(), b.encodePng());
         }},
        {"copied from",
         [&](const BitmapData& c) {
             BitmapData a(100, 80, true, 0), b(100, 80, true, 0);
             a.copyPixels(c, {10, 10, 50, 50}, {0, 0});
             b.copyPixels(run, {10, 10, 50, 50}, {0, 0});
             EXPECT_EQ(a.encodePng(), b.encodePng());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto canvas = std::make_shared<BitmapData>(100, 80, true, 0);
        const uint64_t v = canvas->version();
        canvas->draw(*picture, scaled(2.3, 3, 4), std::nullopt, BlendMode::NORMAL, std::nullopt,
                     true);
        ASSERT_TRUE(canvas->deferredDraw());
        EXPECT_EQ(canvas->deferredDraw()->source, picture.get());
        // Damage and ink are known at once, as a drawing that ran records them.
        EXPECT_EQ(canvas->ink(), run.ink());
        std::vector<Rectangle> damage;
        ASSERT_TRUE(canvas->damageSince(v, damage));
        EXPECT_EQ(damage, runDamage);
        c.read(*canvas);
        EXPECT_FALSE(canvas->deferredDraw()) << "read: the drawing has run";
    }
}

TEST(DeferredDraw, ChangesBeforeTheDrawingRunsKeepItsResult) {
    auto picture = pattern(40, 30);
    BitmapData expected(100, 80, true, 0);
    expected.draw(*picture, scaled(2.5));

    // The source changes: the canvas keeps what the source showed when it was drawn.
    auto canvas = std::make_shared<BitmapData>(100, 80, true, 0);
    canvas->draw(*picture, scaled(2.5));
    ASSERT_TRUE(canvas->deferredDraw());
    picture->fillRect({0, 0, 40, 30}, 0xFF000000);
    EXPECT_EQ(canvas->encodePng(), expected.encodePng());

    // A second drawing over a deferred one runs the first, then draws over it.
    picture = pattern(40, 30);
    canvas = std::make_shared<BitmapData>(100, 80, true, 0);
    BitmapData twice(100, 80, true, 0);
    for (BitmapData* b : {canvas.get(), &twice}) {
        b->draw(*picture, scaled(2.5));
        b->draw(*picture, scaled(0.5, 7, 9), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
    }
    EXPECT_EQ(canvas->encodePng(), twice.encodePng());

    // Cleared whole, the drawing never runs; cleared in part, it runs first.
    canvas = std::make_shared<BitmapData>(100, 80, true, 0);
    canvas->draw(*picture, scaled(2.5));
    canvas->fillRect(canvas->rect(), 0);
    EXPECT_FALSE(canvas->deferredDraw());
    EXPECT_TRUE(canvas->ink().empty());
    EXPECT_EQ(canvas->getPixel32(20, 20), 0u);
    canvas->draw(*picture, scaled(2.5));
    canvas->fillRect({0, 0, 50, 80}, 0);
    BitmapData half(100, 80, true, 0);
    half.draw(*picture, scaled(2.5));
    half.fillRect({0, 0, 50, 80}, 0);
    EXPECT_EQ(canvas->encodePng(), half.encodePng());

    // An opaque picture over all of it hides a deferred drawing, which then never runs; one
    // that leaves a part uncovered runs it first.
    for (double k : {2.7, 2.0}) {
        SCOPED_TRACE(k);
        auto photo = std::make_shared<BitmapData>(40, 30, false, 0xFF336699);
        photo->fillRect({5, 5, 10, 10}, 0xFFFFCC00);
        canvas = std::make_shared<BitmapData>(100, 80, true, 0);
        BitmapData plain(100, 80, true, 0);
        for (BitmapData* b : {canvas.get(), &plain}) {
            b->draw(*picture, scaled(2.5));
            b->draw(*photo, scaled(k), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
        }
        ASSERT_EQ(canvas->deferredDraw().has_value(), k > 2.5);
        if (k > 2.5) {
            EXPECT_EQ(canvas->deferredDraw()->source, photo.get());
        }
        EXPECT_EQ(canvas->encodePng(), plain.encodePng());
        EXPECT_EQ(canvas->ink(), plain.ink());
    }

    // A canvas deferred from a canvas that is itself deferred from a picture at its own size
    // reads the picture, and still sees it as it was.
    picture = pattern(40, 30);
    auto copy = std::make_shared<BitmapData>(40, 30, true, 0);
    copy->draw(*picture, Matrix(), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
    auto big = std::make_shared<BitmapData>(100, 80, true, 0);
    big->draw(*copy, scaled(2.5), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
    ASSERT_TRUE(big->deferredDraw());
    EXPECT_EQ(big->deferredDraw()->source, picture.get());
    BitmapData fromPicture(100, 80, true, 0);
    fromPicture.draw(*picture, scaled(2.5), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
    picture->setPixel32(0, 0, 0xFFFFFFFF);
    EXPECT_EQ(big->encodePng(), fromPicture.encodePng());
}

// At its own scale on whole pixels, a deferred canvas is composed straight from its source;
// the window shows what it would show with the canvas drawn, up to the sampling's rounding,
// also where only part of it is composed again.
TEST(DeferredDraw, TheStageComposesADeferredCanvasAsTheDrawnOne) {
    constexpr int W = 320, H = 200;
    const auto picture = pattern(120, 80);
    auto scene = [&](bool deferred) {
        auto stage = std::make_unique<Stage>(W, H, 0x336699);
        auto holder = std::make_shared<Sprite>();
        holder->setX(17);
        holder->setY(5);
        stage->addChild(holder);
        for (double k : {2.7, 0.55}) {
            auto canvas = std::make_shared<BitmapData>(250, 190, true, 0);
            if (deferred) {
                canvas->draw(*picture, scaled(k), std::nullopt, BlendMode::NORMAL, std::nullopt,
                             true);
                EXPECT_TRUE(canvas->deferredDraw());
            } else {
                BitmapData drawn(250, 190, true, 0);
                drawn.draw(*picture, scaled(k), std::nullopt, BlendMode::NORMAL, std::nullopt,
                           true);
                canvas->copyPixels(drawn, drawn.rect(), {0, 0});
            }
            auto bitmap = std::make_shared<Bitmap>(canvas);
            bitmap->setX(k > 1 ? 3 : 40);
            bitmap->setAlpha(k > 1 ? 1 : 0.5);
            holder->addChild(bitmap);
        }
        return stage;
    };
    auto straight = scene(true), drawn = scene(false);
    std::vector<uint32_t> a(W * H), b(W * H);
    Stage::PixelBuffer ta{a.data(), W, H, W * 4}, tb{b.data(), W, H, W * 4};
    straight->compose(ta);
    drawn->compose(tb);
    EXPECT_LE(maxDifference(a.data(), b.data(), a.size()), 2);
    // Both pictures stay deferred: nothing made their pixels.
    auto holder = std::static_pointer_cast<DisplayObjectContainer>(straight->getChildAt(0));
    for (int i = 0; i < 2; ++i) {
        auto bitmap = std::static_pointer_cast<Bitmap>(holder->getChildAt(i));
        EXPECT_TRUE(bitmap->bitmapData()->deferredDraw()) << i;
    }
    // A part composed again, as a small change elsewhere makes it.
    for (Stage* s : {straight.get(), drawn.get()}) {
        auto dot = std::make_shared<Bitmap>(std::make_shared<BitmapData>(6, 6, true, 0x80FFFFFF));
        dot->setX(101.5);
        dot->setY(77);
        s->addChild(dot);
    }
    straight->compose(ta);
    drawn->compose(tb);
    EXPECT_LE(maxDifference(a.data(), b.data(), a.size()), 2);
}

// A whole frame of a large window is composed by two threads, each its own rows: it holds
// what one composer makes of the same tree, deferred canvases (drawn straight or made first)
// and pictures scaled across the seam between the two bands included.
TEST(DeferredDraw, ALargeFrameComposedByTwoThreadsIsOneComposersFrame) {
    constexpr int W = 1600, H = 900;  // past the area that is split
    Stage stage(W, H, 0x204060);
    const auto picture = pattern(120, 80);
    auto addCanvas = [&](double k, double x, double y, double alpha) {
        auto canvas = std::make_shared<BitmapData>(700, 500, true, 0);
        canvas->draw(*picture, scaled(k), std::nullopt, BlendMode::NORMAL, std::nullopt, true);
        auto bitmap = std::make_shared<Bitmap>(canvas);
        bitmap->setX(x);
        bitmap->setY(y);
        bitmap->setAlpha(alpha);
        stage.addChild(bitmap);
    };
    addCanvas(5.1, 0, 0, 1);
    addCanvas(3.3, 611, 333, 0.6);
    addCanvas(2.0, 900.5, 250.25, 1);  // off whole pixels: made, not drawn straight
    auto shared = std::make_shared<Bitmap>(picture);
    shared->setScaleX(7.5);
    shared->setScaleY(3.1);
    shared->setY(400);
    shared->setSmoothing(true);
    stage.addChild(shared);
    std::vector<uint32_t> pixels(size_t(W) * H);
    Stage::PixelBuffer target{pixels.data(), W, H, W * 4};
    ASSERT_EQ(stage.compose(target).size(), 1u);
    const auto one = stage.renderToBitmap();
    std::vector<uint32_t> expected(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            expected[size_t(y) * W + x] = one->pixels()[size_t(y) * (one->stride() / 4) + x];
    EXPECT_LE(maxDifference(pixels.data(), expected.data(), pixels.size()), 2);
}
