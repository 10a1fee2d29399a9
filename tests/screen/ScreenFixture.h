/*
 * A test fixture that boots the game screen from files it writes itself. SetUp fills `files` with
 * default layouts, an opening script and pictures, and points the wall clock at `now`. A test may
 * edit `files`, then calls boot(), which writes them to disk, registers them as a library, and
 * only then builds the stage and the DocumentClass. tickAt() moves `now` before each timer tick,
 * so the game reads the new time during that tick. The free functions at the end scan a bitmap's
 * alpha so tests can check what was drawn.
 */
#pragma once
// A game screen on a headless stage: the layouts, scripts and pictures are written into a
// temporary folder and served as the "default" asset library; the wall clock is driven by
// hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/app/Timer.h"
#include "platform/assets/AssetLibrary.h"
#include "platform/assets/Assets.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Number.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TimerEvent.h"
#include "screen/DocumentClass.h"
#include "support/ETC.h"

namespace screen_test {

// Encodes a solid bitmap with transparency on, every pixel the given ARGB value; for example
// png(10, 10, 0x80FFFFFF) is a 10 x 10 half-alpha white square.
inline std::string png(int width, int height, uint32_t argb) {
    return plat::BitmapData(width, height, true, argb).encodePng();
}

// Landscape test layout: every part the screen looks up, at known places.
inline std::string yokoLayout() {
    return R"(<layout>
  <img name="stage_back" width="1200" height="800" x="0" y="0"/>
  <img name="image" width="1200" height="800" x="0" y="0"/>
  <img name="image2" width="1200" height="800" x="0" y="0"/>
  <img name="stage_kazari" width="1200" height="800" x="0" y="0"/>
  <sprite name="event_box" x="50" y="500">
    <img name="image_eventText_back" width="1100" height="280" x="0" y="0"/>
    <img name="image_eventText" width="1100" height="280" x="0" y="0"/>
  </sprite>
  <button name="button0" label="Left" x="300" y="300"/>
  <button name="button1" label="Right" x="700" y="300"/>
  <sprite name="setting_box" x="1000" y="0">
    <img name="setting_image" width="200" height="200" x="0" y="0"/>
    <sprite name="setting_detail" x="0" y="0">
      <button name="button_log" label="Log" x="10" y="10"/>
      <Hscrollbar name="text_speed" value="1" minimum="0" maximum="10" x="10" y="80" width="150" height="16"/>
    </sprite>
  </sprite>
  <sprite name="log_box" x="0" y="0">
    <img name="log_image" width="1200" height="800" x="0" y="0"/>
    <button name="button_start" label="New" x="100" y="750"/>
    <button name="button_close" label="Close" x="300" y="750"/>
    <button name="button_prev" label="Prev" x="500" y="750"/>
    <button name="button_next" label="Next" x="700" y="750"/>
  </sprite>
</layout>)";
}

// Portrait positions of the same parts.
inline std::string tateLayout() {
    // Unlike the landscape layout, text_speed here has no value, minimum or maximum attribute.
    return R"(<layout>
  <img name="stage_back" width="600" height="800" x="0" y="0"/>
  <img name="image" width="600" height="800" x="0" y="0"/>
  <img name="image2" width="600" height="800" x="0" y="0"/>
  <img name="stage_kazari" width="600" height="800" x="0" y="0"/>
  <sprite name="event_box" x="20" y="380">
    <img name="image_eventText_back" width="560" height="400" x="0" y="0"/>
    <img name="image_eventText" width="560" height="400" x="0" y="0"/>
  </sprite>
  <button name="button0" label="Left" x="100" y="200"/>
  <button name="button1" label="Right" x="350" y="200"/>
  <sprite name="setting_box" x="400" y="0">
    <img name="setting_image" width="200" height="200" x="0" y="0"/>
    <sprite name="setting_detail" x="0" y="0">
      <button name="button_log" label="Log" x="10" y="10"/>
      <Hscrollbar name="text_speed" x="10" y="80" width="150" height="16"/>
    </sprite>
  </sprite>
  <sprite name="log_box" x="0" y="0">
    <img name="log_image" width="600" height="800" x="0" y="0"/>
    <button name="button_start" label="New" x="20" y="750"/>
    <button name="button_close" label="Close" x="160" y="750"/>
    <button name="button_prev" label="Prev" x="300" y="750"/>
    <button name="button_next" label="Next" x="440" y="750"/>
  </sprite>
</layout>)";
}

class ScreenTest : public ::testing::Test {
  protected:
    // Files of the game below the asset root, by their ids; tests change them before boot().
    std::map<std::string, std::string> files;
    // Empty until writeLibrary runs; TearDown deletes the folder only when it is set.
    std::filesystem::path root;
    std::shared_ptr<plat::Stage> stage;
    std::shared_ptr<DocumentClass> game;
    // The value the wall-clock source installed in SetUp returns each time it is read; tickAt
    // moves it forward.
    double now = 1000.0;

    void SetUp() override {
        // writeLibrary reads this map only during boot(), so a test's changes made after SetUp
        // still count.
        files["data/stage_yoko.xml"] = yokoLayout();
        files["data/stage_tate.xml"] = tateLayout();
        // The opening script: two pieces of text with an empty line between them, joined by bare
        // carriage returns.
        files["data/event/opn.dat"] = "first page\r\rsecond page";
        files["data/img/text_back.png"] = png(10, 10, 0x80FFFFFF);
        files["data/img/back.jpg"] = png(20, 20, 0xFFFFFFFF);
        files["data/img/ame.png"] = png(4, 8, 0xFF3060C0);
        // The lambda captures this fixture, so TearDown must restore the sources before the
        // fixture is destroyed.
        plat::clock::setWallSource([this] { return now; });
    }

