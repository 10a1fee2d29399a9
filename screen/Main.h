#pragma once
// The game's one screen: the layout under one child sprite, the text engine, the falling
// decorations, the status store and the 1 ms timer, tied to the display.
//
// Construction is split in two because a sprite cannot hand out shared_from_this() while it
// is being constructed: Main() gives every field its initial value, construct() runs the
// set-up (layout, look-ups, listeners, engine, grid, timer, first resize, start). Only
// DocumentClass::create calls construct(), after the object has joined its container.
//
// Missing layout parts: every part looked up by name may be absent or of another kind; it
// is then null and every use of it is skipped.
//
// Window size: resize() reads the stage's window; a stage without a window (headless tests)
// gives its own stageWidth()/stageHeight() instead.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/Kazari.h"
#include "components/NovelBorn.h"
#include "components/STATUS.h"
#include "platform/app/Timer.h"
#include "platform/core/String.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Sprite.h"
#include "platform/events/Event.h"
#include "platform/events/MouseEvent.h"
#include "platform/events/TimerEvent.h"
#include "platform/geom/Rectangle.h"
#include "platform/ui/Button.h"
#include "screen/STAGE_FLAG.h"

class Main : public plat::Sprite {
  public:
    // Records of the screen: all Ints, as the sizes and positions of the grid are.
    struct Position {
        int32_t x = 0;
        int32_t y = 0;
    };
    struct Size {
        int32_t width = 0;
        int32_t height = 0;
    };
    struct FontMetrics {
        int32_t space = 0;
        int32_t wp = 0;
        int32_t line_space = 0;
        int32_t size = 0;
    };
    // One cell of the character grid: the character shown and the opacity it is drawn with.
    struct Cell {
        plat::String str;
        double alpha = 0.0;
    };

    // ---- statics ----
    static constexpr int32_t button_max = 2;
    static const plat::String split_str;     // page separator "\r\r"
    static const plat::String br_split_str;  // line separator "\r"
    // Tag prefixes handed to the text engine (eventscript::kTags), which holds this array
    // itself (not a copy).
    static const std::shared_ptr<std::vector<plat::String>> tag_list;
    static constexpr FontMetrics base_font{15, 5, 15, 24};
    static constexpr Size base_stage_yoko{1200, 800};
    static constexpr Size base_stage_tate{600, 800};
    static constexpr Position base_max_yoko{25, 5};
    static constexpr Position base_max_tate{14, 10};
    static constexpr Position str_max{25, 10};

    Main();
    ~Main() override;
    Main(const Main&) = delete;
    Main& operator=(const Main&) = delete;

    // The set-up; needs the object on a stage.
    void construct();

    // ---- construction and timer loop ----
    void start();
    void run(plat::Event& event);
    void drawKazari(velmo::game::KazariElement& element);
    void finNovel();

    // ---- character grid ----
    void showNovel(const plat::String& pageText, const plat::String& ch);
    void showNovel_all(const plat::String& pageText, const plat::String& ch);
    void brNovel();
    void addChar(const std::optional<plat::String>& ch,
                 std::optional<double> startAlpha = std::nullopt);
    void draw();
    void drawString_set(int32_t cellX, int32_t cellY);
    void drawString(int32_t cellX, int32_t cellY, const plat::Rectangle& cellRect);
    void clearNovel();
    void showNovel_allBlock();

    // ---- event flow ----
    void startNovel(const plat::String& eventName);
    void stopNovel();
    void onClick(plat::MouseEvent& mouseEvent);
    void reStartNovel();
    void showButtons(bool visibleFlag);
    void onClick_button_nextStart(plat::MouseEvent& mouseEvent);
    void tagNovel(const plat::String& tag, const plat::String& argument);
    std::optional<plat::String> getFileStr(const plat::String& fileName);
    void drawImage(const std::shared_ptr<plat::Bitmap>& layer,
                   const std::optional<plat::String>& pictureName, bool fit = false);
    void drawClear(const std::shared_ptr<plat::Bitmap>& layer,
                   const std::optional<plat::Rectangle>& area = std::nullopt);
    void drawClearAll();

    // ---- backlog window and settings panel ----
    void logShow(plat::MouseEvent& event);
    void logShow();
    void logButtonClick(plat::MouseEvent& event);
    void logButtonSet(bool flag = true);
    void logHide();
    void settingShow(plat::MouseEvent& event);
    void settingHide(plat::MouseEvent& event);
    void changeTextSpeed(plat::Event& event);

    // ---- orientation and scale ----
    void resize(plat::Event& event);
    void resize();
    void resize_game(const plat::String& word);

    // ---- fields, in their declared order ----
    std::shared_ptr<plat::Sprite> stageSp;
    std::optional<STAGE_FLAG> stageF;
    velmo::game::NovelBorn myNovel;
    velmo::game::Kazari myKazari;
    std::shared_ptr<plat::BitmapData> bmpKazari;
    std::shared_ptr<plat::Bitmap> stage_back;
    std::shared_ptr<plat::Bitmap> stage_kazari;
    std::shared_ptr<plat::Bitmap> image;
    std::shared_ptr<plat::Bitmap> image2;
    std::shared_ptr<plat::Bitmap> image_eventText;
    std::shared_ptr<plat::Bitmap> image_eventText_back;
    std::shared_ptr<plat::Sprite> event_box;
    std::shared_ptr<plat::Sprite> setting_box;
    std::shared_ptr<plat::Sprite> setting_detail;
    std::shared_ptr<plat::Button> button_log;
    std::shared_ptr<plat::Sprite> log_box;
    std::shared_ptr<plat::Bitmap> log_image;
    const std::vector<plat::String> log_button_ids{u"start", u"close", u"prev", u"next"};
    std::unique_ptr<plat::Timer> timer;
    std::vector<std::vector<Cell>> allStr;
    std::vector<Position> strPoss;
    Position pos{0, 0};
    velmo::game::STATUS status;
    std::function<void()> finFunc;
    double screen_scale = 1.0;
    FontMetrics use_font{0, 0, 0, 0};
    Size use_stage{1200, 800};
    Position use_max{25, 10};
    double log_hp = 0.0;
    const int32_t base_log_font_size_tate = 16;
    const int32_t base_log_font_size_yoko = 22;
    int32_t use_log_font_size = 20;
    const int32_t base_log_max_tate = 8;
    const int32_t base_log_max_yoko = 5;
    int32_t use_log_max = 5;
    double run_time_kazari = 0.0;
    double run_time_event = 0.0;

  private:
    // The window's size in pixels; the stage's own size where the stage has no window.
    void windowSize(int32_t& width, int32_t& height) const;
    // The scale the layout is drawn at for a window of that scale: the window's own, unless
    // the layout would then take more than TEMPLATE::maxLayoutPixels; then the largest one
    // found that it holds, and stageSp shows the screen enlarged to the window.
    double drawingScale(const plat::String& layoutName, double windowScale) const;

    // The running event's script, for messages, and whether its ending was left out once:
    // the event held as much text as one may, and it has been said.
    plat::String eventFile_;
    bool endingLeftOut_ = false;
};
