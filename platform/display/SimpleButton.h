#pragma once
#include <memory>

#include "platform/display/DisplayObject.h"

namespace plat {

// A button made of four display objects: the up, over and down states it shows as the
// pointer moves over it and presses it, and the hit-test state, whose shape decides where the
// button is hit (never drawn). It is the target of pointer events over it; its states never
// are. A disabled button shows its up state.
class SimpleButton : public DisplayObject {
  public:
    SimpleButton(std::shared_ptr<DisplayObject> upState = nullptr,
                 std::shared_ptr<DisplayObject> overState = nullptr,
                 std::shared_ptr<DisplayObject> downState = nullptr,
                 std::shared_ptr<DisplayObject> hitTestState = nullptr);
    ~SimpleButton() override;

    std::shared_ptr<DisplayObject> upState() const { return up_; }
    void setUpState(std::shared_ptr<DisplayObject> s);
    std::shared_ptr<DisplayObject> overState() const { return over_; }
    void setOverState(std::shared_ptr<DisplayObject> s);
    std::shared_ptr<DisplayObject> downState() const { return down_; }
    void setDownState(std::shared_ptr<DisplayObject> s);
    std::shared_ptr<DisplayObject> hitTestState() const { return hit_; }
    void setHitTestState(std::shared_ptr<DisplayObject> s);

    bool enabled = true;
    bool useHandCursor = true;

    // The state on show now.
    std::shared_ptr<DisplayObject> currentState() const;
    int renderChildCount() const override { return currentState() ? 1 : 0; }
    DisplayObject* renderChildAt(int index) const override;
    // Whether the point (stage coordinates) falls on the hit-test state.
    bool hitsButton(double stageX, double stageY) const;

  private:
    friend class Stage;
    enum class Phase { UP, OVER, DOWN };
    // The stage tells the button where the pointer is.
    void setPointer(bool over, bool pressedHere);
    void replaceState(std::shared_ptr<DisplayObject>& slot, std::shared_ptr<DisplayObject> s);

    std::shared_ptr<DisplayObject> up_, over_, down_, hit_;
    Phase phase_ = Phase::UP;
};

}  // namespace plat
