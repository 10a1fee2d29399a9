#include "platform/display/BitmapData.h"

#include <cairo.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/Error.h"
#include "platform/display/CairoBackend.h"
#include "platform/display/DisplayObject.h"
#include "platform/display/DrawList.h"

namespace plat {

using cairo_backend::premultiply;
using cairo_backend::unpremultiply;

namespace {

// Damage history kept per bitmap; past it the oldest entries collapse into their union. A
// viewer more than the kept entries behind gets that union, so the history must span more
// than a late frame of the busiest layer (the rain: 20 rectangles every 10 ms).
constexpr size_t kMaxDamageEntries = 512;
constexpr size_t kKeptDamageEntries = 256;
// Ink rectangles kept per bitmap; past it the two closest merge.
constexpr size_t kMaxInk = 48;

std::atomic<uint64_t> nextBitmapId{1};
std::atomic<uint64_t> epoch{1};

double area(const Rectangle& r) { return r.isEmpty() ? 0 : r.width * r.height; }

bool containsRect(const Rectangle& outer, const Rectangle& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

// Whole pixels covered by r (rounded outward), clipped to w x h.
Rectangle pixelsOf(const Rectangle& r, int w, int h) {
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
    double x0 = std::trunc(r.x), y0 = std::trunc(r.y);
    Rectangle t{x0, y0, std::trunc(r.width), std::trunc(r.height)};
    return t.intersection({0, 0, double(w), double(h)});
}

// Shrinks `ink` by the cleared rectangle where what remains is still one rectangle.
Rectangle subtractSide(const Rectangle& ink, const Rectangle& cleared) {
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

struct BitmapData::Impl {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    ~Impl() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
};

void BitmapData::FreePixels::operator()(uint32_t* p) const { std::free(p); }

BitmapData::BitmapData(int width, int height, bool transparent, Pixels pixels)
    : width_(width), height_(height), transparent_(transparent), stride_(0),
      impl_(std::make_unique<Impl>()), id_(nextBitmapId.fetch_add(1)) {
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        throw Error(u"Invalid BitmapData size " + fromUtf8(std::to_string(width)) + u"x" +
                    fromUtf8(std::to_string(height)));
    }
    stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, std::max(width, 1));
    const size_t count = size_t(stride_ / 4) * size_t(std::max(height, 1));
    // calloc of a large block maps fresh pages, which are zero already: no pass over them.
    void* memory = pixels == Pixels::ZEROED ? std::calloc(count, sizeof(uint32_t))
                                            : std::malloc(count * sizeof(uint32_t));
    if (!memory) throw std::bad_alloc();
    pixels_.reset(static_cast<uint32_t*>(memory));
    if (width > 0 && height > 0) {
        impl_->surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(pixels_.get()), CAIRO_FORMAT_ARGB32, width, height,
            stride_);
    }
}

BitmapData::BitmapData(int width, int height, bool transparent, uint32_t fillColor)
    : BitmapData(width, height, transparent,
                 premultiply(transparent ? fillColor : fillColor | 0xFF000000u) == 0 ? Pixels::ZEROED
                                                                                     : Pixels::UNSET) {
    if (!transparent_) fillColor |= 0xFF000000u;
    const uint32_t p = premultiply(fillColor);
    if (p == 0) return;
    // Every pixel, the padding at the end of each row included, once.
    const size_t count = size_t(stride_ / 4) * size_t(std::max(height_, 1));
    std::fill(pixels_.get(), pixels_.get() + count, p);
    if (width_ > 0 && height_ > 0) ink_.push_back(rect());
}

BitmapData::~BitmapData() = default;

void* BitmapData::nativeSurface() const { return impl_->surface; }

// --- damage and ink ---

uint64_t BitmapData::changeEpoch() { return epoch.load(std::memory_order_relaxed); }

void BitmapData::recordDamage(const Rectangle& r) {
    if (r.isEmpty()) return;
    epoch.fetch_add(1, std::memory_order_relaxed);
    // Drawn on: these pixels are the content now.
    resampledFrom_.reset();
    // An older rectangle inside this one tells a viewer nothing more: clearing a layer
    // repeats the rectangles its last drawing recorded.
    std::erase_if(damage_, [&](const DamageEntry& e) { return containsRect(r, e.rect); });
    if (damage_.size() >= kMaxDamageEntries) {
        size_t collapse = damage_.size() - kKeptDamageEntries;
        Rectangle u;
        uint64_t v = 0;
        for (size_t i = 0; i < collapse; ++i) {
            u = u.unionWith(damage_[i].rect);
            v = std::max(v, damage_[i].version);
        }
        damage_.erase(damage_.begin(), damage_.begin() + collapse);
        damage_.insert(damage_.begin(), DamageEntry{v, u});
    }
    damage_.push_back({version_, r});
    if (impl_->surface)
        cairo_surface_mark_dirty_rectangle(impl_->surface, int(r.x), int(r.y), int(r.width),
                                           int(r.height));
}

bool BitmapData::damageSince(uint64_t since, std::vector<Rectangle>& out) const {
    if (since >= version_) return true;
    if (since < historyStart_) return false;
    // Entries are in version order.
    auto first = std::partition_point(damage_.begin(), damage_.end(),
                                      [&](const DamageEntry& e) { return e.version <= since; });
    for (auto it = first; it != damage_.end(); ++it) out.push_back(it->rect);
    return true;
}

void BitmapData::setResampledFrom(std::shared_ptr<BitmapData> content) {
    // One level at most: a copy of a copy is a copy of the same content, and a content holds
    // none of its own, so no chain or cycle keeps old pixels alive.
    if (content) {
        if (auto deeper = content->resampledFrom()) {
            content = std::move(deeper);
        } else {
            content->resampledFrom_.reset();
        }
    }
    if (content.get() == this) content.reset();
    resampledFromVersion_ = content ? content->version_ : 0;
    resampledFrom_ = std::move(content);
}

std::shared_ptr<BitmapData> BitmapData::resampledFrom() const {
    if (!resampledFrom_ || resampledFrom_->version_ != resampledFromVersion_) return nullptr;
    return resampledFrom_;
}

void BitmapData::addInk(const Rectangle& r) {
    if (r.isEmpty()) return;
    for (const Rectangle& i : ink_)
        if (containsRect(i, r)) return;
    std::erase_if(ink_, [&](const Rectangle& i) { return containsRect(r, i); });
    ink_.push_back(r);
    if (ink_.size() <= kMaxInk) return;
    // Merge the pair whose union wastes the least area.
    size_t bi = 0, bj = 1;
    double best = -1;
    for (size_t i = 0; i < ink_.size(); ++i)
        for (size_t j = i + 1; j < ink_.size(); ++j) {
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
    std::erase_if(ink_, [&](const Rectangle& i) { return containsRect(cleared, i); });
    for (Rectangle& i : ink_)
        if (i.intersects(cleared)) i = subtractSide(i, cleared);
    std::erase_if(ink_, [](const Rectangle& i) { return i.isEmpty(); });
}

void BitmapData::changed(const Rectangle& r, bool inked) {
    if (r.isEmpty()) return;
    ++version_;
    recordDamage(r);
    if (inked) addInk(r);
}

void BitmapData::markDirty(const Rectangle& r) {
    changed(pixelsOf(r, width_, height_), true);
}

uint32_t* BitmapData::pixels() {
    if (impl_->surface) cairo_surface_flush(impl_->surface);
    return pixels_.get();
}

const uint32_t* BitmapData::pixels() const {
    if (impl_->surface) cairo_surface_flush(impl_->surface);
    return pixels_.get();
}

// --- pixel operations ---

namespace {

void fillPixels(uint32_t* base, int stride, const Rectangle& r, uint32_t value) {
    int x0 = int(r.x), y0 = int(r.y), w = int(r.width), h = int(r.height);
    for (int y = y0; y < y0 + h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(base) +
                                                    size_t(y) * stride) + x0;
        if (value == 0)
            std::memset(row, 0, size_t(w) * 4);
        else
            std::fill(row, row + w, value);
    }
}

}  // namespace

void BitmapData::fillRect(const Rectangle& r, uint32_t color) {
    Rectangle area = argumentRect(r, width_, height_);
    if (area.isEmpty()) return;
    if (!transparent_) color |= 0xFF000000u;
    uint32_t value = premultiply(color);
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
            fillPixels(pixels_.get(), stride_, h, 0);
            recordDamage(h);
        }
        removeInk(area);
        return;
    }
    fillPixels(pixels_.get(), stride_, area, value);
    changed(area, true);
}

