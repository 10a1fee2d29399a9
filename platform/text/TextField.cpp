/*
 * Implements a text field that keeps its text, a base format and an optional style sheet, and
 * draws them through a cached layout and bitmap. Setters mark either the layout or only the bitmap
 * dirty, and invalidate the content. ensureLayout() lazily rebuilds the effective format, face and
 * TextLayout when the layout is dirty or the sheet has changed, and applyAutoSize() resizes the
 * box from that layout. emitContent() rasterises text, background and border into a size-capped
 * bitmap at the target's scale, and reuses it until something changes.
 */
#include "platform/text/TextField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/BitmapData.h"
#include "platform/display/DrawList.h"
#include "platform/text/Font.h"
#include "platform/text/FontFace.h"
#include "platform/text/StyleSheet.h"
#include "platform/text/TextLayout.h"

namespace plat {

namespace {

// The largest bitmap a field keeps (16 MB); a field drawn bigger is rasterised at a lower
// scale and stretched, rather than failing or eating memory.
constexpr double kMaxBitmapPixels = 4096.0 * 1024;
// Either cap can lower the scale. A 200×100 field asked for scale 2 stays at 2, since sqrt(4194304
// / 20000) ≈ 14.5 and 8192 / 200 ≈ 41.
constexpr double kMaxBitmapSide = 8192;
// Below this a bitmap pixel would stand for more than 65536 units: nothing legible is left.
constexpr double kMinScale = 1.0 / 65536;

// Compares the absolute value, so a mirrored axis also counts as unscaled.
bool nearlyOne(double v) { return std::abs(std::abs(v) - 1) < 1e-9; }

// Fills a rectangle, clipped to the bitmap, with one premultiplied pixel. std::max keeps the end
// from falling before the start when the clipped rectangle is empty.
void fillPixels(BitmapData& bd, int x0, int y0, int x1, int y1, uint32_t premultiplied) {
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(bd.width(), x1), y1 = std::min(bd.height(), y1);
    auto* base = reinterpret_cast<unsigned char*>(bd.pixels());
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + static_cast<ptrdiff_t>(y) * bd.stride());
        std::fill(row + x0, row + std::max(x0, x1), premultiplied);
    }
}

}  // namespace

struct TextField::Cache {
    bool layoutDirty = true;
    bool bitmapDirty = true;
    // The sheet pointer and its version together identify what the layout was built from, so both
    // a swapped sheet and a sheet edited in place are noticed.
    const StyleSheet* sheet = nullptr;
    uint64_t sheetVersion = 0;
    TextFormat effective;
    std::shared_ptr<FontFace> face;
    TextLayout layout;
    std::shared_ptr<BitmapData> bitmap;
    // The scale the bitmap was last drawn at; 0 until the first draw.
    double scale = 0;
};

TextField::TextField() : format_(TextFormat::fieldDefaults()), cache_(std::make_unique<Cache>()) {}

TextField::~TextField() = default;

// ----- properties -----

void TextField::setText(const String& text) {
    if (text == text_) return;
    text_ = text;
    changedLayout();
}

TextFormat TextField::defaultTextFormat() const { return format_; }

void TextField::setDefaultTextFormat(const TextFormat& format) { setTextFormat(format); }

// The range is ignored, and the result is the effective format with the sheet applied, which needs
// a current layout.
TextFormat TextField::getTextFormat(int, int) const {
    ensureLayout();
    return cache_->effective;
}

// Merges into the current format, so fields left unset in format keep their values; a result equal
// to the current format triggers nothing.
void TextField::setTextFormat(const TextFormat& format, int, int) {
    TextFormat merged = format_;
    merged.merge(format);
    if (merged == format_) return;
    format_ = std::move(merged);
    changedLayout();
}

void TextField::setAutoSize(TextFieldAutoSize mode) {
    if (mode == autoSize_) return;
    autoSize_ = mode;
    applyAutoSize();
}

void TextField::setWordWrap(bool on) {
    if (on == wordWrap_) return;
    wordWrap_ = on;
    changedLayout();
}

void TextField::setBorder(bool on) {
    if (on == border_) return;
    border_ = on;
    changedLook();
}

void TextField::setBorderColor(uint32_t rgb) {
    // Masked to 24 bits, so alpha bits in the argument are dropped. The bitmap is redrawn only
    // when the border is shown.
    rgb &= 0xFFFFFF;
    if (rgb == borderColor_) return;
    borderColor_ = rgb;
    if (border_) changedLook();
}

void TextField::setBackground(bool on) {
    if (on == background_) return;
    background_ = on;
    changedLook();
}

