/*
 * Implements the stage's damage-tracked composition and its pointer-event routing. compose builds
 * a draw list from the tree, and collectDamage compares it with the list kept from the last
 * compose, matching commands by owner and index. normalize then turns that float damage into
 * merged integer rectangles clipped to the buffer, and the Cairo backend redraws only that region.
 * The pointer methods first call updateOver, so out and over events come before move, down or up;
 * they find targets through objectUnderPoint and findTarget, keep weak references to the hovered
 * and pressed objects, and refresh SimpleButton states through refreshButtons.
 */
#include "platform/display/Stage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/Error.h"
#include "platform/display/BitmapData.h"
#include "platform/display/CairoBackend.h"
#include "platform/display/SimpleButton.h"
#include "platform/events/MouseEvent.h"

namespace plat {

namespace {

// Past this many rectangles the stage composes their union instead.
constexpr size_t kMaxRects = 64;
// Past this many before merging too (merging costs the square of the count). A frame that
// comes late after several rain steps brings a few hundred.
constexpr size_t kMaxRawRects = 1024;

// Identifies a draw command across frames by the object that emitted it and its index among that
// object's commands.
struct CommandKey {
    const void* owner;
    uint32_t index;
    bool operator==(const CommandKey&) const = default;
};

struct CommandKeyHash {
    size_t operator()(const CommandKey& k) const {
        // A collision only slows the lookup, because operator== compares both fields.
        return std::hash<const void*>()(k.owner) * 31 + k.index;
    }
};

// Everything but the bitmap's version: equal means the same pixels, unless the bitmap changed.
bool sameState(const DrawCommand& a, const DrawCommand& b) {
    // A difference in any of these makes collectDamage damage both the old and the new bounds; a
    // change in the bitmap's version alone goes through the bitmap's own damage record instead.
    return a.kind == b.kind && a.bitmapId == b.bitmapId && a.source == b.source &&
           a.color == b.color && a.matrix == b.matrix && a.colorTransform == b.colorTransform &&
           a.smoothing == b.smoothing && a.clip == b.clip && a.contentVersion == b.contentVersion;
}

// Computed in 64 bits so that large rectangles cannot overflow int.
long long areaOf(const Stage::IntRect& r) { return (long long)r.w * r.h; }

// Returns the bounding box of the two, e.g. {0,0,10,10} and {20,5,5,5} give {0,0,25,10}.
Stage::IntRect unite(const Stage::IntRect& a, const Stage::IntRect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

long long overlapOf(const Stage::IntRect& a, const Stage::IntRect& b) {
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 < x0 || y1 < y0) return -1;  // apart (touching counts as 0)
    return (long long)(x1 - x0) * (y1 - y0);
}

// Rounds outward to whole pixels and clips to the buffer; then merges rectangles whose union
// costs little more than the two (overlapping or touching neighbours), and falls back to one
// union when too many remain.
std::vector<Stage::IntRect> normalize(const std::vector<Rectangle>& damage, int w, int h) {
    // Rounding goes outward and then clamps to the buffer, e.g. {-2.5, 3.2, 10, 1} in a 100-wide
    // buffer: x0 = max(0, -3) = 0, x1 = min(100, ceil(7.5)) = 8, y0 = 3, y1 = ceil(4.2) = 5,
    // giving {0,3,8,2}.
    std::vector<Stage::IntRect> rects;
    rects.reserve(damage.size());
    for (const Rectangle& r : damage) {
        // Empty and non-finite rectangles are skipped before any conversion to int.
        if (r.isEmpty() || !std::isfinite(r.x) || !std::isfinite(r.y) ||
            !std::isfinite(r.right()) || !std::isfinite(r.bottom()))
            continue;
        int x0 = int(std::max(0.0, std::floor(r.x))), y0 = int(std::max(0.0, std::floor(r.y)));
        int x1 = int(std::min(double(w), std::ceil(r.right())));
        int y1 = int(std::min(double(h), std::ceil(r.bottom())));
        // A rectangle wholly outside the buffer ends up with x1 <= x0 or y1 <= y0 and is dropped
        // here.
        if (x1 > x0 && y1 > y0) rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    // Called only after the count has passed a limit, so rects[0] exists.
    auto unionAll = [&] {
        Stage::IntRect u = rects[0];
        for (const auto& r : rects) u = unite(u, r);
        return std::vector<Stage::IntRect>{u};
    };
    // Skips the quadratic merge when there are too many rectangles.
    if (rects.size() > kMaxRawRects) return unionAll();
    // Grow each rectangle by every later one worth merging into it; a grown rectangle is
    // checked again against the rest.
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size();) {
            long long inter = overlapOf(rects[i], rects[j]);
            if (inter >= 0) {
                Stage::IntRect u = unite(rects[i], rects[j]);
                long long covered = areaOf(rects[i]) + areaOf(rects[j]) - inter;
                // Merges when the union is at most 1.25 times the area the pair covers. Two
                // touching 10x10 squares side by side cover 200 and unite into 200, so they merge.
                // Two squares touching only at a corner unite into 400, and 1600 > 1000, so they
                // stay apart.
                if (areaOf(u) * 4 <= covered * 5) {
                    rects[i] = u;
                    // Swap-remove: the last rectangle takes j's place, so order is not kept, and j
                    // restarts because the grown rectangle may now merge with ones already passed.
                    rects[j] = rects.back();
                    rects.pop_back();
                    j = i + 1;
                    continue;
                }
            }
            ++j;
        }
    }
    if (rects.size() > kMaxRects) return unionAll();
    return rects;
}

// Drops empty rectangles so that they never reach normalize.
void addDamage(std::vector<Rectangle>& out, const Rectangle& r) {
    if (!r.isEmpty()) out.push_back(r);
}

}  // namespace

