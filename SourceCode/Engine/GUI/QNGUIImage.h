/*
 * Holds the state of a drawn picture and declares the steps that turn it into a quad. Private
 * fields change through the setters and the overridden steps, while the public fields are plain
 * values read when an image is looked up, its vertices are built or it is drawn.
 */
#pragma once

#include "QNGUIComponent.h"

#include <string>

class _QNTexture2D;
struct _QNAtlasSprite;

// A picture: a texture, or a sprite of an atlas page, stretched over the component's rectangle;
// optionally masked, flipped, tiled, hue-shifted, inverted or colour-adjusted.
class _QNGUIImage : public _QNGUIComponent
{
public:
    _QNGUIImage();
    ~_QNGUIImage() override;

    void SetImage(const char* name, int location = 0);
    void SetTexture(_QNTexture2D* texture, _QNAtlasSprite* sprite);
    void SetTextureCoords(float u0, float v0, float u1, float v1);
    void SetMaskImage(const char* name, int location = 0);
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);
    void GetNaturalSize(float& width, float& height) const;
    void SizeToImage();

    void LoadShader() override;
    void UpdateVertices() override;
    void UpdateVertexColors() override;
    void DrawSelf() override;

    _QNTexture2D* GetTexture() const { return _texture; }
    _QNAtlasSprite* GetSprite() const { return _sprite; }
    _QNTexture2D* GetMaskTexture() const { return _maskTexture; }
    const std::string& GetImageName() const { return _imageName; }
    const _QNVertex* GetVertices() const { return _imageVertices; }
    const float* GetTextureRect() const { return _texRect; }
    const float* GetTile() const { return _tile; }

    // Set directly by owners (a shader-affecting change also sets _shaderPending).
    bool _useAtlas = true;
    bool _smooth = false;
    // True until SetTextureCoords is called; while true, a new texture resets the crop to the
    // whole picture.
    bool _coordsFollowTexture = true;
    float _repeat[2] = {1.0f, 1.0f};
    float _blendOpacity = 1.0f;
    int _colorEffect = 0;  // 1: colour inversion
    bool _tileBySize = false;
    // Used with a sprite when _tileBySize is set; a zero width means the sprite's natural size.
    float _tileSize[2] = {0.0f, 0.0f};
    bool _tiling = false;
    bool _maskFollowsRotation = true;
    // In degrees; used in place of the component's rotation when _maskFollowsRotation is false.
    float _maskRotation = 0.0f;
    float _hue = 0.0f;

private:
    void Show(_QNTexture2D*& slot, _QNTexture2D* texture);

    _QNTexture2D* _texture = nullptr;
    // Not held or freed here, unlike _texture, which is kept through Hold and Unhold.
    _QNAtlasSprite* _sprite = nullptr;
    std::string _imageName;
    _QNTexture2D* _maskTexture = nullptr;
    _QNAtlasSprite* _maskSprite = nullptr;
    std::string _maskName;
    // Crop as left, top, right, bottom, in fractions of the picture before the atlas mapping.
    float _texRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float _tile[2] = {1.0f, 1.0f};
    float _maskRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Offset in the first two values, scale in the last two.
    float _atlasRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    bool _flipX = false;
    bool _flipY = false;
    int _vertexCount = 4;
    _QNVertex* _imageVertices = nullptr;
    float _maskOffset[2] = {0.0f, 0.0f};
    float _maskScale[2] = {1.0f, 1.0f};

    struct Locations
    {
        // -1 marks a location not looked up by the last LoadShader.
        int program = -1, position = -1, texCoord = -1, color = -1, texture = -1, matrix = -1, cbs = -1;
        int maskCoord = -1, mask = -1, blendOpacity = -1, tile = -1, atlas = -1, hue = -1;
    } _loc;
    int _shaderKey = -1;
};
