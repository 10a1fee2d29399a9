// The game screen.
//
// Sections:
//   1. statics and fields
//   2. construction
//   3. start, timer loop, decorations
//   4. character grid and fade-in
//   5. event flow: clicks, tags, pictures, choices
//   6. backlog window and settings panel
//   7. orientation and scale
#include "screen/Main.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "components/Log.h"
#include "platform/app/Window.h"
#include "platform/assets/Assets.h"
#include "platform/core/Error.h"
#include "platform/core/Number.h"
#include "platform/core/Timeline.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Stage.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Point.h"
#include "platform/ui/HScrollBar.h"
#include "platform/ui/ScrollBar.h"
#include "screen/EventScript.h"
#include "support/ETC.h"
#include "support/TEMPLATE.h"

using plat::String;
using velmo::etc::ETC;
using velmo::etc::TEMPLATE;

namespace {

// Clearing fills with this value: white with a zero alpha byte, so fully transparent.
constexpr uint32_t kClear = 0xFFFFFF;

// The layer's pixels, or null when the part or its bitmap is missing.
plat::BitmapData* pixelsOf(const std::shared_ptr<plat::Bitmap>& layer) {
    if (!layer) return nullptr;
    return layer->bitmapData().get();
}

template <class T>
std::shared_ptr<T> childAs(const std::shared_ptr<plat::DisplayObjectContainer>& parent,
                           const String& name) {
    if (!parent) return nullptr;
    return std::dynamic_pointer_cast<T>(parent->getChildByName(name));
}

String decimal(int32_t value) { return plat::numberToString(static_cast<double>(value)); }

}  // namespace

// ==== 1. statics and fields ====

const String Main::split_str = u"\r\r";
const String Main::br_split_str = u"\r";
const std::shared_ptr<std::vector<String>> Main::tag_list =
    std::make_shared<std::vector<String>>(eventscript::tagList());

Main::Main() : stageSp(std::make_shared<plat::Sprite>()) {}

Main::~Main() {
    if (timer) timer->stop();
}

// ==== 2. construction ====

void Main::construct() {
    // The screen sprite and its layout tree, built once from the landscape file; a resize
    // only positions this tree again.
    addChild(stageSp);
    TEMPLATE::addStage(*stageSp, u"stage_yoko");
    plat::timeline::mark("layout built");

    // The parts the screen works with, each wired up as soon as it is found.
    stage_back = childAs<plat::Bitmap>(stageSp, u"stage_back");
    stage_kazari = childAs<plat::Bitmap>(stageSp, u"stage_kazari");
    image = childAs<plat::Bitmap>(stageSp, u"image");
    image2 = childAs<plat::Bitmap>(stageSp, u"image2");
    event_box = childAs<plat::Sprite>(stageSp, u"event_box");
    image_eventText_back = childAs<plat::Bitmap>(event_box, u"image_eventText_back");
    image_eventText = childAs<plat::Bitmap>(event_box, u"image_eventText");
    setting_box = childAs<plat::Sprite>(stageSp, u"setting_box");
    drawClear(childAs<plat::Bitmap>(setting_box, u"setting_image"));
    setting_detail = childAs<plat::Sprite>(setting_box, u"setting_detail");
    button_log = childAs<plat::Button>(setting_detail, u"button_log");
    if (button_log) button_log->addEventListener(plat::MouseEvent::CLICK, this, &Main::logShow);
    if (setting_box) {
        setting_box->addEventListener(plat::MouseEvent::MOUSE_OVER, this, &Main::settingShow);
        setting_box->addEventListener(plat::MouseEvent::MOUSE_OUT, this, &Main::settingHide);
    }
    if (auto speed = childAs<plat::HScrollBar>(setting_detail, u"text_speed")) {
        speed->setStep(1.0);
        speed->setSnapInterval(1.0);
        speed->addEventListener(plat::Event::CHANGE, this, &Main::changeTextSpeed);
    }
    log_box = childAs<plat::Sprite>(stageSp, u"log_box");
    log_image = childAs<plat::Bitmap>(log_box, u"log_image");

    // The text engine reports characters, line breaks and tags back to the screen.
    myNovel.set([this](const String& text, const String& ch) { showNovel(text, ch); },
                [this](const String& text, const String& ch) { showNovel_all(text, ch); },
                [this] { brNovel(); }, [this] { finNovel(); },
                [this](const String& tag, const String& argument) { tagNovel(tag, argument); },
                br_split_str, split_str, tag_list);

    // The falling drops; their stage size comes with the first resize.
    myKazari.set(20, [this](velmo::game::KazariElement& element) { drawKazari(element); });
    myKazari.kazari_width = 24.0;
    myKazari.kazari_height = 24.0;
    myKazari.start_height = -700;
    myKazari.start_height_min = 0;
    myKazari.start_width_min = 0;
    auto change = std::make_shared<velmo::game::KazariChange>();
    change->move = {0.5, 3.0};
    change->fura = {0.3, 1.0};
    change->fura2 = {0.0, 1.0};
    myKazari.pos_change = change;

    // The grid, allocated once: its size holds either orientation's grid.
    allStr.clear();
    for (int32_t x = 0; x < str_max.x; ++x) {
        allStr.emplace_back();
        for (int32_t y = 0; y < str_max.y; ++y) allStr[x].push_back(Cell{u"", 0.0});
    }

    // No characters shown, no choices counted, the backlog hidden; the 1 ms timer drives
    // the decorations and the text.
    strPoss.clear();
    status = velmo::game::STATUS();
    if (log_box) log_box->setVisible(false);
    timer = std::make_unique<plat::Timer>(1.0, 0);
    timer->addEventListener(plat::TimerEvent::TIMER, this, &Main::run);
    timer->start();

    // One character per hundredth of a second until the player moves the slider; the text
    // box's background stretched to its canvas.
    myNovel.setTextSpeed(1);
    drawClear(image_eventText_back);
    drawImage(image_eventText_back, String(u"text_back.png"), true);

    // The sizes must be in force before the opening draws its first character.
    if (auto* s = stage()) s->addEventListener(plat::Event::RESIZE, this, &Main::resize);
    resize();
    plat::timeline::mark("first layout pass");
    start();
    plat::timeline::mark("opening started");
}