uint32_t BitmapData::getPixel32(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint32_t p = pixels()[size_t(y) * (stride_ / 4) + x];
    if (!transparent_) p |= 0xFF000000u;
    return unpremultiply(p);
}

void BitmapData::setPixel32(int x, int y, uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (!transparent_) argb |= 0xFF000000u;
    uint32_t value = premultiply(argb);
    uint32_t& p = pixels()[size_t(y) * (stride_ / 4) + x];
    if (p == value) return;
    p = value;
    changed({double(x), double(y), 1, 1}, value != 0);
}

void BitmapData::forceOpaque(const Rectangle& r) {
    int x0 = int(r.x), y0 = int(r.y), w = int(r.width), h = int(r.height);
    for (int y = y0; y < y0 + h; ++y) {
        uint32_t* row = pixels_.get() + size_t(y) * (stride_ / 4) + x0;
        for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
    }
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect,
                            const Point& destPoint, const BitmapData* alphaBitmapData,
                            std::optional<Point> alphaPoint, bool mergeAlpha) {
    if (!std::isfinite(destPoint.x) || !std::isfinite(destPoint.y)) return;
    Rectangle src = argumentRect(sourceRect, source.width(), source.height());
    if (src.isEmpty()) return;
    // Where the (clipped) source lands, clipped to this bitmap.
    double dx = std::trunc(destPoint.x) + (src.x - std::trunc(sourceRect.x));
    double dy = std::trunc(destPoint.y) + (src.y - std::trunc(sourceRect.y));
    Rectangle dst = Rectangle{dx, dy, src.width, src.height}.intersection(rect());
    if (dst.isEmpty()) return;
    int sx0 = int(src.x + (dst.x - dx)), sy0 = int(src.y + (dst.y - dy));
    int w = int(dst.width), h = int(dst.height);
    int ax0 = 0, ay0 = 0;
    if (alphaBitmapData) {
        Point ap = alphaPoint.value_or(Point{});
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
    std::vector<Rectangle> sourceInk = touched;
    if (!mergeAlpha || !transparent_) {
        for (const Rectangle& i : ink_) {
            Rectangle t = i.intersection(dst);
            if (!t.isEmpty()) touched.push_back(t);
        }
    }
    if (touched.empty()) return;

    // Read the source first when it is this bitmap (overlapping copies).
    std::vector<uint32_t> tmp;
    const uint32_t* sbase = source.pixels();
    int sstride = source.stride() / 4;
    if (&source == this) {
        tmp.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&tmp[size_t(y) * w], sbase + size_t(sy0 + y) * sstride + sx0, size_t(w) * 4);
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
                if (!alphaBitmapData->transparent()) m = 255;
                if (m != 255) {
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
            uint32_t inv = 255 - (s >> 24);
            if (inv == 0) {
                drow[x] = s;
            } else if (inv != 255) {
                uint32_t d = drow[x];
                auto ch = [&](int shift) {
                    return ((s >> shift) & 255) + (((d >> shift) & 255) * inv + 127) / 255;
                };
                drow[x] = (std::min<uint32_t>(255, ch(24)) << 24) | (std::min<uint32_t>(255, ch(16)) << 16) |
                          (std::min<uint32_t>(255, ch(8)) << 8) | std::min<uint32_t>(255, ch(0));
            }
        }
    }
    if (!transparent_) forceOpaque(dst);
    ++version_;
    for (const Rectangle& t : touched) recordDamage(t);
    if (!transparent_) return;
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
        bool allInk = cmd.kind == DrawCommand::Kind::FILL || cmd.colorTransform.alphaOffset > 0 ||
                      !cmd.bitmap->transparent();
        if (allInk) {
            touched.push_back(bounds);
            continue;
        }
        for (Rectangle i : cmd.bitmap->ink()) {
            if (cmd.smoothing) i = {i.x - 1, i.y - 1, i.width + 2, i.height + 2};
            i = i.intersection(cmd.source);
            if (i.isEmpty()) continue;
            Rectangle t = pixelsOf(cmd.matrix.transformRect(i).intersection(bounds), width_, height_);
            if (!t.isEmpty()) touched.push_back(t);
        }
    }
    if (touched.empty()) return;
    ++version_;
    for (const Rectangle& t : touched) {
        recordDamage(t);
        addInk(t);
    }
}

