#pragma once

#include <cstdint>

// The geometry of one board picture for one device class: 21 floats, in this order.
struct _QNBoardStyleBlock {
    float side1TrayNardeX, side1TrayNardeY;  // side 1's tray in Narde and Nardegammon; also side 1's badge x
    float side0BadgeRefX, side0BadgeRefY;    // side 0's badge x
    float side1TrayX, side1TrayY;            // side 1's tray in the other variants
    float side0TrayX, side0TrayY;            // side 0's tray before it moves down by 14 tray steps
    float unnamed9, unnamed10;               // kept for the record's order; the board reads neither
    float trayStep;                          // spacing of borne-off checkers
    float side0BarX, side0BarY;              // first checker of side 0's bar stack
    float side1BarX, side1BarY;
    float timerAnchorX, timerAnchorY;        // centre of the board's turn timer
    float cubeAnchorX, cubeAnchorY;          // centre of the cube, x measured from the right edge
    float numbersY;                          // distance of the point numbers from the board's edge
    float lightOffset;                       // vertical shift of the destination lights
};
static_assert(sizeof(_QNBoardStyleBlock) == 21 * sizeof(float));

// The shine overlay of one checker colour: shading mode, alpha, brightness, saturation.
struct _QNCheckerShine {
    float mode, alpha, brightness, saturation;
};

// One board skin (1 to 6): a phone block, a tablet block, the shading byte of custom board halves
// and the shine of the light and the dark checkers.
struct _QNBoardStyle {
    int32_t _id = 0;
    _QNBoardStyleBlock _phone{};
    _QNBoardStyleBlock _tablet{};
    uint8_t _flag = 0;  // the board's "boardShading": custom halves use the alternative shading
    _QNCheckerShine _whiteShine{};
    _QNCheckerShine _blackShine{};

    const _QNBoardStyleBlock& Block(bool tablet) const { return tablet ? _tablet : _phone; }
};
