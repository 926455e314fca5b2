/*
 * Maps backgammon-style point numbers to screen positions and turns touches back into point
 * numbers. ComputeBoardPointPositions fills a shared anchor table from the current device metrics
 * and a style, and GetPointAnchor only reads that table, so it must be refilled whenever the
 * variant or style changes. PointFromTouch works from the metrics alone and returns -1 off the
 * points.
 */
#include "QNBoardGeometry.h"

#include "DeviceClass.h"
#include "QNBoardStyle.h"
#include "QNGameDevice.h"
#include "QNVariant.h"

#include <cmath>

// Two blocks of 26, one per side: slot 0 is the tray, 1 to 24 are points 0 to 23, and 25 is the
// bar.
_QNPoint g_boardAnchorTable[52];

const _QNBoardMetrics& _QNBoardMetrics::Phone()
{
    static const _QNBoardMetrics metrics{482, 320, 30, 31, 44, 253, 20, 272, 302, 110, 240, 230, 253};
    return metrics;
}

const _QNBoardMetrics& _QNBoardMetrics::Tablet()
{
    static const _QNBoardMetrics metrics{1028, 768, 68, 64, 106, 535, 54, 649, 717, 220, 544, 490, 535};
    return metrics;
}

const _QNBoardMetrics& _QNBoardMetrics::Current()
{
    return IsBoardTablet() ? Tablet() : Phone();
}

bool IsBoardTablet()
{
    return (GameDeviceClassFlags() & kDeviceClassTablet) != 0;
}

int BoardPointForSide(int point, int side, int variant)
{
    if (side != 1 || point < 0 || point > 23)
        return point;
    // Both mappings undo themselves. Point 5 becomes 17 by half-turn here, but 18 by mirroring
    // below.
    if (_QNVariant::IsNardeLike(variant))
        return point > 11 ? point - 12 : point + 12;
    return 23 - point;
}

void ComputeBoardPointPositions(int variant, const _QNBoardStyle& style)
{
    const _QNBoardMetrics& m = _QNBoardMetrics::Current();
    const _QNBoardStyleBlock& block = style.Block(IsBoardTablet());
    for (int p = 0; p < 24; ++p) {
        _QNPoint anchor;
        if (p <= 5)
            anchor = {m.rightStart + m.column * static_cast<float>(5 - p), m.bottomRow};
        else if (p <= 11)
            anchor = {m.leftStart + m.column * static_cast<float>(11 - p), m.bottomRow};
        else if (p <= 17)
            anchor = {m.leftStart + m.column * static_cast<float>(p - 12), m.topRow};
        else
            anchor = {m.rightStart + m.column * static_cast<float>(p - 18), m.topRow};
        g_boardAnchorTable[1 + p] = anchor;
        g_boardAnchorTable[26 + 1 + p] = anchor;
    }
    // Starts 14 steps down because GetPointAnchor subtracts the offset for side 0, stacking
    // upward.
    g_boardAnchorTable[0] = {block.side0TrayX, block.side0TrayY + 14.0f * block.trayStep};
    g_boardAnchorTable[26] = _QNVariant::IsNardeLike(variant) ? _QNPoint{block.side1TrayNardeX, block.side1TrayNardeY}
                                                              : _QNPoint{block.side1TrayX, block.side1TrayY};
    g_boardAnchorTable[25] = {block.side0BarX, block.side0BarY};
    g_boardAnchorTable[26 + 25] = {block.side1BarX, block.side1BarY};
}

_QNPoint GetPointAnchor(int side, int point, float offset)
{
    const int s = side == 1 ? 1 : 0;
    // Any value that is neither a point nor the bar falls back to the tray slot.
    int k = 0;
    if (point >= 0 && point <= 23)
        k = point + 1;
    else if (point == kBoardBar)
        k = 25;
    _QNPoint anchor = g_boardAnchorTable[26 * s + k];
    // Y grows downward, so both rows stack toward the middle of the board.
    if (point >= 0 && point <= 11)
        anchor.y -= offset;
    else if (point >= 12 && point <= 23)
        anchor.y += offset;
    else
        anchor.y += s == 0 ? -offset : offset;
    return anchor;
}

int PointFromTouch(float x, float y)
{
    const _QNBoardMetrics& m = _QNBoardMetrics::Current();
    const float leftEnd = m.leftStart + 6.0f * m.column;
    const float rightEnd = m.rightStart + 6.0f * m.column;
    if (x < m.leftStart || y < m.topRow || y > m.lowestY || x >= rightEnd)
        return -1;
    const bool left = x < leftEnd;
    if (!left && x < m.rightStart)
        return -1;  // the bar
    // The exclusive right limits above keep this within 0 to 5. Lower-left column 2 gives point 9,
    // matching the anchor layout.
    const int column = static_cast<int>(std::floor((x - (left ? m.leftStart : m.rightStart)) / m.column));
    const bool upper = y < m.height / 2.0f;
    if (upper)
        return left ? 12 + column : 18 + column;
    return left ? 11 - column : 5 - column;
}
