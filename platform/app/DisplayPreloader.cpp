/*
 * Draws a loading bar as a sprite of two bitmaps, each one pixel wide: a light track and a darker
 * fill, both stretched sideways by their x scale. update() builds the bar on its first call, puts
 * it on the stage whenever it is off, and lays it out from the stored progress. start() marks the
 * preloader done, takes the bar off and calls the onComplete listeners. After that, update() and
 * start() do nothing.
 */
#include "platform/app/DisplayPreloader.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"

namespace plat {

namespace {
constexpr int kBarHeight = 6;
constexpr uint32_t kTrack = 0xFFD8D8D8;
constexpr uint32_t kFill = 0xFF505050;
}  // namespace

DisplayPreloader::DisplayPreloader(Stage* stage) : stage_(stage) {}

DisplayPreloader::~DisplayPreloader() {
    // The stage holds the bar through a shared pointer, so without this removal the bar would stay
    // on screen after the preloader is gone.
    if (bar_ && bar_->parent()) bar_->parent()->removeChild(bar_);
}

bool DisplayPreloader::showing() const { return bar_ && bar_->parent(); }

void DisplayPreloader::update(int loaded, int total) {
    if (done_ || !stage_) return;
    // A total of 0 or less reads as complete. Loaded 3 of 4 gives 0.75, and loaded above total is
    // clamped to 1.
    progress_ = total > 0 ? std::clamp(static_cast<double>(loaded) / total, 0.0, 1.0) : 1.0;
    if (!bar_) {
        bar_ = std::make_shared<Sprite>();
        track_ =
            std::make_shared<Bitmap>(std::make_shared<BitmapData>(1, kBarHeight, false, kTrack));
        fill_ = std::make_shared<Bitmap>(std::make_shared<BitmapData>(1, kBarHeight, false, kFill));
        bar_->addChild(track_);
        bar_->addChild(fill_);
        bar_->setMouseEnabled(false);
        bar_->setMouseChildren(false);
    }
    if (!bar_->parent()) stage_->addChild(bar_);  // on top of everything
    layout();
}

void DisplayPreloader::layout() {
    // Half the stage wide, centred.
    const double width = std::max(1, stage_->stageWidth() / 2);
    bar_->setX(std::floor((stage_->stageWidth() - width) / 2));
    bar_->setY(std::floor((stage_->stageHeight() - kBarHeight) / 2.0));
    track_->setScaleX(width);
    // With a stage 1200 wide, width is 600 and progress 0.75 stretches the fill to 450 pixels.
    fill_->setScaleX(std::max(0.0, std::floor(width * progress_)));
    fill_->setVisible(progress_ > 0);
}

void DisplayPreloader::start() {
    if (done_) return;
    done_ = true;
    if (bar_ && bar_->parent()) bar_->parent()->removeChild(bar_);
    // The listeners are copied first, so one that changes onComplete while running does not
    // disturb this loop.
    auto listeners = onComplete;
    for (auto& listener : listeners) listener();
}

}  // namespace plat
