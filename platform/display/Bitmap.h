#pragma once
#include <memory>

#include "platform/display/BlendMode.h"
#include "platform/display/DisplayObject.h"

namespace plat {

class BitmapData;

// Shows a BitmapData (possibly shared with other Bitmaps) at its position and scale. Not
// interactive: pointer events over it go to its container.
class Bitmap : public DisplayObject {
  public:
    explicit Bitmap(std::shared_ptr<BitmapData> data = nullptr,
                    PixelSnapping snapping = PixelSnapping::AUTO, bool smoothing = false);
    ~Bitmap() override;

    std::shared_ptr<BitmapData> bitmapData() const { return data_; }
    void setBitmapData(std::shared_ptr<BitmapData> data);
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool v);
    PixelSnapping pixelSnapping() const { return snapping_; }
    void setPixelSnapping(PixelSnapping v);

    Rectangle contentBounds() const override;
    void emitContent(DrawList& out, const Matrix& toTarget,
                     const ColorTransform& ct) const override;
    bool isInteractive() const override { return false; }

  private:
    std::shared_ptr<BitmapData> data_;
    PixelSnapping snapping_;
    bool smoothing_;
};

}  // namespace plat
