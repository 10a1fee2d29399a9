/*
 * drawBitmap and fillRect fill in a DrawCommand, and push drops the ones that cannot show, applies
 * the list's clip and records the command's covered target pixels. scaleOf gives the pixel density
 * a content cache should be rendered at.
 */
#include "platform/display/DrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/display/BitmapData.h"

namespace plat {

namespace {

// Whether anything drawn under ct can show: a zero alpha multiplier with no positive alpha
// offset hides everything.
bool showsAnything(const ColorTransform& ct) {
    return ct.alphaMultiplier > 0 || ct.alphaOffset > 0;
}

}  // namespace

void DrawList::push(DrawCommand&& cmd, const Rectangle& localRect) {
    if (!cmd.matrix.isFinite() || !showsAnything(cmd.colorTransform) || localRect.isEmpty()) return;
    // A zero determinant collapses the area to a line or point, so nothing would be drawn.
    if (cmd.matrix.a * cmd.matrix.d - cmd.matrix.b * cmd.matrix.c == 0) return;
    // The list's clip narrows any clip the command already carries.
    if (clip_) cmd.clip = cmd.clip ? cmd.clip->intersection(*clip_) : *clip_;
    cmd.bounds = cmd.matrix.transformRect(localRect);
    if (cmd.clip) cmd.bounds = cmd.bounds.intersection(*cmd.clip);
    // Fully clipped commands are dropped, so every stored command covers some target pixels.
    if (cmd.bounds.isEmpty()) return;
    commands_.push_back(std::move(cmd));
}

void DrawList::drawBitmap(const BitmapData& bitmap, const Matrix& matrix, const ColorTransform& ct,
                          bool smoothing, const std::optional<Rectangle>& source) {
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::BITMAP;
    cmd.bitmap = &bitmap;
    // A requested source is cut to the bitmap, so it can never read outside it.
    cmd.source = source ? source->intersection(bitmap.rect()) : bitmap.rect();
    cmd.matrix = matrix;
    cmd.colorTransform = ct;
    cmd.smoothing = smoothing;
    cmd.bitmapId = bitmap.id();
    cmd.bitmapVersion = bitmap.version();
    Rectangle local = cmd.source;
    push(std::move(cmd), local);
}

void DrawList::fillRect(const Rectangle& rect, uint32_t argb, const Matrix& matrix,
                        const ColorTransform& ct) {
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::FILL;
    cmd.source = rect;
    cmd.color = argb;
    cmd.matrix = matrix;
    cmd.colorTransform = ct;
    push(std::move(cmd), rect);
}

double DrawList::scaleOf(const Matrix& m) {
    // Column lengths ignore rotation: scale 2 across and 3 down gives 3. Zero or non-finite
    // results fall back to 1.
    double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    double s = std::max(sx, sy);
    return std::isfinite(s) && s > 0 ? s : 1;
}

}  // namespace plat
