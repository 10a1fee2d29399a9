/*
 * Implements the rectangle's edge accessors, half-open containment, and the overlap and union
 * operations, each treating a non-positive size as empty.
 */
#include "platform/geom/Rectangle.h"

#include <algorithm>

namespace plat {

double Rectangle::left() const { return x; }
double Rectangle::top() const { return y; }
double Rectangle::right() const { return x + width; }
double Rectangle::bottom() const { return y + height; }

// Written as a negation so that NaN sizes count as empty too.
bool Rectangle::isEmpty() const { return !(width > 0 && height > 0); }

bool Rectangle::contains(double px, double py) const {
    return px >= x && px < x + width && py >= y && py < y + height;
}

Rectangle Rectangle::intersection(const Rectangle& o) const {
    double l = std::max(x, o.x), t = std::max(y, o.y);
    double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
    // Touching rectangles, e.g. (0, 0, 10, 10) and (10, 0, 5, 5), give r == l and so the empty
    // rectangle.
    if (!(r > l && b > t)) return {};
    return {l, t, r - l, b - t};
}

bool Rectangle::intersects(const Rectangle& o) const {
    return !isEmpty() && !o.isEmpty() && x < o.right() && o.x < right() && y < o.bottom() &&
           o.y < bottom();
}

// Empty inputs are skipped first, so a zero-sized rectangle at some far position cannot stretch
// the bounds.
Rectangle Rectangle::unionWith(const Rectangle& o) const {
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    double l = std::min(x, o.x), t = std::min(y, o.y);
    double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
    return {l, t, r - l, b - t};
}

}  // namespace plat
