#include "platform/display/BitmapData.h"

#include "platform/core/Error.h"
#include "platform/display/DisplayObject.h"
#include "platform/display/DrawList.h"

namespace plat {

struct BitmapData::Impl {};

BitmapData::BitmapData(int w, int h, bool t, uint32_t)
    : width_(w), height_(h), transparent_(t), stride_(w * 4), id_(0) {}
BitmapData::~BitmapData() = default;
std::shared_ptr<BitmapData> BitmapData::fromBytes(const std::string&) { return nullptr; }
void BitmapData::fillRect(const Rectangle&, uint32_t) {}
void BitmapData::copyPixels(const BitmapData&, const Rectangle&, const Point&, const BitmapData*,
                            std::optional<Point>, bool) {}
void BitmapData::draw(const BitmapData&, const std::optional<Matrix>&,
                      const std::optional<ColorTransform>&, BlendMode,
                      const std::optional<Rectangle>&, bool) {}
void BitmapData::draw(const DisplayObject&, const std::optional<Matrix>&,
                      const std::optional<ColorTransform>&, BlendMode,
                      const std::optional<Rectangle>&, bool) {}
void BitmapData::drawList(const DrawList&, const std::optional<Rectangle>&) {}
std::shared_ptr<BitmapData> BitmapData::clone() const { return nullptr; }
uint32_t BitmapData::getPixel32(int, int) const { return 0; }
void BitmapData::setPixel32(int, int, uint32_t) {}
std::string BitmapData::encodePng() const { return {}; }
uint32_t* BitmapData::pixels() { return pixels_.get(); }
const uint32_t* BitmapData::pixels() const { return pixels_.get(); }
void BitmapData::markDirty(const Rectangle&) {}
bool BitmapData::damageSince(uint64_t, std::vector<Rectangle>&) const { return false; }
void* BitmapData::nativeSurface() const { return nullptr; }

}  // namespace plat
