/*
 * Draws a control face as a rounded box with a vertical gradient and a border through cairo into a
 * cached bitmap. emitContent picks the rasterising scale, bounds the bitmap's pixel count, and
 * repaints only when the look, size or scale changed. The setters mark the cache dirty and
 * invalidate the content, so the next emitContent repaints. The bitmap is then drawn with a matrix
 * that maps its pixels back to skin units and on to the target.
 */
#include "platform/ui/Skin.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/display/BitmapData.h"
#include "platform/display/DrawList.h"

namespace plat {

namespace {

// Gradient ends, border colour as 0xRRGGBB, and corner radius in skin units.
struct Palette {
    uint32_t top, bottom, border;
    double radius;
};

Palette paletteOf(Skin::Look look) {
    switch (look) {
        case Skin::Look::BUTTON_UP:
            return {0xFDFDFD, 0xE2E2E2, 0x9A9A9A, 4};
        case Skin::Look::BUTTON_HOVER:
            return {0xF4F7FB, 0xD3DAE3, 0x6F7A87, 4};
        case Skin::Look::BUTTON_DOWN:
            return {0xC9CDD2, 0xDDE0E4, 0x5C6470, 4};
        case Skin::Look::BUTTON_DISABLED:
            return {0xF3F3F3, 0xECECEC, 0xC4C4C4, 4};
        case Skin::Look::TRACK:
            return {0xDADADA, 0xEEEEEE, 0xA8A8A8, 3};
        case Skin::Look::THUMB:
            return {0xFAFAFA, 0xD8D8D8, 0x858585, 3};
        case Skin::Look::THUMB_DOWN:
            return {0xD2D6DB, 0xE4E6E9, 0x5C6470, 3};
    }
    return {0xFFFFFF, 0xFFFFFF, 0x000000, 0};
}

// Splits 0xRRGGBB into cairo's 0..1 channels.
void setRgb(cairo_pattern_t* p, double offset, uint32_t rgb) {
    cairo_pattern_add_color_stop_rgb(p, offset, ((rgb >> 16) & 0xFF) / 255.0,
                                     ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is capped at half the shorter side so the corner arcs never overlap, e.g. 20 x 6
    // with radius 4 uses 3.
    r = std::max(0.0, std::min(r, std::min(w, h) / 2));
    cairo_new_sub_path(cr);
    constexpr double pi = std::numbers::pi;
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// The box in pixels, at the bitmap's own size.
void paint(BitmapData& bd, const Palette& pal, double scale) {
    auto* surface = static_cast<cairo_surface_t*>(bd.nativeSurface());
    if (!surface) return;
    // Flushes before cairo writes, and again after, so other access sees the new pixels.
    cairo_surface_flush(surface);
    cairo_t* cr = cairo_create(surface);
    // The bitmap is reused across repaints, so it is cleared to transparent first.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const double w = bd.width(), h = bd.height();
    // The border is a whole number of pixels, at least 1. The half-line inset keeps the stroke,
    // centred on the path, inside the bitmap.
    const double line = std::max(1.0, std::round(scale));
    const double inset = line / 2;
    roundedRect(cr, inset, inset, w - line, h - line, pal.radius * scale);
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 0, h);
    setRgb(grad, 0, pal.top);
    setRgb(grad, 1, pal.bottom);
    cairo_set_source(cr, grad);
    // The path is kept so the same outline is stroked after the fill.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(grad);
    cairo_set_source_rgb(cr, ((pal.border >> 16) & 0xFF) / 255.0,
                         ((pal.border >> 8) & 0xFF) / 255.0, (pal.border & 0xFF) / 255.0);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    bd.markDirty(bd.rect());
}

constexpr double kMaxPixels = 4096.0 * 1024;  // as a text field's bitmap

}  // namespace

Skin::Skin(Look look, double width, double height) : look_(look), width_(width), height_(height) {}

Skin::~Skin() = default;

void Skin::setLook(Look look) {
    if (look == look_) return;
    look_ = look;
    dirty_ = true;
    invalidateContent();
}

void Skin::setWidth(double w) {
    if (std::isnan(w)) return;
    w = std::max(0.0, w);
    if (w == width_) return;
    width_ = w;
    dirty_ = true;
    invalidateContent();
}

void Skin::setHeight(double h) {
    if (std::isnan(h)) return;
    h = std::max(0.0, h);
    if (h == height_) return;
    height_ = h;
    dirty_ = true;
    invalidateContent();
}

Rectangle Skin::contentBounds() const { return {0, 0, width_, height_}; }

void Skin::emitContent(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const {
    // Zero, negative, NaN and infinite sizes draw nothing.
    if (!(width_ > 0) || !(height_ > 0) || !std::isfinite(width_) || !std::isfinite(height_)) {
        return;
    }
    double s = DrawList::scaleOf(toTarget);
    // Caps the scale so the bitmap stays within kMaxPixels and 8192 per side. E.g. 100 x 16 at
    // scale 2 stays 200 x 32, since the cap is about 51.
    s = std::min({s, std::sqrt(kMaxPixels / (width_ * height_)), 8192 / std::max(width_, height_)});
    if (s < 1.0 / 65536) return;  // nothing to see at that size
    // At least one pixel each way, however thin the skin.
    const int w = std::max(1, static_cast<int>(std::lround(width_ * s)));
    const int h = std::max(1, static_cast<int>(std::lround(height_ * s)));
    if (dirty_ || !cache_ || s != cacheScale_ || cache_->width() != w || cache_->height() != h) {
        // A new bitmap is made only when the pixel size changes. A scale change at the same size
        // repaints into the old one.
        if (!cache_ || cache_->width() != w || cache_->height() != h) {
            cache_ = std::make_shared<BitmapData>(w, h, true, 0);
        }
        paint(*cache_, paletteOf(look_), s);
        cacheScale_ = s;
        dirty_ = false;
        ++renderCount_;
    }
    // Maps bitmap pixels to skin units, e.g. 100 units at 200 pixels gives 0.5, which with a
    // target scale of 2 gives 1.
    Matrix m(width_ / w, 0, 0, height_ / h, 0, 0);
    m.concat(toTarget);
    // Aligned means a one-to-one, unrotated copy. The last argument is true for any other mapping.
    const bool aligned = std::abs(std::abs(m.a) - 1) < 1e-9 && std::abs(std::abs(m.d) - 1) < 1e-9 &&
                         m.b == 0 && m.c == 0;
    out.drawBitmap(*cache_, m, ct, !aligned);
}

}  // namespace plat
