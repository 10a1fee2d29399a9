#pragma once
// A scroll bar: a track and a thumb whose place shows a value between minimum and maximum.
// The value and the range are kept as the constructor or code gives them, even a value
// outside the range or (from the constructor) a NaN bound; the thumb then stays at the
// nearer end. Only a move by the pointer is clamped to the range and snapped to snapInterval
// (multiples counted from minimum; a NaN bound bounds nothing). "change" is dispatched
// whenever the value changes, by code or by the pointer.
//
// Pointer: pressing the thumb and moving the pointer anywhere on the stage drags it until
// the release; pressing the track moves the value by one page towards the pointer, or, when
// page is 0, puts the thumb under the pointer and starts dragging it. The parts are not
// targets of their own: pointer events target the scroll bar.
#include <memory>

#include "platform/display/DisplayObjectContainer.h"

namespace plat {

class Skin;
class Event;
class Stage;

class ScrollBar : public DisplayObjectContainer {
  public:
    ~ScrollBar() override;

    double value() const { return value_; }
    void setValue(double v);
    double minimum() const { return minimum_; }
    void setMinimum(double v);
    double maximum() const { return maximum_; }
    void setMaximum(double v);
    // The amount one step (an arrow key, a wheel notch) moves the value.
    double step() const { return step_; }
    void setStep(double v);
    double snapInterval() const { return snapInterval_; }
    void setSnapInterval(double v);
    // The amount a press on the track moves the value; also sizes the thumb.
    double page() const { return page_; }
    void setPage(double v);

    double width() const override { return width_; }
    void setWidth(double w) override;
    double height() const override { return height_; }
    void setHeight(double h) override;

    bool vertical() const { return vertical_; }
    // The thumb's box in the bar's units, for tests and the pointer.
    Rectangle thumbRect() const;
    bool dragging() const { return dragging_; }

  protected:
    ScrollBar(bool vertical, double value, double minimum, double maximum);

  private:
    double clampSnap(double v) const;
    void changeTo(double v);
    void moveTo(double v);  // a move by the pointer
    void layout();
    double along(const Point& local) const;
    double trackLength() const;
    double thumbLength() const;
    double valueAt(double thumbStart) const;
    void onDown(Event&);
    void onStageMove(Event&);
    void onStageUp(Event&);
    void startDrag(double grab);
    void stopDrag();

    bool vertical_;
    double value_ = 0, minimum_ = 0, maximum_ = 1;
    double step_ = 0.01, snapInterval_ = 0, page_ = 0;
    double width_, height_;
    std::shared_ptr<Skin> track_, thumb_;
    bool dragging_ = false;
    double grab_ = 0;  // pointer offset into the thumb while dragging
    uint64_t moveToken_, upToken_;
    Stage* dragStage_ = nullptr;
    std::weak_ptr<DisplayObject> dragStageWeak_;
};

}  // namespace plat
