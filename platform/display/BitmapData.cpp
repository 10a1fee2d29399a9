/*
 * Keeps a premultiplied ARGB32 pixel buffer that a Cairo image surface wraps, and tracks what
 * changed. Each change bumps version_ and records damage rectangles tagged with that version, so a
 * viewer asks damageSince for what changed after the version it last saw. Ink rectangles bound the
 * pixels that may be non-clear, which lets clears and copies skip clear areas. A drawing onto a
 * clear bitmap may be deferred. It then runs when the target is read or drawn on, or just before
 * its source changes. Every mutating call begins with drawnOn so pending drawings land first.
 */
#include "platform/display/BitmapData.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/Error.h"
#include "platform/display/CairoBackend.h"
#include "platform/display/DisplayObject.h"
#include "platform/display/DrawList.h"
#include "platform/picture/Pictures.h"

namespace plat {

using cairo_backend::premultiply;
using cairo_backend::unpremultiply;

namespace {

// Damage history kept per bitmap; past it the oldest entries collapse into their union. A
// viewer more than the kept entries behind gets that union, so the history must span more
// than a late frame of the busiest layer (the rain: 20 rectangles every 10 ms).
constexpr size_t kMaxDamageEntries = 512;
// After a collapse the newest 256 entries remain, behind one union entry. At 512 entries, the 256
// oldest merge into one, leaving 257, and the new rectangle makes 258.
constexpr size_t kKeptDamageEntries = 256;
// How far back a new rectangle looks for older ones it contains: past the rain's last step
// (20 drops drawn, 20 cleared).
constexpr size_t kDedupedEntries = 64;
// Ink rectangles kept per bitmap; past it the two closest merge.
constexpr size_t kMaxInk = 48;

// Ids begin at 1; the atomic counter gives each bitmap its own id across threads.
std::atomic<uint64_t> nextBitmapId{1};
// Shared by all bitmaps and bumped on every recorded damage, so two readings that differ show that
// some bitmap changed. It is only a counter, so relaxed ordering is enough.
std::atomic<uint64_t> epoch{1};

// An empty rectangle counts as 0 area, so a merge with it wastes nothing.
double area(const Rectangle& r) { return r.isEmpty() ? 0 : r.width * r.height; }

bool containsRect(const Rectangle& outer, const Rectangle& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// Whole pixels covered by r (rounded outward), clipped to w x h.
Rectangle pixelsOf(const Rectangle& r, int w, int h) {
    // Non-finite values are refused before floor and ceil, whose results are cast to int later.
    // For example, {1.5, 2.2, 3, 1} in 10 x 10 gives x0 = 1, y0 = 2, x1 = ceil(4.5) = 5 and y1 =
    // ceil(3.2) = 4, so the result is {1, 2, 4, 2}.
    if (r.isEmpty() || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
        return {};
    double x0 = std::max(0.0, std::floor(r.x)), y0 = std::max(0.0, std::floor(r.y));
    double x1 = std::min(double(w), std::ceil(r.right())),
           y1 = std::min(double(h), std::ceil(r.bottom()));
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

// The integer rectangle of an operation's argument, as the argument names it: position and
// size truncated, then clipped to w x h.
Rectangle argumentRect(const Rectangle& r, int w, int h) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
        !std::isfinite(r.height))
        return {};
    // Truncation goes toward zero, and the width is truncated apart from x. So {-1.7, 2.9, 3.9,
    // 2.2} becomes {-1, 2, 3, 2}, and clipping then gives {0, 2, 2, 2}.
    double x0 = std::trunc(r.x), y0 = std::trunc(r.y);
    Rectangle t{x0, y0, std::trunc(r.width), std::trunc(r.height)};
    return t.intersection({0, 0, double(w), double(h)});
}

// Shrinks `ink` by the cleared rectangle where what remains is still one rectangle.
Rectangle subtractSide(const Rectangle& ink, const Rectangle& cleared) {
    // Where the cleared rectangle spans the ink's whole width and covers its top edge, the lower
    // part stays. For example, ink {0, 0, 10, 10} cleared by {-5, -5, 20, 8} leaves {0, 3, 10, 7}.
    // In any other overlap the ink is kept whole, which only overstates where ink may be.
    if (cleared.x <= ink.x && cleared.right() >= ink.right()) {
        if (cleared.y <= ink.y && cleared.bottom() > ink.y)
            return {ink.x, cleared.bottom(), ink.width, ink.bottom() - cleared.bottom()};
        if (cleared.bottom() >= ink.bottom() && cleared.y < ink.bottom())
            return {ink.x, ink.y, ink.width, cleared.y - ink.y};
    }
    if (cleared.y <= ink.y && cleared.bottom() >= ink.bottom()) {
        if (cleared.x <= ink.x && cleared.right() > ink.x)
            return {cleared.right(), ink.y, ink.right() - cleared.right(), ink.height};
        if (cleared.right() >= ink.right() && cleared.x < ink.right())
            return {ink.x, ink.y, cleared.x - ink.x, ink.height};
    }
    return ink;
}

}  // namespace

// A drawing recorded onto clear pixels and not run yet. The list's one command reads `source`,
// which it keeps alive.
struct BitmapData::Deferred {
    std::shared_ptr<const BitmapData> source;
    DrawList list;
};

// The surface draws straight into pixels_. The Cairo context is created on the first drawing, and
// it is destroyed before the surface.
struct BitmapData::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

// The pixel memory comes from calloc or malloc, so it goes back through free.
void BitmapData::FreePixels::operator()(uint32_t* p) const { std::free(p); }

BitmapData::BitmapData(int width, int height, bool transparent, Pixels pixels)
    : width_(width),
      height_(height),
      transparent_(transparent),
      stride_(0),
      impl_(std::make_unique<Impl>()),
      id_(nextBitmapId.fetch_add(1)) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        throw Error(u"Invalid BitmapData size " + fromUtf8(std::to_string(width)) + u"x" +
                    fromUtf8(std::to_string(height)));
    }
    // The stride is taken for a width of at least 1 and the row count is at least 1, so even a 0 x
    // 0 bitmap owns a buffer. count is measured in 32-bit pixels.
    stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, std::max(width, 1));
    const size_t count = size_t(stride_ / 4) * size_t(std::max(height, 1));
    // calloc of a large block maps fresh pages, which are zero already: no pass over them.
    void* memory = pixels == Pixels::ZEROED ? std::calloc(count, sizeof(uint32_t))
                                            : std::malloc(count * sizeof(uint32_t));
    if (!memory) throw std::bad_alloc();
    pixels_.reset(static_cast<uint32_t*>(memory));
    // A bitmap with no area gets no surface, and the drawing paths check impl_->surface for that.
    if (width > 0 && height > 0) {
        impl_->surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.get()),
                                                CAIRO_FORMAT_ARGB32, width, height, stride_);
    }
}

