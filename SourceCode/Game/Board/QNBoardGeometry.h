#pragma once

#include "QNMath.h"

struct _QNBoardStyle;
struct _QNBoardStyleBlock;

// Sizes of the board and its pieces per device class, in logical units.
struct _QNBoardMetrics {
    float width, height;        // the board picture
    float checker;              // checker square
    float column;               // width of a point column
    float leftStart, rightStart;
    float topRow, bottomRow;    // anchor y of the first checker of a top or bottom stack
    float lowestY;              // lowest y of the point area
    float pointMaxLength;       // default stack length of a point
    float fullColumn;           // a whole column, for the Narde head stacks
    float barLeft, barRight;    // the gap between the blocks

    static const _QNBoardMetrics& Phone();
    static const _QNBoardMetrics& Tablet();
    // The metrics of the running device (the tablet bit of the device class).
    static const _QNBoardMetrics& Current();
};

// Whether the device class is a tablet.
bool IsBoardTablet();

// Places: 0..23 points in side 0's numbering, 24 a side's bar, -1 its borne-off tray, -2 never placed.
constexpr int kBoardBar = 24;
constexpr int kBoardTray = -1;
constexpr int kBoardUnplaced = -2;

// Converts a point between side 0's numbering and a side's own numbering (its own inverse).
int BoardPointForSide(int point, int side, int variant);

// The 52 anchors (top-left corner of the first checker of a stack): entry 26 s + k, k 0 the tray
// of side s, 1..24 the points 0..23, 25 its bar. Refilled by every board and by the gallery.
extern _QNPoint g_boardAnchorTable[52];
void ComputeBoardPointPositions(int variant, const _QNBoardStyle& style);
// Where a checker stands `offset` units along the stack of a place.
_QNPoint GetPointAnchor(int side, int point, float offset);
// The point under a board-relative position in side 0's numbering, or -1.
int PointFromTouch(float x, float y);
