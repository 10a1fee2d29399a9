#pragma once
// Plain draw commands: the display tree is walked once into a DrawList, and one Cairo backend
// runs the list, into a BitmapData (BitmapData::draw) or into the stage's back buffer
// (Stage::compose). Nothing here names a graphics library.
//
// How a display object draws itself: override DisplayObject::contentBounds() (the extent of
// the object's own pixels, in its local units, children excluded) and
// DisplayObject::emitContent(out, toTarget, ct), which appends commands for the object's own
// content. `toTarget` maps the object's local units to the target's pixels and `ct` is the
// colour transform accumulated down the tree (alpha included); children are walked by the
// traversal, not by emitContent. A typical text field or skin keeps its own BitmapData,
// redrawn only when its content changes or when the scale of `toTarget` changes, and emits:
//
//     void MyField::emitContent(DrawList& out, const Matrix& toTarget,
//                               const ColorTransform& ct) const {
//         double s = DrawList::scaleOf(toTarget);       // pixels per local unit
//         updateCacheIfNeeded(s);                       // mutable cache_, rendered at scale s
//         Matrix m(1 / s, 0, 0, 1 / s, 0, 0);           // cache pixels -> local units
//         m.concat(toTarget);
//         out.drawBitmap(*cache_, m, ct, false);
//     }
//
// and calls invalidateContent() whenever its pixels change (the stage then redraws its old and
// new bounds). Bitmaps passed to a list must stay alive until the list has been run: in
// practice, hold them in the object that emits them. Commands whose matrix is not finite, or
// whose colour transform makes them fully transparent, are dropped on entry.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Rectangle.h"

namespace plat {

class BitmapData;

struct DrawCommand {
    enum class Kind { BITMAP, FILL };
    Kind kind = Kind::BITMAP;
    const BitmapData* bitmap = nullptr;  // BITMAP: the source pixels
    Rectangle source;    // BITMAP: the part of the bitmap drawn; FILL: the rectangle
    uint32_t color = 0;  // FILL: unpremultiplied 0xAARRGGBB
    Matrix matrix;       // source units -> target pixels
    ColorTransform colorTransform;
    bool smoothing = false;         // bilinear instead of nearest
    std::optional<Rectangle> clip;  // target pixels
    Rectangle bounds;               // target pixels covered (clip applied)

    // Bookkeeping for damage tracking, filled by the traversal: which object emitted the
    // command (never dereferenced), its position among that object's commands, and the
    // object's content version at the time.
    const void* owner = nullptr;
    uint32_t ownerIndex = 0;
    uint64_t contentVersion = 0;
    // The bitmap's identity and version when the command was made.
    uint64_t bitmapId = 0;
    uint64_t bitmapVersion = 0;
};

class DrawList {
  public:
    // Draws `source` (default: the whole bitmap) of `bitmap` under `matrix`.
    void drawBitmap(const BitmapData& bitmap, const Matrix& matrix, const ColorTransform& ct,
                    bool smoothing, const std::optional<Rectangle>& source = std::nullopt);
    // Fills `rect` (local units) under `matrix` with an unpremultiplied ARGB colour.
    void fillRect(const Rectangle& rect, uint32_t argb, const Matrix& matrix,
                  const ColorTransform& ct);

    // Every command added from now on is clipped to `clip` (target pixels) as well; nullopt
    // lifts the clip. Used by BitmapData::draw's clipping rectangle.
    void setClip(const std::optional<Rectangle>& clip) { clip_ = clip; }
    const std::optional<Rectangle>& clip() const { return clip_; }

    const std::vector<DrawCommand>& commands() const { return commands_; }
    std::vector<DrawCommand>& commands() { return commands_; }
    size_t size() const { return commands_.size(); }
    bool empty() const { return commands_.empty(); }
    void clear() { commands_.clear(); }

    // Pixels per local unit along the larger axis of `m` (1 for the identity).
    static double scaleOf(const Matrix& m);

  private:
    void push(DrawCommand&& cmd, const Rectangle& localRect);
    std::vector<DrawCommand> commands_;
    std::optional<Rectangle> clip_;
};

}  // namespace plat