void BitmapData::drawList(const DrawList& list, const std::optional<Rectangle>& clip) {
    if (!impl_->surface || list.empty()) return;
    if (clip && clip->isEmpty()) return;
    if (!impl_->cr) impl_->cr = cairo_create(impl_->surface);
    cairo_t* cr = impl_->cr;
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
    recordDrawDamage(list, clip);
}

void BitmapData::draw(const BitmapData& source, const std::optional<Matrix>& matrix,
                      const std::optional<ColorTransform>& colorTransform, BlendMode,
                      const std::optional<Rectangle>& clipRect, bool smoothing) {
    if (source.width() == 0 || source.height() == 0 || !impl_->surface) return;
    std::shared_ptr<BitmapData> copy;
    const BitmapData* src = &source;
    if (src == this) {  // Cairo cannot read and write one surface at once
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
    if (!impl_->surface) return;
    DrawList list;
    source.renderAsRoot(list, matrix.value_or(Matrix()), colorTransform.value_or(ColorTransform()));
    std::vector<std::shared_ptr<BitmapData>> copies;
    for (DrawCommand& cmd : list.commands()) {
        if (smoothing) cmd.smoothing = true;
        if (cmd.bitmap == this) {
            copies.push_back(clone());
            cmd.bitmap = copies.back().get();
        }
    }
    drawList(list, clipRect);
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    // Not through make_shared: the constructor that leaves the pixels unset is private.
    std::shared_ptr<BitmapData> copy(new BitmapData(width_, height_, transparent_, Pixels::UNSET));
    std::memcpy(copy->pixels_.get(), pixels(), size_t(stride_) * size_t(std::max(height_, 1)));
    copy->ink_ = ink_;
    return copy;
}

// --- encoding and decoding ---

namespace {

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The two formats the game's pictures come in; every other is refused unread.
enum class Codec { None, Png, Jpeg };

uint32_t be32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

Codec codecOf(const std::string& b) {
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return Codec::Png;
    if (b.size() >= 3 && b.compare(0, 3, "\xFF\xD8\xFF") == 0) return Codec::Jpeg;
    return Codec::None;
}

// Whether a PNG's header announces a size within the limits; one too short to tell is
// refused, it would not decode either.
bool pngSizeAllowed(const std::string& b) {
    return b.size() >= 24 && BitmapData::sizeAllowed(be32(b, 16), be32(b, 20));
}

// libjpeg reports a fatal fault by calling error_exit, which must not return.
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

// The work a JPEG's scans may ask for, in passes over the picture's blocks. Each scan of a
// progressive picture walks every block of the components it covers, even a scan that
// carries no data: 10,000 empty scans over an 8192 x 4096 picture take half a minute and fit
// in 100 KB. Encoders ask for far less: libjpeg's own progression, which its tools and most
// programs use, walks each block 6 times at most (grey and CMYK; 4.7 to 5.3 for colour).
// A picture whose scans ask for more is refused at the first scan past the bound: up to it,
// the scans cost a small part of what a large progressive picture costs anyway.
constexpr uint64_t kMaxJpegPasses = 16;

// libjpeg calls the monitor before each row and each scan it reads: it counts the blocks of
// every new scan and refuses the picture past the bound, and gives up when told to stop.
struct JpegProgress {
    jpeg_progress_mgr mgr;
    const std::function<bool()>* stop;
    uint64_t pictureBlocks = 0;  // of every component
    uint64_t scanBlocks = 0;     // of the scans met so far
    int scan = 0;
};

uint64_t blocksOf(const jpeg_component_info& c) {
    return uint64_t(c.width_in_blocks) * c.height_in_blocks;
}

void jpegMonitor(j_common_ptr common) {
    auto* progress = reinterpret_cast<JpegProgress*>(common->progress);
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number != progress->scan) {
        progress->scan = info->input_scan_number;
        for (int i = 0; i < info->comps_in_scan; ++i)
            progress->scanBlocks += blocksOf(*info->cur_comp_info[i]);
        if (progress->scanBlocks > kMaxJpegPasses * progress->pictureBlocks) jpegFail(common);
    }
    if (*progress->stop && (*progress->stop)()) jpegFail(common);
}

// Where a decoder writes: called once with the picture's size, it gives the first row of an
// ARGB32 buffer and its stride in pixels, or null to give up.
struct PictureTarget {
    virtual uint32_t* rows(int width, int height, size_t& stride) = 0;
    virtual ~PictureTarget() = default;
};

// Decodes a JPEG with libjpeg: the announced size is checked before anything is allocated,
// and CMYK pictures (YCCK included) are turned into RGB, inverted as Adobe writes them. Only
// libjpeg's own frames lie between the longjmp and its setjmp, so nothing is left unfreed.
bool decodeJpeg(const std::string& bytes, PictureTarget& target,
                const std::function<bool()>& stop) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = jpegFail;
    errors.mgr.output_message = jpegQuiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    JpegProgress progress{{}, &stop};
    progress.mgr.progress_monitor = jpegMonitor;
    info.progress = &progress.mgr;
    // A progressive picture keeps all its coefficients (2 bytes a sample) until the end: this
    // holds those of the largest picture allowed in four full-size components, with room to
    // work; past it decoding fails instead of growing.
    info.mem->max_memory_to_use = long(BitmapData::kMaxPixels * 4 * 2 + (32 << 20));
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (!BitmapData::sizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    for (int i = 0; i < info.num_components; ++i)
        progress.pictureBlocks += blocksOf(info.comp_info[i]);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool inverted = cmyk && info.saw_Adobe_marker;
    // Straight into the buffer's byte order: B, G, R, A in memory on a little-endian machine.
    info.out_color_space =
        cmyk ? JCS_CMYK : (std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB);
    jpeg_start_decompress(&info);
    size_t stride = 0;
    uint32_t* out = target.rows(int(info.output_width), int(info.output_height), stride);
    if (!out) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Freed with the decompressor.
    JSAMPARRAY scratch =
        cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                         info.output_width * 4, 1)
             : nullptr;
    while (info.output_scanline < info.output_height) {
        uint32_t* row = out + size_t(info.output_scanline) * stride;
        if (!cmyk) {
            JSAMPROW line = reinterpret_cast<JSAMPROW>(row);
            jpeg_read_scanlines(&info, &line, 1);
            continue;
        }
        jpeg_read_scanlines(&info, scratch, 1);
        const unsigned char* s = scratch[0];
        for (JDIMENSION x = 0; x < info.output_width; ++x, s += 4) {
            // Ink of each channel, 0 none to 255 full; K darkens all three.
            auto ink = [&](int i) { return inverted ? 255u - s[i] : unsigned(s[i]); };
            const unsigned k = 255u - ink(3);
            auto light = [&](int i) { return ((255u - ink(i)) * k + 127u) / 255u; };
            row[x] = 0xFF000000u | (light(0) << 16) | (light(1) << 8) | light(2);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Whether bytes that look like a PNG lack an IDAT after whole chunks: such a file cannot
// decode, and is refused before anything is allocated for it.
bool pngHeaderIncomplete(const std::string& bytes) {
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const uint32_t length = be32(bytes, at);
        if (bytes.compare(at + 4, 4, "IDAT") == 0) return false;
        if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) return true;
        at += 12 + size_t(length);
    }
    return true;
}

struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
};

