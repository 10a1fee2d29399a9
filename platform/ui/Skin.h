#pragma once
// The drawn face of a control part: a rounded box with a 1-pixel border and a vertical
// gradient, in one of a few looks. It keeps its own bitmap, rasterised at the scale it is
// drawn at, and redraws it only when its look, size or that scale changes.
#include <memory>

#include "platform/display/DisplayObject.h"

namespace plat {

class BitmapData;

class Skin : public DisplayObject {
  public:
    enum class Look {
        BUTTON_UP,
        BUTTON_HOVER,
        BUTTON_DOWN,
        BUTTON_DISABLED,
        TRACK,
        THUMB,
        THUMB_DOWN
    };

    explicit Skin(Look look = Look::BUTTON_UP, double width = 0, double height = 0);
    ~Skin() override;

    Look look() const { return look_; }
    void setLook(Look look);
    double width() const override { return width_; }
    void setWidth(double w) override;
    double height() const override { return height_; }
    void setHeight(double h) override;

    Rectangle contentBounds() const override;
    void emitContent(DrawList& out, const Matrix& toTarget,
                     const ColorTransform& ct) const override;

    int renderCount() const { return renderCount_; }

  private:
    Look look_;
    double width_, height_;
    mutable std::shared_ptr<BitmapData> cache_;
    mutable double cacheScale_ = 0;
    mutable bool dirty_ = true;
    mutable int renderCount_ = 0;
};

}  // namespace plat
