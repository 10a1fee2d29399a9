#pragma once
#include "platform/geom/Point.h"
#include "platform/geom/Rectangle.h"

namespace plat {

// A 2D affine transform: maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Matrix() = default;
    Matrix(double a, double b, double c, double d, double tx, double ty);

    void identity();
    // Appends a scale: a, c, tx *= sx; b, d, ty *= sy.
    void scale(double sx, double sy);
    // Appends a translation: tx += dx; ty += dy.
    void translate(double dx, double dy);
    // this = this followed by m (a point is mapped by this, then by m).
    void concat(const Matrix& m);
    // The inverse transform. A singular matrix becomes a = b = c = d = 0 with the translation
    // negated, so it maps everything onto one point instead of producing infinities.
    void invert();
    Point transformPoint(const Point& p) const;
    Point deltaTransformPoint(const Point& p) const;
    // Axis-aligned bounds of the image of r.
    Rectangle transformRect(const Rectangle& r) const;
    // All six values are finite numbers.
    bool isFinite() const;
    // Finite with a non-zero determinant: invert() gives a true inverse.
    bool isInvertible() const;
    bool operator==(const Matrix&) const = default;
};

}  // namespace plat