// The delegated constructor runs before this body, so the opaque forcing is repeated here. A fill
// that premultiplies to 0 takes zeroed memory and needs no pass over it.
BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillColor)
    : BitmapData(width, height, transparent,
                 premultiply(transparent ? fillColor : fillColor | 0xFF000000u) == 0
                     ? Pixels::ZEROED
                     : Pixels::UNSET) {
    if (!transparent_) fillColor |= 0xFF000000u;
    const uint32_t p = premultiply(fillColor);
    // A clear fill leaves the buffer zeroed and the bitmap without ink.
    if (p == 0) return;
    // Every pixel, the padding at the end of each row included, once.
    const size_t count = size_t(stride_ / 4) * size_t(std::max(height_, 1));
    std::fill(pixels_.get(), pixels_.get() + count, p);
    // Any other fill puts ink over the whole bitmap.
    if (width_ > 0 && height_ > 0) ink_.push_back(rect());
}

BitmapData::~BitmapData() = default;

// The caller may write through this surface. Drawings deferred from this bitmap therefore read it
// first, after its own pending drawing has landed.
void* BitmapData::nativeSurface() const {
    runDeferred();
    runDependents();
    return impl_->surface;
}

// Reading alone does not change what dependents would see, so only this bitmap's own pending
// drawing runs.
void* BitmapData::surfaceToRead() const {
    runDeferred();
    return impl_->surface;
}

// --- damage and ink ---

uint64_t BitmapData::changeEpoch() { return epoch.load(std::memory_order_relaxed); }

