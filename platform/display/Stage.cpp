#include "platform/display/Stage.h"

#include "platform/display/BitmapData.h"

namespace plat {

struct Stage::Backend {};

Stage::Stage(int w, int h, uint32_t c) : width_(w), height_(h), color_(c) {}
Stage::~Stage() = default;
void Stage::setSize(int w, int h) { width_ = w; height_ = h; }
void Stage::setColor(uint32_t c) { color_ = c; }
void Stage::pointerMove(double, double) {}
void Stage::pointerDown(double, double) {}
void Stage::pointerUp(double, double) {}
void Stage::pointerLeave() {}
DisplayObject* Stage::objectUnderPoint(double, double) { return this; }
bool Stage::hasDamage() const { return true; }
std::vector<Stage::IntRect> Stage::compose(PixelBuffer&) { return {}; }
std::shared_ptr<BitmapData> Stage::renderToBitmap() { return nullptr; }
DrawList Stage::buildDrawList() const { return {}; }

}  // namespace plat