// Wraps a Cairo image surface and context around the caller's pixel memory, and reuses them while
// the pointer, size and stride stay the same.
struct Stage::Backend {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    uint64_t epoch = 0;  // BitmapData::changeEpoch() at the last compose

    ~Backend() { release(); }
    // Destroys the context before its surface and nulls both, so a second call or the destructor
    // destroys nothing twice. The pixel memory stays the caller's, as with
    // cairo_image_surface_create_for_data.
    void release() {
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
    }
    cairo_t* target(const PixelBuffer& b) {
        if (surface && b.pixels == pixels && b.width == width && b.height == height &&
            b.stride == stride)
            return cr;
        // The cached pointer and stride are overwritten here as well, and compose compares them to
        // detect a new buffer.
        release();
        pixels = b.pixels;
        width = b.width;
        height = b.height;
        stride = b.stride;
        surface =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(b.pixels),
                                                CAIRO_FORMAT_ARGB32, b.width, b.height, b.stride);
        cr = cairo_create(surface);
        return cr;
    }
};

// Negative sizes become 0 and the colour's top byte is dropped; the stage records itself as its
// own stage.
Stage::Stage(int width, int height, uint32_t color)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      color_(color & 0xFFFFFF),
      backend_(std::make_unique<Backend>()) {
    stage_ = this;
}

Stage::~Stage() = default;

void Stage::handleError(std::exception_ptr error) {
    // A null error becomes an Error with message "null", so both listeners and the rethrow always
    // have an exception.
    if (!error) error = std::make_exception_ptr(Error(u"null"));
    UncaughtErrorEvent event(UncaughtErrorEvent::UNCAUGHT_ERROR, true, true, error);
    uncaughtErrors_.dispatchEvent(event);
    // Rethrows the original exception; the method returns normally only when a listener prevented
    // the default.
    if (!event.isDefaultPrevented()) std::rethrow_exception(error);
}

void Stage::setSize(int width, int height) {
    // e.g. setSize(-5, 10) on a 0x10 stage clamps to (0, 10), which is equal, so no resize is
    // dispatched.
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    fullDamage_ = true;
    Event e(Event::RESIZE);
    dispatchEvent(e);
}

void Stage::setColor(uint32_t color) {
    color &= 0xFFFFFF;
    if (color == color_) return;
    color_ = color;
    fullDamage_ = true;
}

