/*
 * Implements the affine matrix: composing, scaling, translating and inverting in place, and
 * mapping points and rectangles. invert and isInvertible use the same determinant test, so they
 * agree on which matrices are singular.
 */
#include "platform/geom/Matrix.h"

#include <algorithm>
#include <cmath>

namespace plat {

Matrix::Matrix(double a_, double b_, double c_, double d_, double tx_, double ty_)
    : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

void Matrix::identity() { *this = Matrix(); }

// Scales the output: the x row (a, c, tx) by sx and the y row (b, d, ty) by sy, so the scale
// applies after the existing transform.
void Matrix::scale(double sx, double sy) {
    a *= sx;
    c *= sx;
    tx *= sx;
    b *= sy;
    d *= sy;
    ty *= sy;
}

void Matrix::translate(double dx, double dy) {
    tx += dx;
    ty += dy;
}

// Built in a temporary because every term reads the old values; e.g. a translation by (5, 0)
// followed by a scale of 2 gives tx = 5 * 2 = 10.
void Matrix::concat(const Matrix& m) {
    Matrix r;
    r.a = a * m.a + b * m.c;
    r.b = a * m.b + b * m.d;
    r.c = c * m.a + d * m.c;
    r.d = c * m.b + d * m.d;
    r.tx = tx * m.a + ty * m.c + m.tx;
    r.ty = tx * m.b + ty * m.d + m.ty;
    *this = r;
}

// A zero or non-finite determinant takes the degenerate branch; otherwise the adjugate divided by
// the determinant, with the translation mapped back through the new linear part.
void Matrix::invert() {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) {
        a = b = c = d = 0;
        tx = -tx;
        ty = -ty;
        return;
    }
    Matrix r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    *this = r;
}

Point Matrix::transformPoint(const Point& p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

Point Matrix::deltaTransformPoint(const Point& p) const {
    return {a * p.x + c * p.y, b * p.x + d * p.y};
}

Rectangle Matrix::transformRect(const Rectangle& r) const {
    // Without rotation or skew each axis maps on its own, so two corners suffice; min and abs
    // handle negative scales that flip the rectangle.
    if (b == 0 && c == 0) {  // the usual case: scale and translate only
        double x0 = a * r.x + tx, x1 = a * (r.x + r.width) + tx;
        double y0 = d * r.y + ty, y1 = d * (r.y + r.height) + ty;
        return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
    }
    Point p[4] = {transformPoint({r.x, r.y}), transformPoint({r.x + r.width, r.y}),
                  transformPoint({r.x, r.y + r.height}),
                  transformPoint({r.x + r.width, r.y + r.height})};
    double l = p[0].x, t = p[0].y, rt = p[0].x, bt = p[0].y;
    for (const Point& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rt = std::max(rt, q.x);
        bt = std::max(bt, q.y);
    }
    return {l, t, rt - l, bt - t};
}

bool Matrix::isFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(tx) && std::isfinite(ty);
}

bool Matrix::isInvertible() const {
    double det = a * d - b * c;
    return isFinite() && det != 0 && std::isfinite(det);
}

}  // namespace plat
