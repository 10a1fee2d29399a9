#include "platform/display/Bitmap.h"

#include "platform/display/BitmapData.h"
#include "platform/display/DrawList.h"

namespace plat {

Bitmap::Bitmap(std::shared_ptr<BitmapData> data, PixelSnapping snapping, bool smoothing)
    : data_(std::move(data)), snapping_(snapping), smoothing_(smoothing) {}
Bitmap::~Bitmap() = default;
void Bitmap::setBitmapData(std::shared_ptr<BitmapData> d) { data_ = std::move(d); }
void Bitmap::setSmoothing(bool v) { smoothing_ = v; }
void Bitmap::setPixelSnapping(PixelSnapping v) { snapping_ = v; }
Rectangle Bitmap::contentBounds() const { return {}; }
void Bitmap::emitContent(DrawList&, const Matrix&, const ColorTransform&) const {}

}  // namespace plat
