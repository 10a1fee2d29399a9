/*
 * Keeps a value and its range, lays out a track skin and a thumb skin from them, and turns pointer
 * presses and drags into value changes. Every setter that moves the geometry ends in layout(),
 * which sizes the track and places the thumb through thumbRect(). The pointer path runs onDown,
 * startDrag, onStageMove, moveTo, changeTo and layout, and a stage mouse-up ends it in stopDrag.
 * While dragging, the bar keeps two stage listeners under fixed tokens and remembers that stage,
 * so stopDrag or the destructor removes exactly those.
 */
#include "platform/ui/ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Stage.h"
#include "platform/events/MouseEvent.h"
#include "platform/ui/Skin.h"

namespace plat {

namespace {

// Smallest thumb length in bar units, whatever the page or track.
constexpr double kMinThumb = 12;

}  // namespace

ScrollBar::ScrollBar(bool vertical, double value, double minimum, double maximum)
    : vertical_(vertical),
      value_(value),
      minimum_(minimum),
      maximum_(maximum),
      width_(vertical ? 16 : 100),
      height_(vertical ? 100 : 16),
      track_(std::make_shared<Skin>(Skin::Look::TRACK)),
      thumb_(std::make_shared<Skin>(Skin::Look::THUMB)),
      moveToken_(ListenerId::newToken()),
      upToken_(ListenerId::newToken()) {
    // The track is added first so the thumb is drawn above it.
    addChild(track_);
    addChild(thumb_);
    setMouseChildren(false);
    // The tokens are made once, so the ids that add the stage listeners in startDrag are the same
    // ones that remove them in stopDrag.
    addEventListener(MouseEvent::MOUSE_DOWN, this, &ScrollBar::onDown);
    layout();
}

ScrollBar::~ScrollBar() {
    dragging_ = false;  // no relayout while going away
    // stopDrag still removes any stage listeners, so none is left pointing at this bar.
    stopDrag();
}

// ----- value -----

double ScrollBar::clampSnap(double v) const {
    // A bound that is NaN bounds nothing.
    const double lo = std::isnan(minimum_) ? -INFINITY : minimum_;
    // Snapping counts from the minimum before clamping, e.g. minimum 0, snap 1, v 2.4 gives 2. A
    // maximum off the grid is still reached through the clamp.
    if (snapInterval_ > 0 && std::isfinite(lo))
        v = lo + std::round((v - lo) / snapInterval_) * snapInterval_;
    // A maximum below the minimum collapses the range onto the minimum.
    const double hi = std::isnan(maximum_) ? INFINITY : std::max(lo, maximum_);
    return std::clamp(v, lo, hi);
}

void ScrollBar::changeTo(double v) {
    if (std::isnan(v)) return;
    // An equal value still re-lays out, so a drag whose clamped value does not change puts the
    // thumb back at the value's place. No "change" is dispatched.
    if (v == value_) {
        layout();
        return;
    }
    value_ = v;
    layout();
    Event change(Event::CHANGE);
    dispatchEvent(change);
}

void ScrollBar::moveTo(double v) {
    if (std::isnan(v)) return;
    changeTo(clampSnap(v));
}

void ScrollBar::setValue(double v) { changeTo(v); }

void ScrollBar::setMinimum(double v) {
    // Unlike the constructor, NaN bounds are refused here. The value is not re-clamped to the new
    // range.
    if (std::isnan(v) || v == minimum_) return;
    minimum_ = v;
    layout();
}

void ScrollBar::setMaximum(double v) {
    if (std::isnan(v) || v == maximum_) return;
    maximum_ = v;
    layout();
}

void ScrollBar::setStep(double v) {
    if (std::isfinite(v) && v >= 0) step_ = v;
}

// Only pointer moves are snapped, so no relayout is needed.
void ScrollBar::setSnapInterval(double v) {
    if (!std::isfinite(v) || v < 0) return;
    snapInterval_ = v;
}

void ScrollBar::setPage(double v) {
    if (!std::isfinite(v) || v < 0 || v == page_) return;
    page_ = v;
    layout();
}

// ----- geometry -----

void ScrollBar::setWidth(double w) {
    if (std::isnan(w)) return;
    // Negative sizes become 0.
    w = std::max(0.0, w);
    if (w == width_) return;
    width_ = w;
    layout();
}

void ScrollBar::setHeight(double h) {
    if (std::isnan(h)) return;
    h = std::max(0.0, h);
    if (h == height_) return;
    height_ = h;
    layout();
}

double ScrollBar::trackLength() const { return vertical_ ? height_ : width_; }

double ScrollBar::thumbLength() const {
    const double track = trackLength(), thickness = vertical_ ? width_ : height_;
    const double range = std::max(0.0, maximum_ - minimum_);
    double len = std::max(thickness * 1.5, kMinThumb);
    // With a page, the thumb shows page/(range+page) of the track. E.g. track 100, range 100, page
    // 10 gives 9.09, raised to 12. Without a page it is 1.5 times the bar's thickness, e.g. 24 for
    // 16.
    if (page_ > 0 && range + page_ > 0) len = std::max(kMinThumb, track * page_ / (range + page_));
    return std::min(len, track);
}

Rectangle ScrollBar::thumbRect() const {
    const double len = thumbLength(), room = trackLength() - len;
    const double range = maximum_ - minimum_;
    const double t = range > 0 ? (value_ - minimum_) / range : 0;
    // The position is clamped, so an out-of-range value keeps the thumb at the nearer end. E.g.
    // track 100, thumb 24, value 0.5 of 0..1 gives start round(76 * 0.5) = 38.
    const double start = std::round(room * std::clamp(t, 0.0, 1.0));
    return vertical_ ? Rectangle{0, start, width_, len} : Rectangle{start, 0, len, height_};
}

double ScrollBar::valueAt(double thumbStart) const {
    const double room = trackLength() - thumbLength();
    // No room (or NaN) means every thumb position maps to the minimum. The result is unclamped;
    // moveTo clamps it.
    if (!(room > 0)) return minimum_;
    return minimum_ + thumbStart / room * (maximum_ - minimum_);
}

double ScrollBar::along(const Point& local) const { return vertical_ ? local.y : local.x; }

void ScrollBar::layout() {
    track_->setWidth(width_);
    track_->setHeight(height_);
    const Rectangle r = thumbRect();
    thumb_->setX(r.x);
    thumb_->setY(r.y);
    thumb_->setWidth(r.width);
    thumb_->setHeight(r.height);
    thumb_->setLook(dragging_ ? Skin::Look::THUMB_DOWN : Skin::Look::THUMB);
}

// ----- pointer -----

void ScrollBar::onDown(Event& e) {
    auto& me = static_cast<MouseEvent&>(e);
    const Point local = globalToLocal({me.stageX, me.stageY});
    const Rectangle thumb = thumbRect();
    const double at = along(local);
    const double thumbStart = vertical_ ? thumb.y : thumb.x;
    const double len = vertical_ ? thumb.height : thumb.width;
    // The end of the thumb is excluded, so a press exactly there counts as the track.
    if (at >= thumbStart && at < thumbStart + len) {
        startDrag(at - thumbStart);
    } else if (page_ > 0) {
        // E.g. value 0.5, page 0.2, a press before the thumb moves to 0.3, clamped and snapped.
        moveTo(value_ + (at < thumbStart ? -page_ : page_));
    } else {
        // Centres the thumb on the pointer, then drags with the grab at its middle.
        moveTo(valueAt(at - len / 2));
        startDrag(len / 2);
    }
}

void ScrollBar::startDrag(double grab) {
    grab_ = grab;
    if (!dragging_) {
        dragging_ = true;
        Stage* st = stage();
        if (st) {
            std::weak_ptr<DisplayObject> self = weak_from_this();
            // Listening on the stage keeps the drag going while the pointer is outside the bar.
            // The weak pointer keeps a destroyed bar from being called.
            st->addEventListener(MouseEvent::MOUSE_MOVE, ListenerId::fromToken(moveToken_),
                                 [self](Event& ev) {
                                     if (auto me = self.lock())
                                         static_cast<ScrollBar&>(*me).onStageMove(ev);
                                 });
            st->addEventListener(MouseEvent::MOUSE_UP, ListenerId::fromToken(upToken_),
                                 [self](Event& ev) {
                                     if (auto me = self.lock())
                                         static_cast<ScrollBar&>(*me).onStageUp(ev);
                                 });
            dragStage_ = st;
            dragStageWeak_ = st->weak_from_this();
        }
    }
    layout();
}

void ScrollBar::onStageMove(Event& e) {
    if (!dragging_) return;
    auto& me = static_cast<MouseEvent&>(e);
    const Point local = globalToLocal({me.stageX, me.stageY});
    // Subtracting the grab keeps the pointer at the same offset into the thumb. E.g. grab 10,
    // pointer at 48 gives thumb start 38.
    moveTo(valueAt(along(local) - grab_));
}

void ScrollBar::onStageUp(Event&) { stopDrag(); }

void ScrollBar::stopDrag() {
    if (dragStage_) {
        // A stage owned by a shared pointer may be gone already (see Button).
        const std::weak_ptr<DisplayObject> none;
        // Comparing owners with an empty weak pointer tells whether the stage was ever owned by a
        // shared pointer. Only a shared stage that has since expired is skipped, since its
        // listeners cannot be reached.
        const bool everShared =
            dragStageWeak_.owner_before(none) || none.owner_before(dragStageWeak_);
        if (!(everShared && dragStageWeak_.expired())) {
            dragStage_->removeEventListener(MouseEvent::MOUSE_MOVE,
                                            ListenerId::fromToken(moveToken_));
            dragStage_->removeEventListener(MouseEvent::MOUSE_UP, ListenerId::fromToken(upToken_));
        }
        dragStage_ = nullptr;
        dragStageWeak_.reset();
    }
    if (dragging_) {
        dragging_ = false;
        layout();
    }
}

}  // namespace plat