// --- rendering ---

DrawList Stage::buildDrawList() const {
    DrawList list;
    // Top-level children render in index order with identity matrix and colour transform, so later
    // ones draw over earlier ones.
    for (int i = 0, n = numChildren(); i < n; ++i)
        renderChildAt(i)->render(list, Matrix(), ColorTransform());
    return list;
}

bool Stage::hasDamage() const {
    // The bitmap epoch is global, so a change to any BitmapData counts as possible damage.
    return fullDamage_ || treeDirty_ || BitmapData::changeEpoch() != backend_->epoch;
}

std::vector<Stage::IntRect> Stage::collectDamage(const DrawList& next, int bw, int bh) {
    // The first compose always lands here, since the last buffer size starts at -1.
    if (fullDamage_ || bw != lastBufferWidth_ || bh != lastBufferHeight_) return {{0, 0, bw, bh}};

    std::vector<Rectangle> damage;
    const auto& before = last_.commands();
    std::unordered_map<CommandKey, size_t, CommandKeyHash> index;
    index.reserve(before.size() * 2);
    // emplace keeps the first index when two old commands share a key.
    for (size_t j = 0; j < before.size(); ++j)
        index.emplace(CommandKey{before[j].owner, before[j].ownerIndex}, j);
    std::vector<char> matched(before.size(), 0);
    std::vector<Rectangle> changed;
    long maxOld = -1;
    for (const DrawCommand& cmd : next.commands()) {
        auto it = index.find(CommandKey{cmd.owner, cmd.ownerIndex});
        // An unknown key, or one already matched by an earlier new command, is treated as a new
        // command.
        if (it == index.end() || matched[it->second]) {
            addDamage(damage, cmd.bounds);
            continue;
        }
        size_t j = it->second;
        matched[j] = 1;
        const DrawCommand& old = before[j];
        // maxOld is the highest old index matched so far. With old order A(0), B(1) and new order
        // B, A, A maps to 0 < 1 and counts as reordered, so its paint order changed and both its
        // bounds are damaged.
        bool reordered = long(j) < maxOld;
        maxOld = std::max(maxOld, long(j));
        if (!sameState(cmd, old) || reordered) {
            addDamage(damage, old.bounds);
            addDamage(damage, cmd.bounds);
            continue;
        }
        // A non-bitmap command, or a bitmap with an unchanged version, needs no redraw.
        if (cmd.kind != DrawCommand::Kind::BITMAP || cmd.bitmapVersion == old.bitmapVersion)
            continue;
        changed.clear();
        // When the bitmap cannot report its changed rectangles since that version, the whole
        // command is damaged.
        if (!cmd.bitmap->damageSince(old.bitmapVersion, changed)) {
            addDamage(damage, cmd.bounds);
            continue;
        }
        for (Rectangle r : changed) {
            // Smoothing reads neighbouring pixels, so each change grows by one pixel per side,
            // e.g. {5,5,2,2} becomes {4,4,4,4}.
            if (cmd.smoothing) r = {r.x - 1, r.y - 1, r.width + 2, r.height + 2};
            addDamage(
                damage,
                cmd.matrix.transformRect(r.intersection(cmd.source)).intersection(cmd.bounds));
        }
    }
    // Old commands that went unmatched are gone, so the area they covered is redrawn.
    for (size_t j = 0; j < before.size(); ++j)
        if (!matched[j]) addDamage(damage, before[j].bounds);
    return normalize(damage, bw, bh);
}

