#pragma once

#include <string>

// What a stretched image shows: one picture cut into three pieces along one axis or into nine.
// Sizes are the slices of the picture in logical units; they also size the fixed pieces.
struct _QNStretchedImageDescription
{
    enum Kind : int
    {
        kVertical = 0,    // three pieces one above the other
        kHorizontal = 1,  // three pieces side by side
        kNinePiece = 2,
    };

    int kind = kNinePiece;
    int openSide = 15;  // 0 nothing shown; 1 left, 2 top, 4 right, 8 bottom left open; else all
    std::string image;
    int location = 0;
    float hue = 0.0f;
    float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    bool flipVertically = false;
    bool flipHorizontally = false;
    bool tileMiddle = false;
    // kind 0: width; top, middle, bottom heights
    float width = 0.0f, topHeight = 0.0f, middleHeight = 0.0f, bottomHeight = 0.0f;
    // kind 1: left, middle, right widths; height
    float leftWidth = 0.0f, middleWidth = 0.0f, rightWidth = 0.0f, height = 0.0f;
    // kind 2 uses leftWidth, middleWidth, rightWidth and topHeight, middleHeight, bottomHeight.

    void SetImage(const char* name) { image = name ? name : ""; }
};