// ==== 3. start, timer loop, decorations ====

void Main::start() {
    drawClearAll();
    for (int32_t i = 0; i < button_max; ++i) status.set(u"count" + decimal(i), 0);
    myKazari.start();
    myNovel.logs.clear();
    startNovel(u"opn");
    if (stage_kazari) stage_kazari->setVisible(true);
    bmpKazari = plat::Assets::getBitmapData(u"data/img/ame.png", true);
}

void Main::run(plat::Event&) {
    const double t = ETC::getNow();
    if (stage_kazari && stage_kazari->visible() && t >= run_time_kazari + 0.01) {
        if (auto* layer = pixelsOf(stage_kazari)) layer->fillRect(layer->rect(), kClear);
        myKazari.show();
        run_time_kazari = t;
    }
    if (stageF == STAGE_FLAG::event && t >= myNovel.getTextSpeed() + run_time_event) {
        myNovel.show();
        draw();
        run_time_event = t;
    }
}

void Main::drawKazari(velmo::game::KazariElement& element) {
    auto* layer = pixelsOf(stage_kazari);
    if (!layer || !bmpKazari) return;  // no layer or no rain-drop picture: nothing to draw
    layer->copyPixels(*bmpKazari, bmpKazari->rect(), plat::Point{element.pos.x, element.pos.y},
                      bmpKazari.get(), plat::Point{0, 0}, true);
}

void Main::finNovel() {}

// ==== 4. character grid and fade-in ====

void Main::showNovel(const String&, const String& ch) { addChar(ch); }

void Main::showNovel_all(const String&, const String& ch) { addChar(ch, 1.0); }

void Main::brNovel() {
    pos.y += 1;
    pos.x = 0;
}

void Main::addChar(const std::optional<String>& ch, std::optional<double> startAlpha) {
    const double alpha = startAlpha.value_or(0.1);
    Cell& cell = allStr[pos.x][pos.y];
    cell.str = ch.value_or(u"");
    cell.alpha = alpha;
    strPoss.push_back(Position{pos.x, pos.y});
    pos.x += 1;
}

void Main::draw() {
    const size_t n = strPoss.size();
    static bool firstGlyph = true;
    if (firstGlyph && n > 0) {
        firstGlyph = false;
        plat::timeline::markNextFrame("first glyph frame");
    }
    std::vector<size_t> finished;
    for (size_t k = 0; k < n; ++k) {
        const Position p = strPoss[k];
        drawString_set(p.x, p.y);
        Cell& c = allStr[p.x][p.y];
        if (c.alpha < 1) {
            c.alpha = c.alpha + 0.1;
            if (c.alpha >= 1) c.alpha = 1;
        } else {
            finished.push_back(k);
        }
    }
    // Remove the finished entries themselves, back to front so the indexes stay valid.
    for (auto it = finished.rbegin(); it != finished.rend(); ++it)
        strPoss.erase(strPoss.begin() + static_cast<std::ptrdiff_t>(*it));
}

