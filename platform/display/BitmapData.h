#pragma once
// A bitmap's pixels: premultiplied ARGB32 in memory, drawn through Cairo. get/setPixel32
// speak unpremultiplied 0xAARRGGBB.
//
// Damage: every operation records the rectangle it really changed, under a version number
// that grows with each change, so any number of viewers (the Bitmaps sharing one data) can
// ask what changed since the version they last saw. The bitmap also keeps its ink: a few
// rectangles outside which every pixel is fully transparent; clearing the bitmap touches and
// damages only the ink.
//
// Deferred drawing: a bitmap drawn onto while it is clear (a picture scaled onto a new canvas)
// records the drawing, its damage and its ink at once, and runs it only when its pixels are
// first read or changed. Until then the window's composer draws the picture straight from
// its source, so a canvas the size of a large window takes no memory and no time of its own.
// A source that is about to change runs the drawings deferred from it first.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/BlendMode.h"
#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Point.h"
#include "platform/geom/Rectangle.h"
#include "platform/picture/Pictures.h"

namespace plat {

class DisplayObject;
class DrawList;

class BitmapData : public std::enable_shared_from_this<BitmapData> {
  public:
    // 0-sized is allowed (an empty bitmap: draws nothing). Larger than 16384 on a side, or
    // negative: throws plat::Error("Invalid BitmapData size WxH"). A bitmap that is not
    // transparent keeps every pixel's alpha at 0xFF. The pixels are written once: a fully
    // transparent fill takes memory that comes zeroed (a fresh mapping costs nothing until
    // it is drawn on), any other fill writes every pixel once.
    BitmapData(int width, int height, bool transparent = true, uint32_t fillColor = 0xFFFFFFFF);
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;
    ~BitmapData();

    // The longest side a bitmap may have.
    static constexpr int kMaxSide = pictures::kMaxSide;
    // The most pixels a decoded picture or a layout's canvas may hold (the picture formats'
    // budget: 128 MiB of ARGB32).
    static constexpr int64_t kMaxPixels = pictures::kMaxPixels;
    // Whether a picture or canvas of w x h fits both limits (negative sizes never do).
    static bool sizeAllowed(int64_t w, int64_t h);

    // Picture bytes of a format the picture formats know (PNG or JPEG); null when they do not
    // decode, are of another format, or when the size their header announces is over the
    // limits above (checked before any pixel is allocated).
    // 4-component JPEGs are read as CMYK and come out opaque RGB. Only what a picture needs is
    // read: a PNG's text, colour profile and other ancillary chunks (all but transparency) are
    // skipped unread, and a JPEG of more scans than any encoder writes is refused.
    // Decoding the largest picture takes a while: `stop`, when given, is asked between rows
    // (and between a progressive JPEG's scans), on the decoding thread, and a true answer
    // ends the decoding with null. It must not throw.
    static std::shared_ptr<BitmapData> fromBytes(const std::string& bytes,
                                                 const std::function<bool()>& stop = {});

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    Rectangle rect() const { return {0, 0, double(width_), double(height_)}; }

    // Replaces the pixels of r (clipped to the bitmap; no blending).
    void fillRect(const Rectangle& r, uint32_t color);
    // Copies sourceRect of source to destPoint. With an alpha bitmap, the source's alpha is
    // multiplied by its alpha at alphaPoint (default: the top-left of sourceRect's
    // counterpart). mergeAlpha composites over the pixels here; without it they are replaced.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, const Point& destPoint,
                    const BitmapData* alphaBitmapData = nullptr,
                    std::optional<Point> alphaPoint = std::nullopt, bool mergeAlpha = false);
    // Draws over the pixels here, nearest-neighbour or bilinear.
    void draw(const BitmapData& source, const std::optional<Matrix>& matrix = std::nullopt,
              const std::optional<ColorTransform>& colorTransform = std::nullopt,
              BlendMode blendMode = BlendMode::NORMAL,
              const std::optional<Rectangle>& clipRect = std::nullopt, bool smoothing = false);
    // Draws a display object and its descendants, without the object's own position, scale,
    // alpha and visibility. `smoothing` smooths every bitmap in it.
    void draw(const DisplayObject& source, const std::optional<Matrix>& matrix = std::nullopt,
              const std::optional<ColorTransform>& colorTransform = std::nullopt,
              BlendMode blendMode = BlendMode::NORMAL,
              const std::optional<Rectangle>& clipRect = std::nullopt, bool smoothing = false);
    // Runs a list made by a traversal over the pixels here, clipped to `clip` (pixels).
    void drawList(const DrawList& list, const std::optional<Rectangle>& clip = std::nullopt);

