#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A picture the platform layer paints itself for its own overlays (the simulated store's and ad
// networks' sheets): premultiplied RGBA rows, top first, with antialiased rounded rectangles and
// text set in DejaVu Sans through FreeType. Colours are straight sRGB bytes with an alpha.
class OverlayCanvas
{
public:
    struct Colour
    {
        uint8_t r = 0, g = 0, b = 0, a = 255;
    };
    enum class Weight
    {
        kRegular,
        kBold,
    };

    OverlayCanvas(int width, int height);

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<uint8_t>& Pixels() const { return _pixels; }

    // Paints over what is there.
    void Fill(Colour colour);
    void FillRoundedRect(float x, float y, float width, float height, float radius, Colour colour);
    // Centred on (centreX, centreY) by its advance and the face's ascent and descent; clipped to
    // the canvas. False when no font could be loaded (the text is left out, logged once).
    bool DrawText(const std::string& utf8, Weight weight, float pixelSize, float centreX, float centreY, Colour colour);
    // The advance width of the text at that size; 0 without a font.
    static float MeasureText(const std::string& utf8, Weight weight, float pixelSize);

    // The font files: DejaVu Sans from the system's fonts.
    static std::string FontFile(Weight weight);

private:
    // Paints a coverage (0..1) of the colour at one pixel.
    void Blend(int x, int y, float coverage, Colour colour);

    int _width;
    int _height;
    std::vector<uint8_t> _pixels;
};