// Callers bump version_ first, so each entry carries the version that produced it.
void BitmapData::recordDamage(const Rectangle& r) {
    if (r.isEmpty()) return;
    epoch.fetch_add(1, std::memory_order_relaxed);
    // An older rectangle inside this one tells a viewer nothing more: clearing a layer
    // repeats the rectangles its last drawing recorded. Only the latest entries are looked
    // at, which hold those: a layer changed 100 times a second records thousands a second.
    const size_t from = damage_.size() > kDedupedEntries ? damage_.size() - kDedupedEntries : 0;
    // Entries contained in the new rectangle go, but only among the newest 64, which keeps each
    // call short.
    damage_.erase(std::remove_if(damage_.begin() + long(from), damage_.end(),
                                 [&](const DamageEntry& e) { return containsRect(r, e.rect); }),
                  damage_.end());
    if (damage_.size() >= kMaxDamageEntries) {
        size_t collapse = damage_.size() - kKeptDamageEntries;
        Rectangle u;
        uint64_t v = 0;
        for (size_t i = 0; i < collapse; ++i) {
            u = u.unionWith(damage_[i].rect);
            v = std::max(v, damage_[i].version);
        }
        damage_.erase(damage_.begin(), damage_.begin() + collapse);
        // The union carries the highest version it absorbed. Every kept entry is newer, so the
        // list stays in version order. A viewer whose version falls inside the collapsed span gets
        // the whole union.
        damage_.insert(damage_.begin(), DamageEntry{v, u});
    }
    damage_.push_back({version_, r});
    // The pixels were written outside Cairo's own drawing, so Cairo is told which area to treat as
    // changed. The rectangles arrive in whole pixels.
    if (impl_->surface)
        cairo_surface_mark_dirty_rectangle(impl_->surface, int(r.x), int(r.y), int(r.width),
                                           int(r.height));
}

bool BitmapData::damageSince(uint64_t since, std::vector<Rectangle>& out) const {
    // A viewer that is up to date gets true and no rectangles.
    if (since >= version_) return true;
    if (since < historyStart_) return false;
    // Entries are in version order.
    auto first = std::partition_point(damage_.begin(), damage_.end(),
                                      [&](const DamageEntry& e) { return e.version <= since; });
    // With entries at versions 3, 6 and 7 and since = 5, the loop returns the rectangles of 6 and
    // 7.
    for (auto it = first; it != damage_.end(); ++it) out.push_back(it->rect);
    return true;
}

void BitmapData::setResampledFrom(std::shared_ptr<BitmapData> content) {
    // One level at most: a copy of a copy is a copy of the same content, and a content holds
    // none of its own, so no chain or cycle keeps old pixels alive.
    if (content) {
        // The link always points at the root content: a copy of a copy resolves to the content
        // behind it.
        if (auto deeper = content->resampledFrom()) {
            content = std::move(deeper);
        } else {
            // A content with no valid link of its own loses any stale one, so no chain of links
            // forms.
            content->resampledFrom_.reset();
        }
    }
    if (content.get() == this) content.reset();
    // The content's version is stored with the link. resampledFrom answers only while the content
    // has not changed since.
    resampledFromVersion_ = content ? content->version_ : 0;
    resampledFrom_ = std::move(content);
}

std::shared_ptr<BitmapData> BitmapData::resampledFrom() const {
    if (!resampledFrom_ || resampledFrom_->version_ != resampledFromVersion_) return nullptr;
    return resampledFrom_;
}

void BitmapData::addInk(const Rectangle& r) {
    if (r.isEmpty()) return;
    // Ink already inside a kept rectangle adds nothing.
    for (const Rectangle& i : ink_)
        if (containsRect(i, r)) return;
    std::erase_if(ink_, [&](const Rectangle& i) { return containsRect(r, i); });
    ink_.push_back(r);
    // Once the list passes 48 rectangles, one merge brings it back to 48. The search compares
    // every pair.
    if (ink_.size() <= kMaxInk) return;
    // Merge the pair whose union wastes the least area.
    size_t bi = 0, bj = 1;
    double best = -1;
    for (size_t i = 0; i < ink_.size(); ++i)
        for (size_t j = i + 1; j < ink_.size(); ++j) {
            // Waste is the union's area minus both parts. {0, 0, 10, 10} and {10, 0, 10, 10} waste
            // 200 - 100 - 100 = 0.
            double waste = area(ink_[i].unionWith(ink_[j])) - area(ink_[i]) - area(ink_[j]);
            if (best < 0 || waste < best) {
                best = waste;
                bi = i;
                bj = j;
            }
        }
    ink_[bi] = ink_[bi].unionWith(ink_[bj]);
    ink_.erase(ink_.begin() + bj);
}

void BitmapData::removeInk(const Rectangle& cleared) {
    // Rectangles that lie wholly inside the cleared area go first, because subtractSide would
    // leave them with zero or negative size.
    std::erase_if(ink_, [&](const Rectangle& i) { return containsRect(cleared, i); });
    for (Rectangle& i : ink_)
        if (i.intersects(cleared)) i = subtractSide(i, cleared);
    std::erase_if(ink_, [](const Rectangle& i) { return i.isEmpty(); });
}

