#include "platform/display/CairoBackend.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <unordered_map>

#include "platform/display/BitmapData.h"

namespace plat::cairo_backend {

namespace {

// A region at least this large (pixels) is composed by two threads, each its own rows: a
// whole window of 3840 x 2160 takes half the time, the memory it touches first included.
constexpr double kSplitArea = 1 << 20;

inline uint32_t div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

inline uint32_t clampChannel(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint32_t>(v + 0.5);
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// While a thread composes a part of the window beside another, it reads every bitmap through
// a surface of its own over the same pixels: Cairo's surfaces may not be used by two threads
// at once.
thread_local std::unordered_map<const BitmapData*, cairo_surface_t*>* ownSurfaces = nullptr;

cairo_surface_t* surfaceOf(const BitmapData& bmp) {
    auto* shared = static_cast<cairo_surface_t*>(bmp.surfaceToRead());
    if (!ownSurfaces || !shared) return shared;
    cairo_surface_t*& own = (*ownSurfaces)[&bmp];
    if (!own)
        own = cairo_image_surface_create_for_data(cairo_image_surface_get_data(shared),
                                                  CAIRO_FORMAT_ARGB32, bmp.width(), bmp.height(),
                                                  bmp.stride());
    return own;
}

// A copy of part of the source with a general colour transform applied (Cairo has none).
SurfacePtr transformedCopy(const BitmapData& src, int x0, int y0, int w, int h,
                           const ColorTransform& ct) {
    SurfacePtr out(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(out.get());
    auto* dst = cairo_image_surface_get_data(out.get());
    int dstStride = cairo_image_surface_get_stride(out.get());
    const auto* base = cairo_image_surface_get_data(surfaceOf(src));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(base + (y0 + y) * src.stride()) + x0;
        auto* drow = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            if (!src.transparent()) p |= 0xFF000000u;
            drow[x] = premultiply(transformColor(unpremultiply(p), ct));
        }
    }
    cairo_surface_mark_dirty(out.get());
    return out;
}

bool touches(const Rectangle& bounds, const std::vector<Rectangle>& region) {
    for (const Rectangle& r : region)
        if (r.intersects(bounds)) return true;
    return false;
}

// Where a bitmap command can change anything: the parts of the region (or of the whole
// target) where its source has ink, in target pixels. Returns false when that is everywhere
// the command reaches (an opaque source, or an alpha offset that shows transparent pixels).
bool inkBoxes(const DrawCommand& cmd, const std::vector<Rectangle>* region,
              std::vector<Rectangle>& out) {
    const BitmapData& bmp = *cmd.bitmap;
    if (!bmp.transparent() || cmd.colorTransform.alphaOffset > 0) return false;
    for (Rectangle i : bmp.ink()) {
        if (cmd.smoothing) i = {i.x - 1, i.y - 1, i.width + 2, i.height + 2};
        i = i.intersection(cmd.source);
        if (i.isEmpty()) continue;
        Rectangle t = cmd.matrix.transformRect(i);
        t = Rectangle{std::floor(t.x), std::floor(t.y), std::ceil(t.right()) - std::floor(t.x),
                      std::ceil(t.bottom()) - std::floor(t.y)}
                .intersection(cmd.bounds);
        if (t.isEmpty()) continue;
        if (!region) {
            out.push_back(t);
            continue;
        }
        for (const Rectangle& r : *region) {
            Rectangle a = t.intersection(r);
            if (!a.isEmpty()) out.push_back(a);
        }
    }
    return true;
}

void setMatrix(cairo_t* cr, const Matrix& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_set_matrix(cr, &cm);
}

// A whole bitmap at scale 1 on whole pixels: a plain copy, no sampling.
bool isBlit(const DrawCommand& cmd) {
    const Matrix& m = cmd.matrix;
    return m.a == 1 && m.d == 1 && m.b == 0 && m.c == 0 && m.tx == std::floor(m.tx) &&
           m.ty == std::floor(m.ty) && cmd.source == cmd.bitmap->rect();
}

void runBitmap(cairo_t* cr, const DrawCommand& cmd, const std::vector<Rectangle>* boxes) {
    const BitmapData& bmp = *cmd.bitmap;
    // Integer part of the bitmap actually sampled.
    int x0 = std::max(0, static_cast<int>(std::floor(cmd.source.x)));
    int y0 = std::max(0, static_cast<int>(std::floor(cmd.source.y)));
    int x1 = std::min(bmp.width(), static_cast<int>(std::ceil(cmd.source.right())));
    int y1 = std::min(bmp.height(), static_cast<int>(std::ceil(cmd.source.bottom())));
    if (x1 <= x0 || y1 <= y0) return;

    const ColorTransform& ct = cmd.colorTransform;
    double alpha = 1;
    SurfacePtr copy;
    cairo_surface_t* surface = surfaceOf(bmp);
    double originX = 0, originY = 0;
    if (ct.isAlphaOnly()) {
        alpha = std::clamp(ct.alphaMultiplier, 0.0, 1.0);
        if (alpha <= 0) return;
    } else {
        copy = transformedCopy(bmp, x0, y0, x1 - x0, y1 - y0, ct);
        if (!copy) return;
        surface = copy.get();
        originX = x0;
        originY = y0;
    }
    if (!surface) return;

    cairo_save(cr);
    if (boxes) {
        // The boxes lie inside the region already: a fresh clip is cheaper than intersecting.
        cairo_reset_clip(cr);
        clipTo(cr, *boxes);
    }
    if (cmd.clip) {
        cairo_rectangle(cr, cmd.clip->x, cmd.clip->y, cmd.clip->width, cmd.clip->height);
        cairo_clip(cr);
    }
    const Matrix& m = cmd.matrix;
    // A whole bitmap at scale 1 on whole pixels is a plain copy: no sampling, no padding,
    // which lets pixman take its fastest paths.
    bool blit = isBlit(cmd);
    setMatrix(cr, m);
    if (!blit) {
        cairo_rectangle(cr, cmd.source.x, cmd.source.y, cmd.source.width, cmd.source.height);
        cairo_clip(cr);
    }
    cairo_set_source_surface(cr, surface, originX, originY);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern,
                             cmd.smoothing && !blit ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    // Padding keeps bilinear edges from fading into transparency; the clip above keeps the
    // padding itself from showing.
    cairo_pattern_set_extend(pattern, blit ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void runFill(cairo_t* cr, const DrawCommand& cmd) {
    uint32_t c = transformColor(cmd.color, cmd.colorTransform);
    double a = (c >> 24) / 255.0;
    if (a <= 0) return;
    cairo_save(cr);
    if (cmd.clip) {
        cairo_rectangle(cr, cmd.clip->x, cmd.clip->y, cmd.clip->width, cmd.clip->height);
        cairo_clip(cr);
    }
    setMatrix(cr, cmd.matrix);
    cairo_rectangle(cr, cmd.source.x, cmd.source.y, cmd.source.width, cmd.source.height);
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                          (c & 255) / 255.0, a);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

uint32_t premultiply(uint32_t c) {
    uint32_t a = c >> 24;
    if (a == 255) return c;
    if (a == 0) return 0;
    uint32_t r = div255(((c >> 16) & 255) * a), g = div255(((c >> 8) & 255) * a),
             b = div255((c & 255) * a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

uint32_t unpremultiply(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto un = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 255) << 16) | (un((p >> 8) & 255) << 8) | un(p & 255);
}

uint32_t transformColor(uint32_t c, const ColorTransform& ct) {
    if (ct.isIdentity()) return c;
    uint32_t a = clampChannel((c >> 24) * ct.alphaMultiplier + ct.alphaOffset);
    uint32_t r = clampChannel(((c >> 16) & 255) * ct.redMultiplier + ct.redOffset);
    uint32_t g = clampChannel(((c >> 8) & 255) * ct.greenMultiplier + ct.greenOffset);
    uint32_t b = clampChannel((c & 255) * ct.blueMultiplier + ct.blueOffset);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

void clipTo(cairo_t* cr, const std::vector<Rectangle>& region) {
    cairo_new_path(cr);
    for (const Rectangle& r : region) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
}

namespace {

void runFrom(cairo_t* cr, const DrawList& list, size_t first, const std::vector<Rectangle>* region,
             bool straight);
bool drawnStraight(const DrawCommand& cmd, DrawList& out);

// Whether the command paints every pixel of r opaque, hiding what lies under it.
bool covers(const DrawCommand& cmd, const Rectangle& r) {
    return cmd.kind == DrawCommand::Kind::BITMAP && cmd.bitmap && !cmd.bitmap->transparent() &&
           !cmd.clip && isBlit(cmd) && cmd.colorTransform.isAlphaOnly() &&
           cmd.colorTransform.alphaMultiplier >= 1 && r.x >= cmd.bounds.x && r.y >= cmd.bounds.y &&
           r.right() <= cmd.bounds.right() && r.bottom() <= cmd.bounds.bottom();
}

}  // namespace

void composeRegion(cairo_t* cr, uint32_t background, const DrawList& list,
                   const std::vector<Rectangle>& region) {
    if (region.empty()) return;
    // Start at the last opaque bitmap that covers all of the region, if any.
    const auto& cmds = list.commands();
    size_t first = 0;
    bool hidden = false;
    for (size_t i = cmds.size(); i-- > 0 && !hidden;) {
        hidden = std::all_of(region.begin(), region.end(),
                             [&](const Rectangle& r) { return covers(cmds[i], r); });
        if (hidden) first = i;
    }
    cairo_save(cr);
    clipTo(cr, region);
    if (!hidden) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, ((background >> 16) & 255) / 255.0,
                             ((background >> 8) & 255) / 255.0, (background & 255) / 255.0);
        cairo_paint(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    runFrom(cr, list, first, &region, true);
    cairo_restore(cr);
}

void run(cairo_t* cr, const DrawList& list, const std::vector<Rectangle>* region) {
    runFrom(cr, list, 0, region, false);
}

void composeInto(const Target& target, cairo_t* cr, uint32_t background, const DrawList& list,
                 const std::vector<Rectangle>& region) {
    double area = 0;
    double top = INFINITY, bottom = -INFINITY;
    for (const Rectangle& r : region) {
        area += r.width * r.height;
        top = std::min(top, r.y);
        bottom = std::max(bottom, r.bottom());
    }
    if (area < kSplitArea || bottom - top < 2) {
        composeRegion(cr, background, list, region);
        return;
    }
    // Everything the threads read is made now: running a deferred drawing changes a bitmap.
    DrawList direct;
    for (const DrawCommand& cmd : list.commands()) {
        if (!cmd.bitmap) continue;
        const bool straight = drawnStraight(cmd, direct) && !direct.empty();
        const BitmapData& read = straight ? *direct.commands().front().bitmap : *cmd.bitmap;
        if (auto* surface = static_cast<cairo_surface_t*>(read.surfaceToRead()))
            cairo_surface_flush(surface);
    }
    cairo_surface_flush(cairo_get_target(cr));
    // Two bands of rows, one for each thread.
    const double middle = std::floor((top + bottom) / 2);
    std::vector<Rectangle> upper, lower;
    for (const Rectangle& r : region) {
        const Rectangle a = r.intersection({r.x, top, r.width, middle - top});
        const Rectangle b = r.intersection({r.x, middle, r.width, bottom - middle});
        if (!a.isEmpty()) upper.push_back(a);
        if (!b.isEmpty()) lower.push_back(b);
    }
    auto compose = [&](const std::vector<Rectangle>& part, std::exception_ptr& failed) {
        std::unordered_map<const BitmapData*, cairo_surface_t*> own;
        ownSurfaces = &own;
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(target.pixels), CAIRO_FORMAT_ARGB32, target.width,
            target.height, target.stride);
        cairo_t* c = cairo_create(surface);
        try {
            composeRegion(c, background, list, part);
        } catch (...) {
            failed = std::current_exception();
        }
        cairo_destroy(c);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        for (auto& [bitmap, s] : own) cairo_surface_destroy(s);
        ownSurfaces = nullptr;
    };
    std::exception_ptr upperFailed, lowerFailed;
    std::thread other([&] { compose(lower, lowerFailed); });
    compose(upper, upperFailed);
    other.join();
    cairo_surface_mark_dirty(cairo_get_target(cr));
    if (upperFailed) std::rethrow_exception(upperFailed);
    if (lowerFailed) std::rethrow_exception(lowerFailed);
}

namespace {

// A bitmap whose drawing is deferred, shown at its own scale on whole pixels, is drawn
// straight from the drawing's source: one sampling of the source at the same place, as running
// the drawing and copying the bitmap would give (up to the sampling's rounding), without the
// bitmap's memory. False where the bitmap is shown otherwise; its pixels are then made.
bool drawnStraight(const DrawCommand& cmd, DrawList& out) {
    const auto deferred = cmd.bitmap->deferredDraw();
    const Matrix& m = cmd.matrix;
    if (!deferred || !cmd.colorTransform.isAlphaOnly() || m.a != 1 || m.d != 1 || m.b != 0 ||
        m.c != 0 || m.tx != std::floor(m.tx) || m.ty != std::floor(m.ty))
        return false;
    Matrix inner = deferred->matrix;
    inner.tx += m.tx;
    inner.ty += m.ty;
    // The bitmap's edges bound the drawing, as they bound it in the bitmap.
    Rectangle area{cmd.source.x + m.tx, cmd.source.y + m.ty, cmd.source.width, cmd.source.height};
    if (cmd.clip) area = area.intersection(*cmd.clip);
    out.clear();
    out.setClip(area);
    out.drawBitmap(*deferred->source, inner, cmd.colorTransform, deferred->smoothing);
    return true;
}

void runFrom(cairo_t* cr, const DrawList& list, size_t first, const std::vector<Rectangle>* region,
             bool straight) {
    std::vector<Rectangle> boxes;
    DrawList direct;
    const auto& cmds = list.commands();
    for (size_t index = first; index < cmds.size(); ++index) {
        const DrawCommand& cmd = cmds[index];
        if (region && !touches(cmd.bounds, *region)) continue;
        if (cmd.kind == DrawCommand::Kind::BITMAP) {
            if (!cmd.bitmap) continue;
            boxes.clear();
            if (straight && drawnStraight(cmd, direct)) {
                // Its ink is the deferred drawing's: where it is clear nothing is drawn.
                const bool bounded = inkBoxes(cmd, region, boxes);
                if (direct.empty() || (bounded && boxes.empty())) continue;
                const DrawCommand& d = direct.commands().front();
                runBitmap(cr, d, bounded && isBlit(d) ? &boxes : nullptr);
                continue;
            }
            if (!inkBoxes(cmd, region, boxes)) {
                runBitmap(cr, cmd, nullptr);
                continue;
            }
            if (boxes.empty()) continue;  // clear wherever it would draw
            // Clip to the ink only where that saves much of the work, and only for plain
            // copies: elsewhere the clip would change how Cairo rasterises the edges, and a
            // partial redraw must give the pixels of a full one.
            double inked = 0, reached = 0;
            for (const Rectangle& b : boxes) inked += b.width * b.height;
            if (region) {
                for (const Rectangle& r : *region) {
                    Rectangle a = r.intersection(cmd.bounds);
                    reached += a.isEmpty() ? 0 : a.width * a.height;
                }
            } else {
                reached = cmd.bounds.width * cmd.bounds.height;
            }
            runBitmap(cr, cmd, isBlit(cmd) && inked * 2 < reached ? &boxes : nullptr);
        } else {
            runFill(cr, cmd);
        }
    }
}

}  // namespace

}  // namespace plat::cairo_backend