void Main::drawString_set(int32_t cellX, int32_t cellY) {
    plat::Rectangle rect;
    rect.height = use_font.size + use_font.wp;
    rect.width = use_font.size + use_font.wp;
    rect.x = (use_font.size + use_font.space) * (cellX + 1);
    rect.y = (use_font.size + use_font.line_space) * cellY;
    if (auto* canvas = pixelsOf(image_eventText)) canvas->fillRect(rect, kClear);
    drawString(cellX, cellY, rect);
}

void Main::drawString(int32_t cellX, int32_t cellY, const plat::Rectangle& cellRect) {
    auto canvas = image_eventText ? image_eventText->bitmapData() : nullptr;
    if (!canvas) return;
    plat::Matrix matrix;
    matrix.translate(cellRect.x, cellRect.y);
    plat::ColorTransform ct(1, 1, 1, allStr[cellX][cellY].alpha, 0, 0, 0, 0);
    ETC::draw_forString(*canvas, allStr[cellX][cellY].str, use_font.size, 0u, 0, 0, &matrix, ct,
                        std::nullopt);
}

void Main::clearNovel() {
    strPoss.clear();
    pos.x = 0;
    pos.y = 0;
    for (int32_t x = 0; x < use_max.x; ++x) {
        for (int32_t y = 0; y < use_max.y; ++y) {
            allStr[x][y].str = u"";
            allStr[x][y].alpha = 0;
        }
    }
    drawClear(image_eventText);
}

void Main::showNovel_allBlock() {
    for (const Position& p : strPoss) allStr[p.x][p.y].alpha = 1;
    myNovel.show_allBlock();
}

// ==== 5. event flow: clicks, tags, pictures, choices ====

void Main::startNovel(const String& eventName) {
    finFunc = nullptr;  // before the script starts, so a ">fin" on its first page stays armed
    showButtons(false);
    clearNovel();
    eventFile_ = u"data/event/" + eventName + u".dat";
    endingLeftOut_ = false;
    myNovel.start(plat::Assets::getText(eventFile_));
    if (event_box) event_box->addEventListener(plat::MouseEvent::MOUSE_UP, this, &Main::onClick);
    stageF = STAGE_FLAG::event;
}

void Main::stopNovel() {
    if (event_box) event_box->removeEventListener(plat::MouseEvent::MOUSE_UP, this, &Main::onClick);
    if (!finFunc) {
        stageF = STAGE_FLAG::button;
        showButtons(true);
    } else {
        // Run a copy: the restart resets finFunc while the function runs. The return is
        // disarmed after it has run, so a ">fin" read during the restart does not stay armed.
        auto fin = finFunc;
        fin();
        finFunc = nullptr;
    }
}

void Main::onClick(plat::MouseEvent&) {
    if (stageF != STAGE_FLAG::event) return;
    if (myNovel.runFlag) {
        showNovel_allBlock();
    } else if (myNovel.finFlag) {
        stopNovel();
    } else {
        clearNovel();
        myNovel.reStart();
    }
}

void Main::reStartNovel() {
    clearNovel();
    myNovel.reStart();
}

void Main::showButtons(bool visibleFlag) {
    for (int32_t i = 0; i < button_max; ++i) {
        auto b = childAs<plat::Button>(stageSp, u"button" + decimal(i));
        if (!b) continue;
        b->setVisible(visibleFlag);
        if (visibleFlag) {
            b->addEventListener(plat::MouseEvent::MOUSE_UP, this, &Main::onClick_button_nextStart);
        } else if (b->hasEventListener(plat::MouseEvent::MOUSE_UP)) {
            b->removeEventListener(plat::MouseEvent::MOUSE_UP, this,
                                   &Main::onClick_button_nextStart);
        }
    }
}

void Main::onClick_button_nextStart(plat::MouseEvent& mouseEvent) {
    auto* b = dynamic_cast<plat::Button*>(mouseEvent.target());
    if (!b) return;
    const String& name = b->name();
    const String i = ETC::substr(name, ETC::str_len(name) - 1, 1);
    myNovel.logs.push(u"choice : " + b->text());
    const int32_t n = status.get(u"count" + i);
    startNovel(i + u"_" + decimal(n));
    status.plus(u"count" + i, 1);
}