void TextField::setBackgroundColor(uint32_t rgb) {
    rgb &= 0xFFFFFF;
    if (rgb == backgroundColor_) return;
    backgroundColor_ = rgb;
    if (background_) changedLook();
}

// Compared by pointer; a sheet edited in place is caught later, in ensureLayout, through its
// version.
void TextField::setStyleSheet(std::shared_ptr<StyleSheet> sheet) {
    if (sheet == styleSheet_) return;
    styleSheet_ = std::move(sheet);
    changedLayout();
}

double TextField::textWidth() const {
    ensureLayout();
    return cache_->layout.textWidth();
}

double TextField::textHeight() const {
    ensureLayout();
    return cache_->layout.textHeight();
}

int TextField::numLines() const {
    ensureLayout();
    return cache_->layout.numLines();
}

double TextField::width() const { return width_; }
double TextField::height() const { return height_; }

// NaN is ignored and negatives are clamped to 0. Width changes line breaks only when wrapping, so
// only then is the layout marked dirty.
void TextField::setWidth(double w) {
    if (std::isnan(w)) return;
    w = std::max(0.0, w);
    if (w == width_) return;
    width_ = w;
    if (wordWrap_) cache_->layoutDirty = true;
    changedLook();
}

void TextField::setHeight(double h) {
    if (std::isnan(h)) return;
    h = std::max(0.0, h);
    if (h == height_) return;
    height_ = h;
    changedLook();
}

bool TextField::trySetField(const String& name, const Dynamic& v) {
    // Colours go through asInt and are masked by their setters; scale and alpha pass 1 to asFloat
    // as its fallback.
    auto color = [&] { return static_cast<uint32_t>(v.asInt()); };
    if (name == u"text")
        setText(v.isString() ? v.asString() : v.toString());
    else if (name == u"x")
        setX(v.asFloat());
    else if (name == u"y")
        setY(v.asFloat());
    else if (name == u"width")
        setWidth(v.asFloat());
    else if (name == u"height")
        setHeight(v.asFloat());
    else if (name == u"scaleX")
        setScaleX(v.asFloat(1));
    else if (name == u"scaleY")
        setScaleY(v.asFloat(1));
    else if (name == u"alpha")
        setAlpha(v.asFloat(1));
    else if (name == u"name")
        setName(v.isString() ? v.asString() : v.toString());
    else if (name == u"visible")
        setVisible(v.asBool());
    else if (name == u"wordWrap")
        setWordWrap(v.asBool());
    else if (name == u"multiline")
        setMultiline(v.asBool());
    else if (name == u"selectable")
        setSelectable(v.asBool());
    else if (name == u"border")
        setBorder(v.asBool());
    else if (name == u"borderColor")
        setBorderColor(color());
    else if (name == u"background")
        setBackground(v.asBool());
    else if (name == u"backgroundColor")
        setBackgroundColor(color());
    else
        return false;
    // An unknown name returns false so the caller can handle it elsewhere.
    return true;
}

// ----- layout -----

void TextField::changedLayout() {
    // The layout is marked dirty first, so that applyAutoSize re-lays out before it measures.
    cache_->layoutDirty = true;
    changedLook();
    applyAutoSize();
}

void TextField::changedLook() {
    cache_->bitmapDirty = true;
    invalidateContent();
}

TextFormat TextField::effectiveFormat() const {
    TextFormat f = format_;
    if (styleSheet_) f.merge(styleSheet_->fieldFormat());
    return f;
}

// Const because it only fills the cache, which is reached through a pointer. The sheet is checked
// before the dirty flag so that an edited sheet forces a rebuild.
void TextField::ensureLayout() const {
    Cache& c = *cache_;
    const StyleSheet* sheet = styleSheet_.get();
    const uint64_t sheetVersion = sheet ? sheet->version() : 0;
    if (sheet != c.sheet || sheetVersion != c.sheetVersion) {
        c.sheet = sheet;
        c.sheetVersion = sheetVersion;
        c.layoutDirty = true;
    }
    if (!c.layoutDirty) return;
    c.layoutDirty = false;
    // New layout means the old pixels are stale.
    c.bitmapDirty = true;
    c.effective = effectiveFormat();
    const TextFormat& f = c.effective;
    // An unset font asks for the empty name, which Font::faceFor resolves through its fallbacks.
    // The face can still be null when no font loads, and drawing then skips the text.
    c.face = Font::faceFor(f.font.value_or(u""));
    TextLayout::Params p;
    p.size = f.size.value_or(12);
    p.letterSpacing = f.letterSpacing.value_or(0);
    p.leading = f.leading.value_or(0);
    p.leftMargin = f.leftMargin.value_or(0);
    p.rightMargin = f.rightMargin.value_or(0);
    p.indent = f.indent.value_or(0);
    p.align = f.align.value_or(TextFormatAlign::LEFT);
    p.wordWrap = wordWrap_;
    p.boxWidth = width_;
    c.layout.run(c.face.get(), text_, p);
}

