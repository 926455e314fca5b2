#pragma once

#include "QNGUIComponent.h"
#include "QNStretchedImageDescription.h"

class _QNGUIImage;

// A frame that stays sharp at any size: three or nine image pieces laid out by the component
// layout; corners and ends keep their size, edges and centre stretch (or repeat) between them.
class _QNGUIStretchedImage : public _QNGUIComponent
{
public:
    static constexpr int kMaxPieces = 9;

    _QNGUIStretchedImage() = default;

    virtual void Apply(const _QNStretchedImageDescription& description);
    virtual void SetPartsColor(float r, float g, float b, float a);
    virtual void SetPartsHue(float hue);
    virtual void SetOpenSide(int openSide);
    virtual void RefreshTextureCoords();

    _QNGUIImage* GetPiece(int index) const;
    int GetOpenSide() const { return _openSide; }
    // Mirrors the picture across and down; the pieces keep their places.
    void SetFlips(bool horizontally, bool vertically);
    bool IsFlippedHorizontally() const { return _flippedHorizontally; }
    bool IsFlippedVertically() const { return _flippedVertically; }

protected:
    _QNStretchedImageDescription _description;

private:
    void SetPartTextureCoords(int index, float u0, float v0, float u1, float v1);
    void Place(int index, int flags, float l, float t, float r, float b, float w, float h, float tileW, float tileH,
               bool stretched, const float rect[4], bool tile);

    _QNGUIImage* _pieces[kMaxPieces] = {nullptr};
    float _pieceRects[kMaxPieces][4] = {};
    int _openSide = 15;
    bool _flippedVertically = false;
    bool _flippedHorizontally = false;
    float _textureExtent[2] = {1.0f, 1.0f};
};
