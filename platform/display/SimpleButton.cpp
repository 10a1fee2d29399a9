#include "platform/display/SimpleButton.h"

namespace plat {

SimpleButton::SimpleButton(std::shared_ptr<DisplayObject> u, std::shared_ptr<DisplayObject> o,
                           std::shared_ptr<DisplayObject> d, std::shared_ptr<DisplayObject> h)
    : up_(u), over_(o), down_(d), hit_(h) {}
SimpleButton::~SimpleButton() = default;
void SimpleButton::setUpState(std::shared_ptr<DisplayObject> s) { up_ = s; }
void SimpleButton::setOverState(std::shared_ptr<DisplayObject> s) { over_ = s; }
void SimpleButton::setDownState(std::shared_ptr<DisplayObject> s) { down_ = s; }
void SimpleButton::setHitTestState(std::shared_ptr<DisplayObject> s) { hit_ = s; }
std::shared_ptr<DisplayObject> SimpleButton::currentState() const { return up_; }
DisplayObject* SimpleButton::renderChildAt(int) const { return nullptr; }
bool SimpleButton::hitsButton(double, double) const { return false; }
void SimpleButton::setPointer(bool, bool) {}

}  // namespace plat