void BitmapData::changed(const Rectangle& r, bool inked) {
    // An empty rectangle neither bumps the version nor records damage.
    if (r.isEmpty()) return;
    ++version_;
    recordDamage(r);
    if (inked) addInk(r);
}

// For writes made outside these methods: the rectangle is rounded out to whole pixels and taken as
// ink.
void BitmapData::markDirty(const Rectangle& r) {
    drawnOn();
    changed(pixelsOf(r, width_, height_), true);
}

// Every change begins here. The link to resampled content is dropped because the pixels will no
// longer match it. The pending drawing runs, so the new one lands over it. Dependents run, so they
// read these pixels before the pixels change.
void BitmapData::drawnOn() {
    resampledFrom_.reset();
    runDeferred();
    runDependents();
}

// --- deferred drawing ---

namespace {

bool isIdentity(const Matrix& m) {
    return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.tx == 0 && m.ty == 0;
}

}  // namespace

bool BitmapData::deferDraw(const BitmapData& source, const Matrix& matrix, bool smoothing) {
    // Deferring needs a surface, a clear bitmap with nothing pending, and a source other than
    // itself.
    if (!impl_->surface || !ink_.empty() || deferred_ || &source == this) return false;
    // weak_from_this finds an owner only for a bitmap held by a shared_ptr. A source that nobody
    // owns can't hold this bitmap in its dependents.
    std::shared_ptr<const BitmapData> held = source.weak_from_this().lock();
    // Only a bitmap that a source can reach when it changes defers.
    if (!held || weak_from_this().expired()) return false;
    // What a source that is itself a deferred copy of a picture at its own size shows is that
    // picture, pixel for pixel: the picture is read instead.
    if (const Deferred* inner = source.deferred_.get()) {
        // A deferred list always holds exactly one command.
        const DrawCommand& c = inner->list.commands().front();
        if (isIdentity(c.matrix) && !c.clip && c.colorTransform.isIdentity() &&
            inner->source->width() == source.width_ && inner->source->height() == source.height_)
            held = inner->source;
    }
    // The drawing is built once, so the usual damage and ink rules apply to it before anything is
    // kept.
    DrawList asked;
    asked.drawBitmap(source, matrix, ColorTransform(), smoothing);
    if (asked.empty()) return true;  // nothing can be drawn
    // Damage and ink as the drawing itself records them.
    recordDrawDamage(asked, std::nullopt);
    if (ink_.empty()) return true;  // nothing of the source reaches these pixels
    auto deferred = std::make_unique<Deferred>();
    deferred->source = held;
    deferred->list.drawBitmap(*held, matrix, ColorTransform(), smoothing);
    // The dependent is registered on held, which may be the inner picture, so a change to that
    // picture runs this drawing first.
    held->dependents_.push_back(weak_from_this());
    deferred_ = std::move(deferred);
    return true;
}

void BitmapData::runDeferred() const {
    if (!deferred_) return;
    // The drawing is taken out before it runs. deferred_ is already empty during the run, so a
    // call back into this bitmap finds nothing pending. Damage was recorded when the drawing was
    // deferred.
    const std::unique_ptr<Deferred> d = std::move(deferred_);
    if (!impl_->cr) impl_->cr = cairo_create(impl_->surface);
    cairo_t* cr = impl_->cr;
    cairo_save(cr);
    // The command carries its full matrix, so the context starts from identity.
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_backend::run(cr, d->list, nullptr);
    cairo_restore(cr);
    // Flushed, so that direct reads of pixels_ see what Cairo wrote.
    cairo_surface_flush(impl_->surface);
}

void BitmapData::runDependents() const {
    if (dependents_.empty()) return;
    // A moved-from vector has no guaranteed contents, hence the clear. Taking the list first also
    // lets a dependent register again while this loop runs.
    const auto dependents = std::move(dependents_);
    dependents_.clear();
    for (const auto& weak : dependents) {
        const auto dependent = weak.lock();
        // The dependent may have run or changed its drawing since it registered: only one still
        // reading this bitmap runs. Dependents already destroyed are skipped.
        if (dependent && dependent->deferred_ && dependent->deferred_->source.get() == this)
            dependent->runDeferred();
    }
}

bool BitmapData::covers(const BitmapData& source, const Matrix& matrix) const {
    // Only an unrotated, unflipped positive scale can be checked this way. The negated comparisons
    // also refuse NaN.
    if (matrix.b != 0 || matrix.c != 0 || !(matrix.a > 0) || !(matrix.d > 0)) return false;
    const Rectangle r = matrix.transformRect(source.rect());
    // A 50 x 25 source scaled by 2 lands on {0, 0, 100, 50} and so covers a 100 x 50 target.
    return r.x <= 0 && r.y <= 0 && r.right() >= width_ && r.bottom() >= height_;
}

