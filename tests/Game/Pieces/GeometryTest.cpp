/*
 * Checks the mapping between board points and screen places for both device classes and several
 * variants. Use picks the device class and fills the shared point positions; GetPointAnchor and
 * PointFromTouch read them, so it has to run first. BoardPointForSide gets all it needs as
 * arguments and is tested without that step.
 */
#include "QNBoardGeometry.h"
#include "QNBoardStyle.h"
#include "QNContentCatalog.h"
#include "QNGameDevice.h"
#include "QNVariant.h"

#include <gtest/gtest.h>

namespace {

struct Geometry : ::testing::Test {
    void Use(bool tablet, int variant)
    {
        // The override comes first so that the positions are computed for the chosen device. It
        // outlives the call, and TearDown clears it to keep it from the next test.
        OverrideDeviceClassFlags(tablet ? 0x4u : 0x2u);
        ComputeBoardPointPositions(variant, *catalog.GetBoardStyle(1));
    }
    void TearDown() override { ClearDeviceClassFlagsOverride(); }

    _QNContentCatalog catalog;
};

TEST_F(Geometry, PointUnderATouchOnAPhone)
{
    Use(false, _QNVariant::Backgammon);
    struct Case {
        float x, y;
        int point;
    };
    // Columns are 31 apart from x 44, and y 160 begins the lower half. For x 100, (100 - 44) / 31
    // gives column 1: point 13 above the line, point 10 below it. The bar between 229 and 253
    // belongs to no point.
    for (const Case& c : {Case{44, 20, 12}, {44, 302, 11}, {229, 100, 17}, {231, 100, -1}, {252, 100, -1},
                          {253, 100, 18}, {438, 300, 0}, {439, 300, -1}, {100, 160, 10}, {100, 159.9f, 13},
                          {43.9f, 100, -1}, {44, 19.9f, -1}, {44, 302.1f, -1}})
        EXPECT_EQ(PointFromTouch(c.x, c.y), c.point) << c.x << ", " << c.y;
}

TEST_F(Geometry, AnchorsOfStyleOne)
{
    struct Case {
        bool tablet;
        int variant, side, point;
        float x, y;
    };
    for (const Case& c : {Case{false, 1, 0, 0, 408, 272}, {false, 1, 0, 5, 253, 272}, {false, 1, 0, 6, 199, 272},
                          {false, 1, 0, 11, 44, 272}, {false, 1, 0, 12, 44, 20}, {false, 1, 0, 23, 408, 20},
                          {false, 1, 1, 23, 408, 20}, {false, 1, 0, -1, 446, 281}, {false, 1, 1, -1, 446, 32},
                          {false, 0, 1, -1, 8, 32}, {false, 5, 1, -1, 8, 32}, {false, 1, 0, 24, 227, 90},
                          {false, 1, 1, 24, 227, 198}, {true, 1, 0, 0, 855, 649}, {true, 1, 0, 12, 106, 54},
                          {true, 1, 0, -1, 940, 666}}) {
        // Device and variant change from row to row, so the positions are computed again for each.
        // In variants 0 and 5 side 1's tray is on the left, at x 8 instead of 446.
        Use(c.tablet, c.variant);
        const _QNPoint anchor = GetPointAnchor(c.side, c.point, 0.0f);
        EXPECT_FLOAT_EQ(anchor.x, c.x) << c.tablet << " " << c.variant << " " << c.side << " " << c.point;
        EXPECT_FLOAT_EQ(anchor.y, c.y) << c.tablet << " " << c.variant << " " << c.side << " " << c.point;
    }
}

TEST_F(Geometry, StacksGrowTowardsTheMiddle)
{
    Use(false, _QNVariant::Backgammon);
    EXPECT_FLOAT_EQ(GetPointAnchor(0, 3, 10).y, 262);   // bottom row: up
    EXPECT_FLOAT_EQ(GetPointAnchor(1, 20, 10).y, 30);   // top row: down
    EXPECT_FLOAT_EQ(GetPointAnchor(0, -1, 7).y, 274);   // side 0's tray and bar: up
    EXPECT_FLOAT_EQ(GetPointAnchor(0, 24, 30).y, 60);
    EXPECT_FLOAT_EQ(GetPointAnchor(1, -1, 7).y, 39);    // side 1's: down
    EXPECT_FLOAT_EQ(GetPointAnchor(1, 24, 30).y, 228);
}

TEST_F(Geometry, PointsForTheSecondSide)
{
    struct Case {
        int variant, point, converted;
    };
    // Variants 0 and 5 shift by half a board, so 23 becomes 11; variants 1 and 4 mirror, so 5
    // becomes 23 - 5 = 18. The bar (24) and negative places pass through unchanged.
    for (const Case& c : {Case{0, 12, 0}, {0, 23, 11}, {0, 0, 12}, {0, 11, 23}, {5, 12, 0}, {1, 0, 23}, {1, 5, 18},
                          {4, 23, 0}, {1, 24, 24}, {0, 24, 24}, {1, -1, -1}, {0, -1, -1}, {1, -2, -2}}) {
        EXPECT_EQ(BoardPointForSide(c.point, 1, c.variant), c.converted) << c.variant << " " << c.point;
        EXPECT_EQ(BoardPointForSide(c.point, 0, c.variant), c.point);
    }
    // Both rules undo themselves, as in 5 to 18 and back to 5, so one function converts in either
    // direction.
    for (int variant : {0, 1, 5, 6})
        for (int point = -1; point <= 24; ++point)
            EXPECT_EQ(BoardPointForSide(BoardPointForSide(point, 1, variant), 1, variant), point);
}

} // namespace
