/*
 * Shows a BitmapData as one display-list command. Each setter calls markChanged only when the
 * value really differs. emitContent adds nothing for a missing or empty picture. Otherwise it adds
 * one drawBitmap with the target matrix, and rounds that matrix's translation to whole pixels when
 * snapping applies.
 */
#include "platform/display/Bitmap.h"

#include <cmath>

#include "platform/display/BitmapData.h"
#include "platform/display/DrawList.h"

namespace plat {

namespace {

bool isWhole(double v) { return v == std::floor(v); }

}  // namespace

Bitmap::Bitmap(std::shared_ptr<BitmapData> data, PixelSnapping snapping, bool smoothing)
    : data_(std::move(data)), snapping_(snapping), smoothing_(smoothing) {}

Bitmap::~Bitmap() = default;

void Bitmap::setBitmapData(std::shared_ptr<BitmapData> data) {
    if (data == data_) return;
    data_ = std::move(data);
    markChanged();
}

void Bitmap::setSmoothing(bool v) {
    if (v == smoothing_) return;
    smoothing_ = v;
    markChanged();
}

void Bitmap::setPixelSnapping(PixelSnapping v) {
    if (v == snapping_) return;
    snapping_ = v;
    markChanged();
}

Rectangle Bitmap::contentBounds() const { return data_ ? data_->rect() : Rectangle{}; }

void Bitmap::emitContent(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const {
    if (!data_ || data_->width() == 0 || data_->height() == 0) return;
    Matrix m = toTarget;
    bool snap = snapping_ == PixelSnapping::ALWAYS;
    // AUTO snaps only an unrotated, unflipped whole-number scale. With a = 2, d = 1 and tx = 10.4,
    // the bitmap draws at tx = 10; with a = 1.5, nothing is rounded.
    if (snapping_ == PixelSnapping::AUTO)
        snap = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && isWhole(m.a) && isWhole(m.d);
    if (snap && m.isFinite()) {
        m.tx = std::round(m.tx);
        m.ty = std::round(m.ty);
    }
    out.drawBitmap(*data_, m, ct, smoothing_);
}

}  // namespace plat