void pngRead(png_structp png, png_bytep out, size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > src->size - src->at) png_error(png, "the bytes end inside the picture");
    std::memcpy(out, src->data + src->at, length);
    src->at += length;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void pngQuiet(png_structp, png_const_charp) {}

// Decodes a PNG with libpng into straight (not premultiplied) ARGB32 rows: palette, grey and
// 16-bit pictures are expanded, and a transparency chunk becomes alpha. Sets `alpha` when the
// picture can hold transparency (an alpha channel, a palette or a transparency chunk). Only
// libpng's own frames lie between its longjmp and the setjmp here.
bool decodePng(const std::string& bytes, PictureTarget& target, bool& alpha,
               const std::function<bool()>& stop) {
    PngSource src{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, pngRead);
    png_set_user_limits(png, BitmapData::kMaxSide, BitmapData::kMaxSide);
    // The pixels need the critical chunks and transparency alone. libpng would inflate and
    // keep every text chunk (up to 8 MB each, any number of them), colour profile and unknown
    // chunk: -1 names every ancillary chunk it knows but tRNS, and with the unknown ones
    // they are skipped, read through a small buffer on the stack and dropped.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (!BitmapData::sizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || colorType == PNG_COLOR_TYPE_PALETTE || transparency;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // The buffer's byte order: B, G, R, A in memory on a little-endian machine.
    constexpr bool little = std::endian::native == std::endian::little;
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !transparency)
        png_set_filler(png, 0xFF, little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    if (little) png_set_bgr(png);
    else png_set_swap_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size_t stride = 0;
    uint32_t* out = png_get_rowbytes(png, info) == size_t(width) * 4
                        ? target.rows(int(width), int(height), stride)
                        : nullptr;
    if (!out) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (stop && stop()) png_longjmp(png, 1);
            png_read_row(png, reinterpret_cast<png_bytep>(out + size_t(y) * stride), nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::string BitmapData::encodePng() const {
    std::string out;
    int w = std::max(width_, 1), h = std::max(height_, 1);
    // Cairo cannot write an empty image: a 0-sized bitmap encodes as one transparent pixel.
    std::vector<uint32_t> blank;
    unsigned char* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels()));
    int stride = stride_;
    if (width_ == 0 || height_ == 0) {
        blank.assign(1, 0);
        data = reinterpret_cast<unsigned char*>(blank.data());
        stride = 4;
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        data, transparent_ ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h, stride);
    cairo_surface_write_to_png_stream(s, appendBytes, &out);
    cairo_surface_destroy(s);
    return out;
}