void TextField::applyAutoSize() {
    // NONE keeps the box exactly as set.
    if (autoSize_ == TextFieldAutoSize::NONE) return;
    ensureLayout();
    const double gutters = 2 * TextLayout::kGutter;
    const double h = cache_->layout.textHeight() + gutters;
    // With wrapping, the width stays the caller's and only the height follows the text.
    const double w = wordWrap_ ? width_ : cache_->layout.textWidth() + gutters;
    if (w != width_) {
        // Example: width 100 growing to 140 gives grow = 40. RIGHT moves x left by 40 so the right
        // edge stays put; CENTER moves it by 20.
        const double grow = w - width_;
        if (autoSize_ == TextFieldAutoSize::RIGHT)
            setX(x() - grow);
        else if (autoSize_ == TextFieldAutoSize::CENTER)
            setX(x() - grow / 2);
        // Assigned directly rather than through setWidth, which would mark the layout dirty again
        // when wrapping.
        width_ = w;
        changedLook();
    }
    if (h != height_) {
        height_ = h;
        changedLook();
    }
}

// ----- drawing -----

Rectangle TextField::contentBounds() const { return {0, 0, width_, height_}; }

void TextField::emitContent(DrawList& out, const Matrix& toTarget, const ColorTransform& ct) const {
    double s = DrawList::scaleOf(toTarget);
    if (!std::isfinite(s) || s <= 0 || !(width_ > 0) || !(height_ > 0) ||
        !std::isfinite(width_ * height_)) {
        return;
    }
    // Capped by both the pixel budget and the longest side, whichever is smaller.
    s = std::min({s, std::sqrt(kMaxBitmapPixels / (width_ * height_)),
                  kMaxBitmapSide / std::max(width_, height_)});
    if (s < kMinScale) return;
    // The 1e-6 keeps rounding noise from adding a column: 200 units at scale 2 is 400 px, not 401.
    const int w = std::max(1, static_cast<int>(std::ceil(width_ * s - 1e-6)));
    const int h = std::max(1, static_cast<int>(std::ceil(height_ * s - 1e-6)));

    ensureLayout();
    Cache& c = *cache_;
    if (c.bitmapDirty || !c.bitmap || s != c.scale || c.bitmap->width() != w ||
        c.bitmap->height() != h) {
        // A bitmap of the same size is reused and cleared to transparent instead of being
        // reallocated.
        if (!c.bitmap || c.bitmap->width() != w || c.bitmap->height() != h) {
            c.bitmap = std::make_shared<BitmapData>(w, h, true, 0);
        } else {
            fillPixels(*c.bitmap, 0, 0, w, h, 0);
        }
        BitmapData& bd = *c.bitmap;
        // The background is opaque; the text is then blended over it.
        if (background_) fillPixels(bd, 0, 0, w, h, 0xFF000000u | backgroundColor_);
        if (c.face && !text_.empty()) {
            c.layout.render(*c.face, bd.pixels(), bd.stride(), w, h, s, width_,
                            c.effective.color.value_or(0) & 0xFFFFFF);
        }
        if (border_) {
            const uint32_t px = 0xFF000000u | borderColor_;
            // The border is about one field unit thick: 2 px at scale 2, and never less than 1 px.
            const int t = std::max(1, static_cast<int>(std::lround(s)));
            fillPixels(bd, 0, 0, w, t, px);
            fillPixels(bd, 0, h - t, w, h, px);
            fillPixels(bd, 0, 0, t, h, px);
            fillPixels(bd, w - t, 0, w, h, px);
        }
        bd.markDirty(bd.rect());
        c.scale = s;
        c.bitmapDirty = false;
        ++renderCount_;
    }
    // Scales bitmap pixels back to field units before the field's own transform is applied.
    Matrix m(1 / s, 0, 0, 1 / s, 0, 0);  // bitmap pixels -> field units
    m.concat(toTarget);
    // Smoothing is requested only when bitmap pixels do not map one-to-one onto the target.
    const bool pixelAligned = nearlyOne(m.a) && nearlyOne(m.d) && m.b == 0 && m.c == 0;
    out.drawBitmap(*c.bitmap, m, ct, !pixelAligned);
}

}  // namespace plat