void Main::tagNovel(const String& tag, const String& argument) {
    if (tag == eventscript::kImg) {
        drawImage(image, argument);
    } else if (tag == eventscript::kImg2) {
        drawImage(image2, argument);
    } else if (tag == eventscript::kImgBack) {
        drawImage(stage_back, argument, true);
    } else if (tag == eventscript::kEnding) {
        // Each ">ending" appends the whole ending again, up to what an event may hold; past
        // it, one line says so and the further ones are not even read.
        const String ending = u"event/end";
        if (endingLeftOut_ || myNovel.add_nextFile(getFileStr(ending))) return;
        endingLeftOut_ = true;
        const String line = plat::nameForMessage(eventFile_) + u": \">ending\" left out: with " +
                            plat::nameForMessage(u"data/" + ending + u".dat") +
                            u" once more the event would hold more than " +
                            decimal(static_cast<int32_t>(velmo::game::NovelBorn::maxEventUnits)) +
                            u" characters\n";
        std::cerr << plat::toUtf8(line);
    } else if (tag == eventscript::kFin) {
        finFunc = [this] { start(); };
    }
}

std::optional<String> Main::getFileStr(const String& fileName) {
    return plat::Assets::getText(u"data/" + fileName + u".dat");
}

void Main::drawImage(const std::shared_ptr<plat::Bitmap>& layer,
                     const std::optional<String>& pictureName, bool fit) {
    const String name = pictureName.value_or(u"");
    auto* target = pixelsOf(layer);
    if (eventscript::clearsLayer(name)) {
        if (target) target->fillRect(target->rect(), kClear);
        return;
    }
    auto picture = plat::Assets::getBitmapData(u"data/img/" + eventscript::pictureFile(name), true);
    // A picture the library lacks (it has said so on standard error) leaves the layer as is.
    if (!target || !picture || picture->width() <= 0 || picture->height() <= 0) return;
    const double sx = static_cast<double>(target->width()) / picture->width();
    const double sy = fit ? static_cast<double>(target->height()) / picture->height() : sx;
    plat::Matrix matrix;
    matrix.scale(sx, sy);
    target->draw(*picture, matrix, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, true);
}

void Main::drawClear(const std::shared_ptr<plat::Bitmap>& layer,
                     const std::optional<plat::Rectangle>& area) {
    auto* target = pixelsOf(layer);
    if (!target) return;
    target->fillRect(area.value_or(target->rect()), kClear);
}

void Main::drawClearAll() {
    drawClear(stage_back);
    drawClear(image);
    drawClear(image2);
    drawClear(image_eventText);
}

// ==== 6. backlog window and settings panel ====

void Main::logShow(plat::MouseEvent&) { logShow(); }

void Main::logShow() {
    drawImage(log_image, String(u"back"), true);
    const auto page = myNovel.logs.show();
    const plat::Rectangle bounds{0, 0, static_cast<double>(use_stage.width), log_hp};
    const int32_t rows = myNovel.logs.log_max;
    auto canvas = log_image ? log_image->bitmapData() : nullptr;
    for (int32_t i = 0; i < rows && canvas; ++i) {
        if (i >= static_cast<int32_t>(page.str.size())) continue;
        const auto& entry = page.str[static_cast<size_t>(i)];
        if (!entry || entry->empty()) continue;
        plat::Matrix matrix;
        matrix.translate(0, i * log_hp);
        ETC::draw_forString(*canvas, *entry, use_log_font_size, 0xFF000000u, 10, 10, &matrix,
                            std::nullopt, bounds);
    }
    if (log_box) log_box->setVisible(true);
    logButtonSet(true);
}

void Main::logButtonClick(plat::MouseEvent& event) {
    auto* target = dynamic_cast<plat::Button*>(event.target());
    const String name = target ? target->name() : String();
    if (name == u"button_close") {
        if (log_box) log_box->setVisible(false);
        logButtonSet(false);
    } else if (name == u"button_next") {
        myNovel.logs.change(velmo::game::LOG_SHOW_FLAG::next);
        logShow();
    } else if (name == u"button_prev") {
        myNovel.logs.change(velmo::game::LOG_SHOW_FLAG::prev);
        logShow();
    } else if (name == u"button_start") {
        myNovel.logs.change(velmo::game::LOG_SHOW_FLAG::start);
        logShow();
    } else {
        logShow();
    }
}

void Main::logButtonSet(bool flag) {
    for (const String& id : log_button_ids) {
        auto b = childAs<plat::Button>(log_box, u"button_" + id);
        if (!b) continue;
        if (flag) {
            b->addEventListener(plat::MouseEvent::CLICK, this, &Main::logButtonClick);
        } else {
            b->removeEventListener(plat::MouseEvent::CLICK, this, &Main::logButtonClick);
        }
    }
}

void Main::logHide() {
    if (log_box) log_box->setVisible(false);
    logButtonSet(false);
}