std::vector<Stage::IntRect> Stage::compose(PixelBuffer& target) {
    // A null or empty buffer composes nothing and leaves the damage state as it was.
    if (!target.pixels || target.width <= 0 || target.height <= 0) return {};
    // Another buffer does not hold what the last compose left.
    if (target.pixels != backend_->pixels || target.stride != backend_->stride) fullDamage_ = true;
    // Returns without building a draw list when nothing changed and the buffer size is the same.
    if (!hasDamage() && target.width == lastBufferWidth_ && target.height == lastBufferHeight_)
        return {};
    DrawList next = buildDrawList();
    std::vector<IntRect> rects = collectDamage(next, target.width, target.height);
    // The damage can still be empty when the tree was dirty but the draw list came out the same;
    // the bookkeeping below runs anyway.
    if (!rects.empty()) {
        cairo_t* cr = backend_->target(target);
        std::vector<Rectangle> region;
        region.reserve(rects.size());
        for (const IntRect& r : rects)
            region.push_back({double(r.x), double(r.y), double(r.w), double(r.h)});
        cairo_backend::composeInto({target.pixels, target.width, target.height, target.stride}, cr,
                                   color_, next, region);
        // Flushes Cairo's pending drawing into the caller's pixels before they are read.
        cairo_surface_flush(backend_->surface);
    }
    // The new list becomes the baseline for the next diff, and the epoch is saved so that
    // hasDamage sees later bitmap changes.
    last_ = std::move(next);
    lastBufferWidth_ = target.width;
    lastBufferHeight_ = target.height;
    fullDamage_ = false;
    treeDirty_ = false;
    backend_->epoch = BitmapData::changeEpoch();
    return rects;
}

std::shared_ptr<BitmapData> Stage::renderToBitmap() {
    // Opaque, sized to the stage rather than to any buffer, and filled with the stage colour.
    auto out = std::make_shared<BitmapData>(width_, height_, false, 0xFF000000u | color_);
    out->drawList(buildDrawList());
    return out;
}

// --- pointer input ---

namespace {

// Returns the deepest target under the point within obj, or null. A SimpleButton is a leaf whose
// states are never searched.
DisplayObject* findTarget(DisplayObject* obj, double x, double y) {
    if (!obj->visible()) return nullptr;
    if (auto* button = dynamic_cast<SimpleButton*>(obj))
        return button->mouseEnabled() && button->hitsButton(x, y) ? button : nullptr;
    auto* container = dynamic_cast<DisplayObjectContainer*>(obj);
    if (!container) {
        return obj->isInteractive() && obj->mouseEnabled() && obj->hitTestPoint(x, y) ? obj
                                                                                      : nullptr;
    }
    // Children are tried from topmost to bottom. An interactive child's target wins; a hit on a
    // non-interactive child makes the container the target, but only if the container is mouse
    // enabled.
    if (container->mouseChildren()) {
        for (int i = container->numChildren() - 1; i >= 0; --i) {
            DisplayObject* child = container->renderChildAt(i);
            if (!child->visible()) continue;
            if (child->isInteractive()) {
                if (DisplayObject* t = findTarget(child, x, y)) return t;
            } else if (container->mouseEnabled() && child->hitTestPoint(x, y)) {
                return container;
            }
        }
    } else if (container->mouseEnabled() && container->hitTestPoint(x, y)) {
        return container;
    }
    // Otherwise a point inside the container's content bounds, in local coordinates, still hits
    // it; a non-invertible matrix rules this out.
    if (container->mouseEnabled()) {
        Matrix m = container->concatenatedMatrix();
        if (m.isInvertible()) {
            m.invert();
            Point local = m.transformPoint({x, y});
            if (container->contentBounds().contains(local.x, local.y)) return container;
        }
    }
    return nullptr;
}

}  // namespace

// A hit on a non-interactive top-level child stops the search and gives the stage, which is also
// the result when nothing is hit.
DisplayObject* Stage::objectUnderPoint(double x, double y) {
    for (int i = numChildren() - 1; i >= 0; --i) {
        DisplayObject* child = renderChildAt(i);
        if (!child->visible()) continue;
        if (child->isInteractive()) {
            if (DisplayObject* t = findTarget(child, x, y)) return t;
        } else if (child->hitTestPoint(x, y)) {
            return this;
        }
    }
    return this;
}

std::shared_ptr<DisplayObject> Stage::lockOr(const std::weak_ptr<DisplayObject>& w) const {
    return w.lock();
}

void Stage::dispatchMouse(DisplayObject* target, const char16_t* type, double x, double y) {
    // Ignores a null target. The event bubbles and carries stage coordinates and the button state.
    if (!target) return;
    MouseEvent e(type, true, x, y);
    e.buttonDown = buttonDown_;
    target->dispatchEvent(e);
}