std::optional<BitmapData::DeferredDraw> BitmapData::deferredDraw() const {
    // With nothing pending the answer is nullopt; otherwise it gives the source, matrix and
    // smoothing of the single command.
    if (!deferred_) return std::nullopt;
    const DrawCommand& c = deferred_->list.commands().front();
    return DeferredDraw{deferred_->source.get(), c.matrix, c.smoothing};
}

// The writable view runs the dependents as nativeSurface does. The const view below only brings
// this bitmap's own pixels up to date.
uint32_t* BitmapData::pixels() {
    runDeferred();
    runDependents();
    if (impl_->surface) cairo_surface_flush(impl_->surface);
    return pixels_.get();
}

const uint32_t* BitmapData::pixels() const {
    runDeferred();
    if (impl_->surface) cairo_surface_flush(impl_->surface);
    return pixels_.get();
}

// --- pixel operations ---

namespace {

void fillPixels(uint32_t* base, int stride, const Rectangle& r, uint32_t value) {
    // r must already be clipped to the bitmap in whole pixels: nothing is checked here.
    int x0 = int(r.x), y0 = int(r.y), w = int(r.width), h = int(r.height);
    for (int y = y0; y < y0 + h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(base) +
                                                    size_t(y) * stride) +
                        x0;
        if (value == 0)
            std::memset(row, 0, size_t(w) * 4);
        else
            std::fill(row, row + w, value);
    }
}

}  // namespace

void BitmapData::fillRect(const Rectangle& r, uint32_t color) {
    Rectangle area = argumentRect(r, width_, height_);
    if (!transparent_) color |= 0xFF000000u;
    uint32_t value = premultiply(color);
    // A deferred drawing cleared whole never runs: the pixels under it are clear already
    // (unless a drawing deferred from this bitmap had to read them first).
    bool untouched = false;
    // Clearing everything while a drawing is pending. Dependents run first, since they read these
    // pixels. If that made the pending drawing run, deferred_ is gone and the pixels hold it, so
    // the clear must really write.
    if (value == 0 && deferred_ && area == rect()) {
        runDependents();
        untouched = deferred_ != nullptr;
        deferred_.reset();
    }
    // This runs after the pending drawing is dropped, so a dropped drawing never runs.
    drawnOn();
    if (area.isEmpty()) return;
    // Clearing touches only the inked parts. One version covers them all, and with untouched set
    // the pixels are zero already, so only damage is recorded.
    if (value == 0) {
        // Clearing: only the ink can change.
        std::vector<Rectangle> hit;
        for (const Rectangle& i : ink_) {
            Rectangle h = i.intersection(area);
            if (!h.isEmpty()) hit.push_back(h);
        }
        if (hit.empty()) return;
        ++version_;
        for (const Rectangle& h : hit) {
            if (!untouched) fillPixels(pixels_.get(), stride_, h, 0);
            recordDamage(h);
        }
        removeInk(area);
        return;
    }
    fillPixels(pixels_.get(), stride_, area, value);
    // A non-clear fill writes the whole area and inks it.
    changed(area, true);
}

uint32_t BitmapData::getPixel32(int x, int y) const {
    // Outside the bitmap the answer is 0. Inside, the stored premultiplied value is returned
    // unpremultiplied.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint32_t p = pixels()[size_t(y) * (stride_ / 4) + x];
    if (!transparent_) p |= 0xFF000000u;
    return unpremultiply(p);
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    // Pending drawings run even when the coordinates fall outside the bitmap.
    drawnOn();
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (!transparent_) argb |= 0xFF000000u;
    uint32_t value = premultiply(argb);
    uint32_t& p = pixels()[size_t(y) * (stride_ / 4) + x];
    // Writing the value already there bumps no version. Writing 0 adds no ink but does not remove
    // any either.
    if (p == value) return;
    p = value;
    changed({double(x), double(y), 1, 1}, value != 0);
}

