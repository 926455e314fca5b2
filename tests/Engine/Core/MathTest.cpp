/*
 * Checks the 2D maths helpers against results that can be worked out by hand: matrices, rotation,
 * interpolation, line crossing and a point-in-quad test. Comparisons allow a small tolerance where
 * rounding can creep in, and are exact where a value must come through untouched.
 */
#include "QNMath.h"
#include "QNMatrix3.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Math, Matrices)
{
    const _QNMatrix3 m = MultiplyMatrices(MakeTranslationMatrix(10, 20),
                                          MultiplyMatrices(MakeRotationMatrix(90), MakeScaleMatrix(2, 3)));
    float x = 0, y = 0;
    TransformPoint(m, 1, 1, x, y); // scale to (2, 3), turn to (-3, 2), move
    EXPECT_NEAR(x, 7, 1e-5);
    EXPECT_NEAR(y, 22, 1e-5);
    TransformPoint(MultiplyMatrices(MakeIdentityMatrix(), m), 1, 1, x, y);
    EXPECT_NEAR(x, 7, 1e-5);
    // Index 6 is 0 although the translation is (10, 20), so the matrix is stored row by row and
    // this is its bottom row.
    EXPECT_EQ(m.m[6], 0.0f);
    EXPECT_EQ(m.m[8], 1.0f);
}

TEST(Math, Rotation)
{
    _QNPoint points[4] = {{1, 0}, {0, 1}, {2, 2}, {-1, 0}};
    RotatePoints(points, 90, 0, 0);
    EXPECT_NEAR(points[0].x, 0, 1e-6);
    EXPECT_NEAR(points[0].y, 1, 1e-6);
    EXPECT_NEAR(points[1].x, -1, 1e-6);
    _QNPoint same[4] = {{1.5f, 2}, {3, 4}, {5, 6}, {7, 8}};
    RotatePoints(same, 0, 3, 3);
    // Angle 0 must leave the points exactly as they were, with no rounding from moving to the
    // centre and back.
    EXPECT_EQ(same[0].x, 1.5f);
    // This one takes radians, while RotatePoints takes degrees: half a turn about (1, 1) carries
    // (2, 1) to (0, 1).
    const _QNPoint p = RotatePoint(2, 1, 1, 1, kQNPi);
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
}

TEST(Math, Interpolation)
{
    EXPECT_FLOAT_EQ(Lerp(2, 4, 0.25f), 2.5f);
    const _QNPoint l = LerpPoint({0, 10}, {10, 20}, 0.5f);
    EXPECT_FLOAT_EQ(l.x, 5);
    EXPECT_FLOAT_EQ(l.y, 15);
    const float a[4] = {0, 1, 2, 3}, b[4] = {4, 5, 6, 7};
    float out[4];
    Lerp4(a, b, 0.5f, out);
    EXPECT_FLOAT_EQ(out[3], 5);
    const _QNPoint mix = MixPoints({2, 2}, {4, 6}, 0.25f);
    EXPECT_FLOAT_EQ(mix.x, 2.5f);
    EXPECT_FLOAT_EQ(mix.y, 3);
    // Both end values are 0, so the middle one decides: 2 * 0.5 * 0.5 * 10 = 5.
    EXPECT_FLOAT_EQ(QuadraticBezier(0, 10, 0, 0.5f), 5);
    const _QNPoint q = QuadraticBezier(_QNPoint {0, 0}, _QNPoint {1, 2}, _QNPoint {2, 0}, 1.0f);
    EXPECT_FLOAT_EQ(q.x, 2);
    EXPECT_FLOAT_EQ(DampedOscillation(0, 0.15f, 25), 0);
    EXPECT_NEAR(DampedOscillation(0.1f, 0, 0), 1 - std::exp(-2.0f), 1e-6); // decay 0 counts as 0.05
    EXPECT_EQ(SafeRatio(3, 0), 0.0f);
    EXPECT_FLOAT_EQ(SafeRatio(49, 6), 49.0f / 6.0f);
}

TEST(Math, IntersectLines)
{
    struct Case { _QNPoint p1, p2, p3, p4; bool found; float s, t; };
    // s runs along the first line and t along the second, and a crossing at an end point counts:
    // in the second row (1, 1) is the end of one and the middle of the other.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, true, 0.5f, 0.5f},
        {{0, 0}, {1, 1}, {0, 2}, {2, 0}, true, 1.0f, 0.5f},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false, 0, 0},        // parallel
        {{0, 0}, {0.00001f, 0}, {0, 1}, {1, 1}, false, 0, 0}, // degenerate first line
        {{0, 0}, {1, 0}, {3, 3}, {3, 3}, false, 0, 0},        // degenerate second line
    };
    for (const Case& c : cases) {
        float s = -7, t = -7;
        ASSERT_EQ(IntersectLines(c.p1, c.p2, c.p3, c.p4, s, t), c.found);
        if (c.found) {
            EXPECT_NEAR(s, c.s, 1e-5);
            EXPECT_NEAR(t, c.t, 1e-5);
        }
    }
}

TEST(Math, IsPointInQuad)
{
    // Corners in strip order: top-left, bottom-left, top-right, bottom-right.
    const _QNPoint quad[4] = {{0, 0}, {0, 10}, {10, 0}, {10, 10}};
    struct Case { float x, y; bool inside; };
    // The strip's two triangles share the edge from (0, 10) to (10, 0); (5, 5) and (9, 1) lie on
    // it, (1, 1) and (9, 9) to either side.
    const Case cases[] = {
        {5, 5, true}, {1, 1, true}, {9, 9, true}, {9, 1, true},
        {-1, 5, false}, {11, 5, false}, {5, -0.5f, false}, {5, 10.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPointInQuad(quad, c.x, c.y), c.inside) << c.x << "," << c.y;
}
