// The game's own layouts and pictures (the data placed beside the executable by the build)
// through resizes: windows far larger than the base size, and windows shrunk and grown back,
// rendered headless and compared with a fresh start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/geom/Matrix.h"
#include "tests/screen/ScreenFixture.h"

namespace {

// The settings tab in a 1200 x 800 window ("setting_icon" in data/stage_yoko.xml).
constexpr int kTabX = 1010, kTabY = 12, kTabW = 176, kTabH = 44;

// The screen fixture over the built data in place of its own files.
class GameData : public screen_test::ScreenTest {
  protected:
    std::filesystem::path manifest;

    void SetUp() override {
        ScreenTest::SetUp();
        // The built manifest, less the font classes, which are the start-up's: the fonts are
        // registered from their files.
        const std::filesystem::path build = Q2_BINARY_DIR;
        nlohmann::json json;
        std::ifstream(build / "manifest/default.json") >> json;
        for (auto& asset : json["assets"]) asset.erase("className");
        manifest = std::filesystem::temp_directory_path() /
                   ("q2-game-data-" + std::to_string(::getpid()) + ".json");
        std::ofstream(manifest) << json.dump(1);
        auto library = plat::AssetLibrary::fromManifest(plat::fromUtf8(manifest.string()),
                                                        plat::fromUtf8(build.string() + "/"));
        ASSERT_NE(library, nullptr);
        plat::Assets::registerLibrary(u"default", library);
    }

    void TearDown() override {
        ScreenTest::TearDown();
        std::error_code ec;
        std::filesystem::remove(manifest, ec);
    }

    void bootGame(int width, int height) {
        stage = std::make_shared<plat::Stage>(width, height);
        game = DocumentClass::create(stage);
    }

    // The opening's first page shown whole and faded in, the rain stopped: from here on
    // nothing draws until the next click.
    void settle() {
        game->stage_kazari->setVisible(false);
        game->showNovel_allBlock();
        for (int i = 0; i < 20; ++i) tick();
        ASSERT_TRUE(game->strPoss.empty());
    }

    void tick() { tickAt(now + 0.02); }

    // Share of the pixels of the rectangle whose colour differs by more than 8 % in some
    // channel.
    static double offShare(const plat::BitmapData& a, const plat::BitmapData& b, int x0, int y0,
                           int w, int h) {
        int off = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
                for (int shift : {16, 8, 0}) {
                    const int d = std::abs(int((p >> shift) & 255) - int((q >> shift) & 255));
                    if (d > 255 * 8 / 100) {
                        ++off;
                        break;
                    }
                }
            }
        return double(off) / (w * h);
    }
};

}  // namespace

// Shrinking the window and growing it back gives the pictures of a fresh start: the layout
// re-samples what was drawn, never a copy an earlier resize made.
TEST_F(GameData, ShrinkingAndGrowingBackLeavesThePicturesAsAtAFreshStart) {
    bootGame(1200, 800);
    settle();
    const auto fresh = stage->renderToBitmap();
    for (auto [w, h] : {std::pair{400, 300}, {50, 50}, {1, 1}, {600, 800}, {7200, 4800}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        stage->setSize(w, h);
        stage->setSize(1200, 800);
        const auto back = stage->renderToBitmap();
        EXPECT_LE(offShare(*fresh, *back, kTabX, kTabY, kTabW, kTabH), 0.02) << "the settings tab";
        EXPECT_LE(offShare(*fresh, *back, 0, 0, 1200, 800), 0.02) << "the whole screen";
    }
    // Several in a row, and both orientations in between.
    for (auto [w, h] : {std::pair{400, 300}, {300, 400}, {1920, 1080}, {50, 50}, {720, 1280}})
        stage->setSize(w, h);
    stage->setSize(1200, 800);
    const auto back = stage->renderToBitmap();
    EXPECT_LE(offShare(*fresh, *back, kTabX, kTabY, kTabW, kTabH), 0.02);
    EXPECT_LE(offShare(*fresh, *back, 0, 0, 1200, 800), 0.02);
}

// What the game draws after a resize is what the next resize scales: the page drawn at the
// small size grows back exactly as the layout pass re-samples a canvas, blur and all.
TEST_F(GameData, DrawingAfterAResizeIsWhatTheNextResizeScales) {
    bootGame(1200, 800);
    settle();
    stage->setSize(600, 400);
    game->clearNovel();
    game->myNovel.reStart();
    game->showNovel_allBlock();
    for (int i = 0; i < 20; ++i) tick();
    const auto small = game->image_eventText->bitmapData()->clone();
    ASSERT_EQ(small->width(), 520);
    ASSERT_FALSE(small->ink().empty()) << "the new page is drawn at the small size";

    stage->setSize(1200, 800);
    plat::BitmapData expected(1040, 720, true, 0x00FFFFFF);
    plat::Matrix twice;
    twice.scale(2, 2);
    expected.draw(*small, twice, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, true);
    EXPECT_EQ(game->image_eventText->bitmapData()->encodePng(), expected.encodePng());
}

// Windows far beyond the base size run the game's own layouts, in both orientations, and
// say nothing on stderr. Up to 3840 x 2160 and beyond the screen is drawn at the window's
// own scale; past what a layout may take, at the largest scale it holds, enlarged.
TEST_F(GameData, LargeWindowsRunTheGamesOwnLayouts) {
    ::testing::internal::CaptureStderr();
    ASSERT_NO_THROW(bootGame(7200, 4800));
    settle();
    struct Case {
        int w, h;
        double windowScale;
        int backW, backH;  // the background's canvas at the window's scale
        bool ownScale;     // drawn at it
    };
    const Case cases[] = {
        {7200, 4800, 6, 7200, 4800, false},    // landscape
        {3600, 3700, 6, 7200, 4800, false},    // portrait: the background is twice the width
        {4320, 7680, 7.2, 8640, 5760, false},  // portrait 8K
        {3840, 2160, 2.7, 3240, 2160, true},   // landscape 4K
        {2160, 3840, 3.6, 4320, 2880, true},   // portrait 4K
        {3840, 2400, 3, 3600, 2400, true},    {1200, 800, 1, 1200, 800, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_NO_THROW(stage->setSize(c.w, c.h));
        const auto back = game->stage_back->bitmapData();
        EXPECT_EQ(game->screen_scale == c.windowScale, c.ownScale) << game->screen_scale;
        EXPECT_DOUBLE_EQ(game->screen_scale * game->stageSp->scaleX(), c.windowScale);
        const double s = game->screen_scale / c.windowScale;
        EXPECT_EQ(back->width(), int(c.backW * s + 1e-9));
        EXPECT_EQ(back->height(), int(c.backH * s + 1e-9));
        // The street picture drawn at the start, re-sampled into the new size.
        EXPECT_EQ(back->getPixel32(back->width() / 2, back->height() / 2) >> 24, 0xFFu);
        for (int i = 0; i < 3; ++i) tick();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