void BitmapData::forceOpaque(const Rectangle& r) {
    // r must lie inside the bitmap: nothing is clipped here.
    int x0 = int(r.x), y0 = int(r.y), w = int(r.width), h = int(r.height);
    for (int y = y0; y < y0 + h; ++y) {
        uint32_t* row = pixels_.get() + size_t(y) * (stride_ / 4) + x0;
        for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
    }
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect,
                            const Point& destPoint, const BitmapData* alphaBitmapData,
                            std::optional<Point> alphaPoint, bool mergeAlpha) {
    drawnOn();
    if (!std::isfinite(destPoint.x) || !std::isfinite(destPoint.y)) return;
    Rectangle src = argumentRect(sourceRect, source.width(), source.height());
    if (src.isEmpty()) return;
    // Where the (clipped) source lands, clipped to this bitmap.
    double dx = std::trunc(destPoint.x) + (src.x - std::trunc(sourceRect.x));
    double dy = std::trunc(destPoint.y) + (src.y - std::trunc(sourceRect.y));
    Rectangle dst = Rectangle{dx, dy, src.width, src.height}.intersection(rect());
    if (dst.isEmpty()) return;
    // Where dst was cut on the left or top, the source start moves by the same amount.
    int sx0 = int(src.x + (dst.x - dx)), sy0 = int(src.y + (dst.y - dy));
    int w = int(dst.width), h = int(dst.height);
    int ax0 = 0, ay0 = 0;
    if (alphaBitmapData) {
        Point ap = alphaPoint.value_or(Point{});
        // The alpha point lines up with sourceRect's origin, not with the clipped source.
        ax0 = int(std::trunc(ap.x)) + (sx0 - int(std::trunc(sourceRect.x)));
        ay0 = int(std::trunc(ap.y)) + (sy0 - int(std::trunc(sourceRect.y)));
    }

    // Damage: with merging only where the source has ink; when replacing, also where this
    // bitmap had ink.
    std::vector<Rectangle> touched;
    double offX = dst.x - sx0, offY = dst.y - sy0;
    for (const Rectangle& i : source.ink()) {
        Rectangle moved{i.x + offX, i.y + offY, i.width, i.height};
        Rectangle t = moved.intersection(dst);
        if (!t.isEmpty()) touched.push_back(t);
    }
    // The source's own ink is kept apart, because only it becomes new ink here.
    std::vector<Rectangle> sourceInk = touched;
    if (!mergeAlpha || !transparent_) {
        for (const Rectangle& i : ink_) {
            Rectangle t = i.intersection(dst);
            if (!t.isEmpty()) touched.push_back(t);
        }
    }
    // With no ink on either side, every pixel read and written is clear and nothing changes.
    if (touched.empty()) return;

    // Read the source first when it is this bitmap (overlapping copies).
    std::vector<uint32_t> tmp;
    const uint32_t* sbase = source.pixels();
    int sstride = source.stride() / 4;
    // A copy within one bitmap reads from a snapshot of the source rows, so overlapping rows are
    // not read after they are written.
    if (&source == this) {
        tmp.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&tmp[size_t(y) * w], sbase + size_t(sy0 + y) * sstride + sx0,
                        size_t(w) * 4);
        sbase = tmp.data();
        sstride = w;
        sx0 = sy0 = 0;
    }
    const uint32_t* abase = alphaBitmapData ? alphaBitmapData->pixels() : nullptr;
    int astride = alphaBitmapData ? alphaBitmapData->stride() / 4 : 0;
    uint32_t* dbase = pixels_.get();
    int dstride = stride_ / 4;
    for (int y = 0; y < h; ++y) {
        const uint32_t* srow = sbase + size_t(sy0 + y) * sstride + sx0;
        uint32_t* drow = dbase + size_t(int(dst.y) + y) * dstride + int(dst.x);
        for (int x = 0; x < w; ++x) {
            uint32_t s = srow[x];
            if (!source.transparent()) s |= 0xFF000000u;
            if (abase) {
                int ax = ax0 + x, ay = ay0 + y;
                uint32_t m = 0;
                if (ax >= 0 && ay >= 0 && ax < alphaBitmapData->width() &&
                    ay < alphaBitmapData->height())
                    m = abase[size_t(ay) * astride + ax] >> 24;
                // An opaque alpha bitmap leaves the source as it is.
                if (!alphaBitmapData->transparent()) m = 255;
                if (m != 255) {
                    // Each premultiplied channel is scaled by m / 255, rounded. With m = 128, a
                    // channel of 255 becomes (255 * 128 + 127) / 255 = 128.
                    auto scale = [m](uint32_t v) { return (v * m + 127) / 255; };
                    s = (scale(s >> 24) << 24) | (scale((s >> 16) & 255) << 16) |
                        (scale((s >> 8) & 255) << 8) | scale(s & 255);
                }
            }
            if (!mergeAlpha) {
                // Without an alpha channel here, the source's colour lands opaque.
                drow[x] = transparent_ ? s : (unpremultiply(s) | 0xFF000000u);
                continue;
            }
            // Premultiplied "over": the result is s + d * (255 - alpha) / 255. Alpha 255 replaces
            // d, and alpha 0 leaves d as it was.
            uint32_t inv = 255 - (s >> 24);
            if (inv == 0) {
                drow[x] = s;
            } else if (inv != 255) {
                uint32_t d = drow[x];
                auto ch = [&](int shift) {
                    return ((s >> shift) & 255) + (((d >> shift) & 255) * inv + 127) / 255;
                };
                // The clamp bounds each channel at 255. For example, alpha 64 over alpha 255 gives
                // 64 + (255 * 191 + 127) / 255 = 255.
                drow[x] = (std::min<uint32_t>(255, ch(24)) << 24) |
                          (std::min<uint32_t>(255, ch(16)) << 16) |
                          (std::min<uint32_t>(255, ch(8)) << 8) | std::min<uint32_t>(255, ch(0));
            }
        }
    }
    // Every pixel in dst of an opaque bitmap ends at alpha 255, whatever the mix produced.
    if (!transparent_) forceOpaque(dst);
    ++version_;
    for (const Rectangle& t : touched) recordDamage(t);
    if (!transparent_) return;
    // Replacing clears the destination's old ink first. The source's ink then takes its place.
    if (!mergeAlpha) removeInk(dst);
    for (const Rectangle& t : sourceInk) addInk(t);
}

