/*
 * Checks Matrix as an affine map (a, b, c, d, tx, ty), including the order in which translate,
 * scale and concat apply, inversion and rectangle bounds. It also checks Rectangle edges with the
 * right and bottom excluded, empty handling in union, and how ColorTransform concat composes
 * multipliers and offsets.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/geom/ColorTransform.h"
#include "platform/geom/Matrix.h"
#include "platform/geom/Rectangle.h"

using plat::ColorTransform;
using plat::Matrix;
using plat::Point;
using plat::Rectangle;

TEST(Matrix, ScaleTranslateConcatApplyInOrder) {
    Matrix m;
    m.translate(10, 20);
    // Traced: (1 + 10) * 2 = 22 and (1 + 20) * 3 = 63.
    m.scale(2, 3);  // the translation is scaled too
    Point p = m.transformPoint({1, 1});
    EXPECT_DOUBLE_EQ(p.x, 22);
    EXPECT_DOUBLE_EQ(p.y, 63);

    Matrix first(1, 0, 0, 1, 5, 0), second(2, 0, 0, 2, 0, 1);
    first.concat(second);  // first, then second
    // (1, 1) plus 5 in x gives (6, 1), doubled gives (12, 2), plus ty 1 gives (12, 3).
    p = first.transformPoint({1, 1});
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 3);
    // deltaTransformPoint ignores the translation and keeps only the scale of 2.
    Point d = first.deltaTransformPoint({1, 1});
    EXPECT_DOUBLE_EQ(d.x, 2);
    EXPECT_DOUBLE_EQ(d.y, 2);
}

TEST(Matrix, InvertUndoesAndSingularStaysFinite) {
    Matrix m(2, 1, -1, 3, 7, -4);
    Matrix inv = m;
    inv.invert();
    Point p = inv.transformPoint(m.transformPoint({3.5, -2}));
    EXPECT_NEAR(p.x, 3.5, 1e-12);
    EXPECT_NEAR(p.y, -2, 1e-12);

    Matrix singular(0, 0, 0, 0, 4, 5);
    singular.invert();
    EXPECT_TRUE(singular.isFinite());
    // A singular matrix inverts to a zero linear part with the translation negated, not to
    // infinities or NaN.
    EXPECT_EQ(singular, Matrix(0, 0, 0, 0, -4, -5));
}

TEST(Matrix, TransformRectGivesAxisAlignedBounds) {
    Matrix flip(-2, 0, 0, 1, 100, 0);
    // x 10..30 times -2 plus 100 gives 80..40, so the bounds start at 40 and are 40 wide.
    EXPECT_EQ(flip.transformRect({10, 5, 20, 4}), (Rectangle{40, 5, 40, 4}));
    Matrix rot(0, 1, -1, 0, 0, 0);  // 90 degrees
    // Here x' = -y and y' = x, so x 0..10, y 0..2 maps to x -2..0, y 0..10.
    EXPECT_EQ(rot.transformRect({0, 0, 10, 2}), (Rectangle{-2, 0, 2, 10}));
}

TEST(Rectangle, EdgesIntersectionAndUnion) {
    Rectangle a{0, 0, 10, 10}, b{5, 5, 10, 10}, far{20, 20, 1, 1};
    EXPECT_TRUE(a.contains(0, 0));
    EXPECT_FALSE(a.contains(10, 5));  // right edge is outside
    EXPECT_EQ(a.intersection(b), (Rectangle{5, 5, 5, 5}));
    EXPECT_TRUE(a.intersection(far).isEmpty());
    EXPECT_FALSE(a.intersects(Rectangle{10, 0, 5, 5}));  // touching only
    EXPECT_EQ(a.unionWith(b), (Rectangle{0, 0, 15, 15}));
    // An empty rectangle adds nothing to a union, on either side.
    EXPECT_EQ(Rectangle{}.unionWith(far), far);
    EXPECT_EQ(far.unionWith(Rectangle{3, 3, 0, 0}), far);
    EXPECT_TRUE((Rectangle{0, 0, -1, 5}).isEmpty());
}

TEST(ColorTransform, ConcatAppliesSecondAfterFirst) {
    ColorTransform ct(2, 1, 1, 0.5, 10, 0, 0, 0);
    ct.concat(ColorTransform(0.5, 1, 1, 0.5, 1, 0, 0, 0));
    // red: (v * 2 + 10) * 0.5 + 1 = v + 6
    EXPECT_DOUBLE_EQ(ct.redMultiplier, 1);
    EXPECT_DOUBLE_EQ(ct.redOffset, 6);
    EXPECT_DOUBLE_EQ(ct.alphaMultiplier, 0.25);
    EXPECT_TRUE(ColorTransform().isIdentity());
    // Only the alpha multiplier differs from identity here. A red multiplier of 1.5 breaks that.
    EXPECT_TRUE(ColorTransform(1, 1, 1, 0.3).isAlphaOnly());
    EXPECT_FALSE(ColorTransform(1.5, 1, 1, 1).isAlphaOnly());
}