void Main::settingShow(plat::MouseEvent&) {
    if (setting_detail) setting_detail->setVisible(true);
    if (button_log) button_log->addEventListener(plat::MouseEvent::CLICK, this, &Main::logShow);
}

void Main::settingHide(plat::MouseEvent&) {
    if (setting_detail) setting_detail->setVisible(false);
    if (button_log) button_log->removeEventListener(plat::MouseEvent::CLICK, this, &Main::logShow);
}

void Main::changeTextSpeed(plat::Event& event) {
    auto* slider = dynamic_cast<plat::ScrollBar*>(event.target());
    if (!slider) return;
    myNovel.setTextSpeed(plat::toInt32(slider->value()));
}

// ==== 7. orientation and scale ====

void Main::windowSize(int32_t& width, int32_t& height) const {
    width = 0;
    height = 0;
    const plat::Stage* s = stage();
    if (!s) return;
    if (const plat::Window* w = s->window()) {
        width = w->width();
        height = w->height();
    } else {
        width = s->stageWidth();
        height = s->stageHeight();
    }
}

void Main::resize(plat::Event&) { resize(); }

void Main::resize() {
    int32_t W = 0;
    int32_t H = 0;
    windowSize(W, H);
    // However small the window, the scale follows it; the positioning pass keeps every
    // picture at least one pixel, so the layout recovers when the window grows again.
    const bool tate = W < H;
    const Size& size = tate ? base_stage_tate : base_stage_yoko;
    use_stage.width = size.width;
    use_stage.height = size.height;
    const double windowScale =
        tate ? static_cast<double>(W) / use_stage.width : static_cast<double>(H) / use_stage.height;
    const String word = tate ? u"tate" : u"yoko";
    // A window too large for what a layout may take is drawn at a scale it holds, enlarged.
    screen_scale = drawingScale(u"stage_" + word, windowScale);
    const double zoom = screen_scale > 0 ? windowScale / screen_scale : 1.0;
    stageSp->setScaleX(zoom);
    stageSp->setScaleY(zoom);
    resize_game(word);
    stageSp->setX((W - use_stage.width * windowScale) * 0.5);
    stageSp->setY((H - use_stage.height * windowScale) * 0.5);
}

double Main::drawingScale(const String& layoutName, double windowScale) const {
    auto pixels = [&](double scale) {
        return TEMPLATE::posStagePixels(stageSp.get(), layoutName, String(), use_stage.width,
                                        use_stage.height, scale);
    };
    constexpr int64_t budget = TEMPLATE::maxLayoutPixels;
    int64_t need = 0;
    try {
        need = pixels(windowScale);
    } catch (const plat::Error&) {
        // The pass itself raises it, after what it places before the fault.
        return windowScale;
    }
    // The pixels grow with the square of the scale, less the sizes that do not follow it:
    // each try lands near the budget from above or below it. A layout that cannot fit at any
    // scale ends at a small one, where the pass refuses it.
    double scale = windowScale;
    for (int tries = 0; tries < 8 && need > budget; ++tries) {
        scale *= std::sqrt(static_cast<double>(budget) / need) * 0.999;
        need = pixels(scale);
    }
    return scale;
}

void Main::resize_game(const String& word) {
    const bool yoko = word == u"yoko";
    const Position max = yoko ? base_max_yoko : base_max_tate;
    const Size size = yoko ? base_stage_yoko : base_stage_tate;
    use_max = Position{max.x, max.y};
    use_stage = Size{size.width, size.height};
    use_log_max = yoko ? base_log_max_yoko : base_log_max_tate;
    const int32_t logFont = yoko ? base_log_font_size_yoko : base_log_font_size_tate;
    use_log_font_size = plat::toInt32(std::floor(logFont * screen_scale));

    TEMPLATE::posStage(stageSp.get(), u"stage_" + word, String(), use_stage.width, use_stage.height,
                       0.0, 0.0, screen_scale);

    auto scaled = [this](int32_t base) { return plat::toInt32(std::floor(base * screen_scale)); };
    use_font.size = scaled(base_font.size);
    use_font.line_space = scaled(base_font.line_space);
    use_font.space = scaled(base_font.space);
    use_font.wp = scaled(base_font.wp);

    myNovel.logs.set(use_log_max);
    log_hp = static_cast<double>(use_stage.height - 50) / myNovel.logs.log_max;
    myNovel.reSize_set(use_max.x, use_max.y);
    myKazari.reSize_set(use_stage.width, use_stage.height);
    myKazari.start_width = use_stage.width;
}