// --- drawing ---

void BitmapData::recordDrawDamage(const DrawList& list, const std::optional<Rectangle>& clip) {
    std::vector<Rectangle> touched;
    for (const DrawCommand& cmd : list.commands()) {
        Rectangle bounds = cmd.bounds;
        if (clip) bounds = bounds.intersection(*clip);
        bounds = pixelsOf(bounds, width_, height_);
        if (bounds.isEmpty()) continue;
        // Fills, a positive alpha offset, which makes even clear pixels show, and opaque bitmaps
        // mark all of their bounds as ink. Any other bitmap marks only its ink, mapped through the
        // matrix.
        bool allInk = cmd.kind == DrawCommand::Kind::FILL || cmd.colorTransform.alphaOffset > 0 ||
                      !cmd.bitmap->transparent();
        if (allInk) {
            touched.push_back(bounds);
            continue;
        }
        for (Rectangle i : cmd.bitmap->ink()) {
            // Smoothing samples the neighbouring pixels, so each ink rectangle grows by one pixel
            // on every side.
            if (cmd.smoothing) i = {i.x - 1, i.y - 1, i.width + 2, i.height + 2};
            i = i.intersection(cmd.source);
            if (i.isEmpty()) continue;
            Rectangle t =
                pixelsOf(cmd.matrix.transformRect(i).intersection(bounds), width_, height_);
            if (!t.isEmpty()) touched.push_back(t);
        }
    }
    if (touched.empty()) return;
    // One version covers the whole list.
    ++version_;
    for (const Rectangle& t : touched) {
        recordDamage(t);
        addInk(t);
    }
}