    std::shared_ptr<BitmapData> clone() const;
    // Outside the bitmap: 0 and no change.
    uint32_t getPixel32(int x, int y) const;
    void setPixel32(int x, int y, uint32_t argb);
    // PNG bytes of the whole bitmap.
    std::string encodePng() const;

    // Raw premultiplied pixels for the platform's own backends (text rasteriser, window).
    // After writing through pixels(), call markDirty with what changed. Both run a deferred
    // drawing first; the writable one also those deferred from this bitmap.
    uint32_t* pixels();
    const uint32_t* pixels() const;
    int stride() const { return stride_; }  // in bytes
    void markDirty(const Rectangle& r);

    // --- damage bookkeeping ---
    // Identity, unique in the process (a recycled address does not reuse it).
    uint64_t id() const { return id_; }
    // Grows on every change.
    uint64_t version() const { return version_; }
    // The rectangles changed after `since`, appended to out (integer pixels). Returns false
    // when that history is no longer known: treat the whole bitmap as changed.
    bool damageSince(uint64_t since, std::vector<Rectangle>& out) const;
    // Grows whenever any bitmap changes (a cheap "did anything change" test for the stage).
    static uint64_t changeEpoch();
    // Where the bitmap may hold non-transparent pixels.
    const std::vector<Rectangle>& ink() const { return ink_; }

    // The content these pixels are a re-sampled copy of (a picture, or a bitmap as it was
    // last drawn), kept so that the next re-sampling starts from it and not from this copy.
    // Any drawing here lets go of it, one that changes no pixel included (clearing a copy
    // that shows nothing of its content makes that clear copy the content); it is not given
    // once the content itself has changed since it was set. Null where there is none. Setting a
    // copy stands for its own content; this bitmap itself counts as none.
    void setResampledFrom(std::shared_ptr<BitmapData> content);
    std::shared_ptr<BitmapData> resampledFrom() const;

    // Opaque handle to the Cairo surface, for the platform's backends that draw into it: like
    // the writable pixels(). Call markDirty with what changed.
    void* nativeSurface() const;
    // The Cairo surface to read from (a deferred drawing run first), for the composer.
    void* surfaceToRead() const;

    // A drawing recorded but not run (see above): its source, the matrix from the source into
    // this bitmap and its sampling. The pixels here are clear until it runs. None when there
    // is no such drawing.
    struct DeferredDraw {
        const BitmapData* source;
        Matrix matrix;
        bool smoothing;
    };
    std::optional<DeferredDraw> deferredDraw() const;

  private:
    struct Impl;
    struct FreePixels {
        void operator()(uint32_t* p) const;
    };
    enum class Pixels { ZEROED, UNSET };
    // Allocates the pixels, zeroed or left for the caller to write every one of them.
    BitmapData(int width, int height, bool transparent, Pixels pixels);
    struct DamageEntry {
        uint64_t version;
        Rectangle rect;
    };
    // Every drawing operation: the pixels here are the content from now on, and the drawings
    // deferred here or from here run before they change.
    void drawnOn();
    // Runs the deferred drawing, if any, into the pixels.
    void runDeferred() const;
    // Runs the drawings deferred from this bitmap, before its pixels change.
    void runDependents() const;
    // Whether `source` drawn under `matrix` (no rotation) reaches every pixel here.
    bool covers(const BitmapData& source, const Matrix& matrix) const;
    // Records a drawing of a shared source onto these clear pixels instead of running it.
    bool deferDraw(const BitmapData& source, const Matrix& matrix, bool smoothing);
    void recordDamage(const Rectangle& r);
    void addInk(const Rectangle& r);
    void removeInk(const Rectangle& r);
    void changed(const Rectangle& r, bool inked);
    void forceOpaque(const Rectangle& r);
    // Pixels changed by a draw list: the parts of each command's bounds where its source has
    // ink, as rectangles here.
    void recordDrawDamage(const DrawList& list, const std::optional<Rectangle>& clip);

    int width_, height_;
    bool transparent_;
    int stride_;
    std::unique_ptr<uint32_t[], FreePixels> pixels_;
    std::unique_ptr<Impl> impl_;
    uint64_t id_;
    uint64_t version_ = 1;
    uint64_t historyStart_ = 1;  // versions up to this one are unknown in detail
    std::vector<DamageEntry> damage_;
    std::vector<Rectangle> ink_;
    std::shared_ptr<BitmapData> resampledFrom_;
    uint64_t resampledFromVersion_ = 0;
    struct Deferred;
    mutable std::unique_ptr<Deferred> deferred_;
    // The bitmaps that deferred a drawing of this one.
    mutable std::vector<std::weak_ptr<const BitmapData>> dependents_;
};

}  // namespace plat
