#pragma once
// The one place that turns draw commands into pixels. Private to the display library: the
// public headers never name Cairo.
#include <cairo.h>

#include <vector>

#include "platform/display/DrawList.h"
#include "platform/geom/Rectangle.h"

namespace plat::cairo_backend {

// Runs the commands in order over what `cr`'s target holds, source-over. When `region` is
// given, `cr` must already be clipped to it, and drawing is limited to those rectangles
// (target pixels): commands that miss them all, or whose ink does, are skipped. Without a
// region, `cr` must not be clipped.
void run(cairo_t* cr, const DrawList& list, const std::vector<Rectangle>* region = nullptr);

// Redraws the rectangles `region` (integer target pixels) of cr's target: the opaque
// background colour (0xRRGGBB), then the commands. What lies under an opaque bitmap that
// covers the whole region is skipped, and a bitmap whose drawing is deferred is drawn from
// that drawing's source where it can be (BitmapData::deferredDraw), without running it.
void composeRegion(cairo_t* cr, uint32_t background, const DrawList& list,
                   const std::vector<Rectangle>& region);

// composeRegion into a buffer of premultiplied ARGB32 pixels that `cr` draws into. A large
// region is composed by two threads, each its own band of rows through Cairo objects of its
// own; the bitmaps the list reads must not change meanwhile (nothing else runs).
struct Target {
    uint32_t* pixels;
    int width, height, stride;  // stride in bytes
};
void composeInto(const Target& target, cairo_t* cr, uint32_t background, const DrawList& list,
                 const std::vector<Rectangle>& region);

// Limits `cr` to the union of the rectangles (target pixels).
void clipTo(cairo_t* cr, const std::vector<Rectangle>& region);

// Premultiplied 0xAARRGGBB from an unpremultiplied one.
uint32_t premultiply(uint32_t argb);
// Unpremultiplied 0xAARRGGBB from a premultiplied one.
uint32_t unpremultiply(uint32_t pixel);
// A colour transform applied to one unpremultiplied colour.
uint32_t transformColor(uint32_t argb, const ColorTransform& ct);

}  // namespace plat::cairo_backend
