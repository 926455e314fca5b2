#pragma once

#include <string>

class _QNTextureAtlas;

// One sprite of an atlas page; owned by its atlas.
struct _QNAtlasSprite
{
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // rectangle in the sheet, pixels (w, h already swapped when rotated)
    float pivotX = 0.0f, pivotY = 0.0f;
    int trimX = 0, trimY = 0;        // where the trimmed rectangle lies in the untrimmed image
    int untrimmedWidth = 0, untrimmedHeight = 0;
    bool rotated = false;            // stored turned clockwise by 90 degrees
    _QNTextureAtlas* atlas = nullptr;
    float texRect[4] = {0, 0, 0, 0}; // x, y, w, h in texture coordinates of the page
    float naturalWidth = 0.0f, naturalHeight = 0.0f;
};
