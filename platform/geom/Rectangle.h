#pragma once

namespace plat {

// An axis-aligned rectangle: top-left corner and size. A rectangle with a width or height of
// zero or less is empty; an empty rectangle takes no part in a union.
struct Rectangle {
    double x = 0, y = 0, width = 0, height = 0;

    double left() const;
    double top() const;
    double right() const;
    double bottom() const;
    bool isEmpty() const;  // width <= 0 || height <= 0
    // Half-open: the left and top edges are inside, the right and bottom edges are not.
    bool contains(double px, double py) const;
    // The common part; empty (0, 0, 0, 0) when they do not overlap.
    Rectangle intersection(const Rectangle& other) const;
    bool intersects(const Rectangle& other) const;
    // The smallest rectangle holding both; empty + r = r.
    Rectangle unionWith(const Rectangle& other) const;
    bool operator==(const Rectangle&) const = default;
};

}  // namespace plat