bool BitmapData::sizeAllowed(int64_t w, int64_t h) {
    return w >= 0 && h >= 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

std::shared_ptr<BitmapData> BitmapData::fromBytes(const std::string& bytes,
                                                  const std::function<bool()>& stop) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return nullptr;
    const Codec codec = codecOf(bytes);
    std::shared_ptr<BitmapData> out;
    bool hasAlpha = false;
    struct Target : PictureTarget {
        std::shared_ptr<BitmapData>& out;
        const bool& alpha;
        Target(std::shared_ptr<BitmapData>& o, const bool& a) : out(o), alpha(a) {}
        uint32_t* rows(int width, int height, size_t& stride) override {
            if (width <= 0 || height <= 0) return nullptr;
            // Nothing may be thrown through the decoders' frames.
            try {
                out = std::shared_ptr<BitmapData>(new BitmapData(width, height, alpha, Pixels::UNSET));
            } catch (...) {
                return nullptr;
            }
            stride = size_t(out->stride_ / 4);
            return out->pixels_.get();
        }
    } target(out, hasAlpha);
    if (codec == Codec::Jpeg) {
        if (!decodeJpeg(bytes, target, stop)) return nullptr;
    } else {
        if (codec != Codec::Png || !pngSizeAllowed(bytes) || pngHeaderIncomplete(bytes)) return nullptr;
        if (!decodePng(bytes, target, hasAlpha, stop)) return nullptr;
    }
    bool anyInk = false;
    for (int y = 0; y < out->height_; ++y) {
        uint32_t* row = out->pixels_.get() + size_t(y) * (out->stride_ / 4);
        for (int x = 0; x < out->width_; ++x) {
            const uint32_t p = hasAlpha ? premultiply(row[x]) : (row[x] | 0xFF000000u);
            row[x] = p;
            anyInk |= p != 0;
        }
    }
    if (anyInk) out->ink_.assign(1, out->rect());
    cairo_surface_mark_dirty(out->impl_->surface);
    return out;
}

}  // namespace plat