// The current over and pressed objects are included, so a button that enters or leaves either role
// gets updated. Objects that are not buttons are skipped, and repeats only set the same state
// again.
void Stage::refreshButtons(DisplayObject* a, DisplayObject* b) {
    auto over = lockOr(over_);
    auto pressed = lockOr(pressed_);
    DisplayObject* candidates[] = {a, b, over.get(), pressed.get()};
    for (DisplayObject* c : candidates) {
        if (auto* button = dynamic_cast<SimpleButton*>(c))
            button->setPointer(button == over.get(), buttonDown_ && button == pressed.get());
    }
}

void Stage::updateOver(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    DisplayObject* hit = objectUnderPoint(x, y);
    std::shared_ptr<DisplayObject> old = lockOr(over_);
    // over_ holds only shared objects, so overStage_ stands for the stage when it is the hovered
    // target.
    DisplayObject* oldTarget = old ? old.get() : (overStage_ ? this : nullptr);
    if (hit == oldTarget) return;
    std::shared_ptr<DisplayObject> keep = hit == this ? nullptr : hit->weak_from_this().lock();
    over_ = keep;
    overStage_ = hit == this;
    // An old target no longer on this stage gets no out event. Out comes before over, and buttons
    // update after both.
    if (oldTarget && oldTarget->stage() == this)
        dispatchMouse(oldTarget, MouseEvent::MOUSE_OUT, x, y);
    dispatchMouse(hit, MouseEvent::MOUSE_OVER, x, y);
    refreshButtons(oldTarget, hit);
}

void Stage::pointerMove(double x, double y) {
    updateOver(x, y);
    DisplayObject* t = objectUnderPoint(x, y);
    // Keeps the target alive until this method returns.
    auto keep = t == this ? nullptr : t->weak_from_this().lock();
    dispatchMouse(t, MouseEvent::MOUSE_MOVE, x, y);
}

void Stage::pointerDown(double x, double y) {
    updateOver(x, y);
    DisplayObject* t = objectUnderPoint(x, y);
    auto keep = t == this ? nullptr : t->weak_from_this().lock();
    buttonDown_ = true;
    // Records where the press started, for the click test in pointerUp.
    pressed_ = keep;
    pressedStage_ = t == this;
    // Buttons switch to their down state before the MOUSE_DOWN listeners run.
    refreshButtons(t, nullptr);
    dispatchMouse(t, MouseEvent::MOUSE_DOWN, x, y);
}

void Stage::pointerUp(double x, double y) {
    updateOver(x, y);
    DisplayObject* t = objectUnderPoint(x, y);
    auto keep = t == this ? nullptr : t->weak_from_this().lock();
    std::shared_ptr<DisplayObject> pressed = lockOr(pressed_);
    // A click needs the release on the object that was pressed: press on A and release on B gives
    // no click.
    bool wasPressedHere = buttonDown_ && (t == this ? pressedStage_ : pressed.get() == t);
    buttonDown_ = false;
    pressed_.reset();
    pressedStage_ = false;
    // Passing the formerly pressed object lets a button pressed elsewhere leave its down state.
    refreshButtons(t, pressed.get());
    dispatchMouse(t, MouseEvent::MOUSE_UP, x, y);
    // The click follows mouse up, and only if up's listeners left the target on this stage.
    if (wasPressedHere && t->stage() == this) dispatchMouse(t, MouseEvent::CLICK, x, y);
}

// Sends out at the last known pointer position, with no matching over.
void Stage::pointerLeave() {
    std::shared_ptr<DisplayObject> old = lockOr(over_);
    DisplayObject* oldTarget = old ? old.get() : (overStage_ ? this : nullptr);
    over_.reset();
    overStage_ = false;
    if (oldTarget && oldTarget->stage() == this)
        dispatchMouse(oldTarget, MouseEvent::MOUSE_OUT, pointerX_, pointerY_);
    refreshButtons(oldTarget, nullptr);
}

}  // namespace plat
