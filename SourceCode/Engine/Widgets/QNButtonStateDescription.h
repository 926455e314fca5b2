#pragma once

#include <string>

// How one layer of a button looks in the normal (0) and pressed (1) state. The caller fills a fresh
// description per layer and hands it to one of the button's add operations, which sets its kind.
struct _QNButtonStateDescription
{
    enum Kind : int
    {
        kImage = 0,
        kCaption = 1,
        kFrame = 2,
        kComponent = 3,
    };
    enum ColorMode : int
    {
        kNoColor = 0,
        kStateColor = 1,       // SetColor with the state's colour
        kStateBrightness = 2,  // SetBrightness with the state's brightness
    };

    // Image and frame layers: the picture per state; captions: the font per state. An empty name
    // leaves that state's picture or font as it is.
    std::string names[2];
    int kind = kImage;
    float width = 0.0f, height = 0.0f;
    float margins[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    // Frames: left, middle, right widths; top, middle, bottom heights.
    float frameSizes[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int frameOpenSide = 15;
    bool frameTileMiddle = false;
    float colors[2][4] = {{255.0f, 255.0f, 255.0f, 255.0f}, {170.0f, 170.0f, 170.0f, 255.0f}};
    float brightness[2] = {0.0f, 0.3f};
    int fontSizes[2] = {0, 0};  // captions; 0 leaves the font as it is
    int layoutFlags = 15;
    int colorMode = kStateColor;
    int location = 0;  // resource location of the pictures

    // A null or empty text leaves the state's name as it is.
    void SetName(const char* text, int state)
    {
        if (text && *text && (state == 0 || state == 1))
            names[state] = text;
    }
    void SetColor(int state, float r, float g, float b, float a)
    {
        colors[state][0] = r;
        colors[state][1] = g;
        colors[state][2] = b;
        colors[state][3] = a;
    }
    void SetMargins(float left, float top, float right, float bottom)
    {
        margins[0] = left;
        margins[1] = top;
        margins[2] = right;
        margins[3] = bottom;
    }
};
