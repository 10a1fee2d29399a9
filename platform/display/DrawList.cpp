#include "platform/display/DrawList.h"

#include "platform/display/BitmapData.h"

namespace plat {

void DrawList::drawBitmap(const BitmapData&, const Matrix&, const ColorTransform&, bool,
                          const std::optional<Rectangle>&) {}
void DrawList::fillRect(const Rectangle&, uint32_t, const Matrix&, const ColorTransform&) {}
double DrawList::scaleOf(const Matrix&) { return 1; }

}  // namespace plat