    void TearDown() override {
        // The game goes first, then the stage it was created on, then the loaded assets.
        game.reset();
        stage.reset();
        plat::Assets::unloadAll();
        plat::clock::resetSources();
        if (!root.empty()) {
            std::error_code ec;
            // The error_code overload keeps a failed cleanup from throwing out of TearDown.
            std::filesystem::remove_all(root, ec);
        }
    }

    void writeLibrary() {
        // The process id and the test's name keep separate test processes and separate tests from
        // sharing a folder; any leftover folder of the same name is removed first.
        root = std::filesystem::temp_directory_path() /
               ("q2-screen-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        nlohmann::json assets = nlohmann::json::array();
        for (const auto& [id, content] : files) {
            auto path = root / id;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << content;
            // The id doubles as the path relative to the root given to fromManifest.
            assets.push_back({{"id", id}, {"path", id}, {"type", typeOf(id)}});
        }
        // The stage font, for the text drawn into the grid and the backlog. Inside the
        // folder, as the library reads nothing from outside it: a hard link, else a copy.
        const std::string fontId = plat::toUtf8(velmo::etc::ETC::kStageFontId);
        std::filesystem::create_directories((root / fontId).parent_path());
        std::error_code ec;
        // A hard link can fail, for example across file systems; the error then selects the copy,
        // which throws if it fails too.
        std::filesystem::create_hard_link(Q2_FONT_MINCHO, root / fontId, ec);
        if (ec) std::filesystem::copy_file(Q2_FONT_MINCHO, root / fontId);
        assets.push_back({{"id", fontId}, {"path", fontId}, {"type", "FONT"}});
        std::filesystem::create_directories(root / "manifest");
        std::ofstream(root / "manifest/default.json") << nlohmann::json{{"assets", assets}}.dump(1);
        // The trailing "/" marks the root as a directory base for the manifest's relative paths.
        auto lib = plat::AssetLibrary::fromManifest(
            plat::fromUtf8((root / "manifest/default.json").string()),
            plat::fromUtf8(root.string() + "/"));
        // A null library fails the test here, before anything is registered.
        ASSERT_NE(lib, nullptr);
        plat::Assets::registerLibrary(u"default", lib);
    }

    // Matches by substring, not by suffix, and checks in order: "a.png.old" is IMAGE, "x.ttf" is
    // FONT, "data/event/opn.dat" is TEXT.
    static std::string typeOf(const std::string& id) {
        auto has = [&](const char* end) { return id.find(end) != std::string::npos; };
        if (has(".png") || has(".jpg")) return "IMAGE";
        if (has(".ttf")) return "FONT";
        return "TEXT";
    }

    // The default size matches the landscape layout. The library must be registered before create,
    // which builds the screen from it.
    void boot(int width = 1200, int height = 800) {
        writeLibrary();
        stage = std::make_shared<plat::Stage>(width, height);
        game = DocumentClass::create(stage);
    }

    // One timer tick at the given clock time.
    void tickAt(double t) {
        // Set before the event goes out, so the game sees t while it handles the tick.
        now = t;
        plat::TimerEvent tick(plat::TimerEvent::TIMER);
        game->run(tick);
    }

    static void mouse(plat::EventDispatcher& target, const char16_t* type) {
        plat::MouseEvent e(type, true);
        target.dispatchEvent(e);
    }
    // Sends a mouse-up straight to the event box, as a click on the text would.
    void clickBox() { mouse(*game->event_box, plat::MouseEvent::MOUSE_UP); }

    std::shared_ptr<plat::Button> button(const char16_t* name) {
        // Null when no child has that name or the child is not a Button.
        return std::dynamic_pointer_cast<plat::Button>(game->stageSp->getChildByName(name));
    }
    std::shared_ptr<plat::Button> logButton(const char16_t* name) {
        return std::dynamic_pointer_cast<plat::Button>(game->log_box->getChildByName(name));
    }

    // The backlog's entries, oldest first.
    std::vector<plat::String> backlog() const { return game->myNovel.logs.logList; }
};

// Whether any pixel of the rectangle has a non-zero alpha.
inline bool hasInk(const plat::BitmapData& bmp, int x0, int y0, int x1, int y1) {
    // Clamps the rectangle to the bitmap, with x1 and y1 exclusive: on a 10 x 10 bitmap, (-5, -5,
    // 3, 3) scans pixels 0..2 on each axis. Alpha is the top byte of the 32-bit pixel.
    for (int y = std::max(0, y0); y < std::min(bmp.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(bmp.width(), x1); ++x)
            if ((bmp.getPixel32(x, y) >> 24) != 0) return true;
    return false;
}

// The largest alpha in the rectangle.
inline int maxAlpha(const plat::BitmapData& bmp, int x0, int y0, int x1, int y1) {
    // Stays 0 when the clamped rectangle is empty. Over a png(10, 10, 0x80FFFFFF) picture it
    // returns 0x80, that is 128.
    int best = 0;
    for (int y = std::max(0, y0); y < std::min(bmp.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(bmp.width(), x1); ++x)
            best = std::max(best, static_cast<int>(bmp.getPixel32(x, y) >> 24));
    return best;
}

}  // namespace screen_test