void BitmapData::drawList(const DrawList& list, const std::optional<Rectangle>& clip) {
    drawnOn();
    if (!impl_->surface || list.empty()) return;
    // An empty clip would hide everything, so nothing is drawn or recorded.
    if (clip && clip->isEmpty()) return;
    if (!impl_->cr) impl_->cr = cairo_create(impl_->surface);
    cairo_t* cr = impl_->cr;
    // save and restore keep the shared context's matrix, clip and operator from leaking into the
    // next drawing.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    std::vector<Rectangle> region;
    if (clip) {
        region.push_back(*clip);
        cairo_backend::clipTo(cr, region);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_backend::run(cr, list, clip ? &region : nullptr);
    cairo_restore(cr);
    cairo_surface_flush(impl_->surface);
    // Damage follows the drawing: it is read from the commands, not from the surface.
    recordDrawDamage(list, clip);
}

void BitmapData::draw(const BitmapData& source, const std::optional<Matrix>& matrix,
                      const std::optional<ColorTransform>& colorTransform, BlendMode,
                      const std::optional<Rectangle>& clipRect, bool smoothing) {
    // An opaque picture over all of a deferred drawing hides it: it need not run.
    if (deferred_ && !clipRect && (!colorTransform || colorTransform->isIdentity()) &&
        !source.transparent() && &source != this && covers(source, matrix.value_or(Matrix()))) {
        runDependents();
        if (deferred_) {
            deferred_.reset();
            ink_.clear();  // clear again: what this drawing leaves is its own
        }
    }
    drawnOn();
    if (source.width() == 0 || source.height() == 0 || !impl_->surface) return;
    // Only a drawing with no clip and no colour change can be deferred.
    if (!clipRect && (!colorTransform || colorTransform->isIdentity()) &&
        deferDraw(source, matrix.value_or(Matrix()), smoothing))
        return;
    std::shared_ptr<BitmapData> copy;
    const BitmapData* src = &source;
    if (src == this) {  // Cairo cannot read and write one surface at once
        // Drawing a bitmap into itself reads from a clone.
        copy = clone();
        src = copy.get();
    }
    DrawList list;
    list.drawBitmap(*src, matrix.value_or(Matrix()), colorTransform.value_or(ColorTransform()),
                    smoothing);
    drawList(list, clipRect);
}

void BitmapData::draw(const DisplayObject& source, const std::optional<Matrix>& matrix,
                      const std::optional<ColorTransform>& colorTransform, BlendMode,
                      const std::optional<Rectangle>& clipRect, bool smoothing) {
    drawnOn();
    if (!impl_->surface) return;
    DrawList list;
    source.renderAsRoot(list, matrix.value_or(Matrix()), colorTransform.value_or(ColorTransform()));
    std::vector<std::shared_ptr<BitmapData>> copies;
    for (DrawCommand& cmd : list.commands()) {
        // The smoothing argument can switch smoothing on for every command but never off.
        if (smoothing) cmd.smoothing = true;
        if (cmd.bitmap == this) {
            // Each command that reads this bitmap gets its own clone of it.
            copies.push_back(clone());
            cmd.bitmap = copies.back().get();
        }
    }
    drawList(list, clipRect);
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    // Not through make_shared: the constructor that leaves the pixels unset is private.
    std::shared_ptr<BitmapData> copy(new BitmapData(width_, height_, transparent_, Pixels::UNSET));
    // The whole buffer is copied, row padding included. The const pixels() runs any pending
    // drawing first. Version and damage history start fresh in the copy, and the ink is carried
    // over.
    std::memcpy(copy->pixels_.get(), pixels(), size_t(stride_) * size_t(std::max(height_, 1)));
    copy->ink_ = ink_;
    return copy;
}

// --- pictures ---

std::string BitmapData::encodePng() const {
    return pictures::encodePng(pixels(), width_, height_, stride_, transparent_);
}

bool BitmapData::sizeAllowed(int64_t w, int64_t h) { return pictures::sizeAllowed(w, h); }

std::shared_ptr<BitmapData> BitmapData::fromBytes(const std::string& bytes,
                                                  const std::function<bool()>& stop) {
    std::shared_ptr<BitmapData> out;
    struct Into : pictures::Target {
        std::shared_ptr<BitmapData>& out;
        explicit Into(std::shared_ptr<BitmapData>& o) : out(o) {}
        // The decoder asks for rows once it knows the size. A size without area, or a failed
        // allocation, gives nullptr and no bitmap.
        uint32_t* rows(int width, int height, bool alpha, size_t& stride) override {
            if (width <= 0 || height <= 0) return nullptr;
            // Nothing may be thrown through the decoders' frames.
            try {
                out = std::shared_ptr<BitmapData>(
                    new BitmapData(width, height, alpha, Pixels::UNSET));
            } catch (...) {
                return nullptr;
            }
            // The stride is counted in pixels, not bytes.
            stride = size_t(out->stride_ / 4);
            return out->pixels_.get();
        }
    } target(out);
    // A failed or stopped decode, or one that never asked for rows, gives nullptr.
    if (!pictures::decode(bytes, target, stop) || !out) return nullptr;
    // Bounds in locals and one loop per kind: the rows' writes cannot then alias them.
    const int width = out->width_, height = out->height_;
    const size_t stride = size_t(out->stride_ / 4);
    uint32_t* const pixels = out->pixels_.get();
    bool anyInk = false;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + size_t(y) * stride;
        // A transparent picture is premultiplied in place, and any non-zero pixel means ink. An
        // opaque picture gets alpha 255 everywhere and so is always inked.
        if (out->transparent_) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = premultiply(row[x]);
                row[x] = p;
                anyInk |= p != 0;
            }
        } else {
            for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
            anyInk |= width > 0;
        }
    }
    // Ink is either the whole bitmap or none at all.
    if (anyInk) out->ink_.assign(1, out->rect());
    // The decoder wrote past Cairo, and rows are only requested for sizes with area, so the
    // surface exists and is marked dirty as a whole.
    cairo_surface_mark_dirty(out->impl_->surface);
    return out;
}

}  // namespace plat
