/*
 * Draws a textured quad, optionally through a mask, from four vertices built on the CPU. SetImage
 * finds a texture or atlas sprite and passes it to SetTexture, which keeps the atlas rectangle;
 * UpdateVertices turns that rectangle, the crop, the flips and the sprite's trim and rotation into
 * positions and coordinates, and UpdateVertexColors fills in the colour. LoadShader must have
 * stored a valid program in _loc before DrawSelf draws the quad. The flip and crop setters set
 * _transformDirty, and a changed mask sets _shaderPending, since the mask decides which program is
 * used.
 */
#include "QNGUIImage.h"

#include "QNRenderer.h"
#include "QNShaderRegistry.h"
#include "QNTextureAtlas.h"
#include "QNTextureManager.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <utility>

_QNGUIImage::_QNGUIImage()
{
    _imageVertices = new _QNVertex[4];
    for (int i = 0; i < 4; ++i)
        _imageVertices[i] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0};
}

_QNGUIImage::~_QNGUIImage()
{
    Show(_texture, nullptr);
    Show(_maskTexture, nullptr);
    delete[] _imageVertices;
}

// Keeps the hold on the texture shown, so a screen switch's purge never deletes it under us.
void _QNGUIImage::Show(_QNTexture2D*& slot, _QNTexture2D* texture)
{
    // Without this check, releasing and taking again the same texture could drop its last hold in
    // between.
    if (slot == texture)
        return;
    if (slot && g_QNTextureManager)
        slot->Unhold();
    slot = texture;
    if (slot)
        slot->Hold();
}

// A name equal to the current one, an empty one or one that yields no texture leaves the present
// picture as it is.
void _QNGUIImage::SetImage(const char* name, int location)
{
    if (!name || !*name || _imageName == name || !g_QNTextureManager)
        return;
    _QNImageRef ref = g_QNTextureManager->GetImage(name, location, _smooth, _useAtlas);
    if (ref.texture)
        SetTexture(ref.texture, ref.sprite);
}

void _QNGUIImage::SetTexture(_QNTexture2D* texture, _QNAtlasSprite* sprite)
{
    if (sprite && sprite == _sprite)
        return;
    Show(_texture, texture);
    _sprite = sprite;
    if (texture && !texture->GetFileName().empty())
        _imageName = texture->GetFileName();
    if (sprite)
    {
        // texRect is offset x, offset y, width and height within the atlas page, not two corners;
        // UpdateVertices multiplies by the last two and adds the first two. A plain texture gets
        // 0, 0, 1, 1, which changes nothing.
        for (int i = 0; i < 4; ++i)
            _atlasRect[i] = sprite->texRect[i];
    }
    else
    {
        _atlasRect[0] = _atlasRect[1] = 0.0f;
        _atlasRect[2] = _atlasRect[3] = 1.0f;
    }
    if (_coordsFollowTexture)
    {
        _texRect[0] = _texRect[1] = 0.0f;
        _texRect[2] = _texRect[3] = 1.0f;
        _transformDirty = true;
    }
}

void _QNGUIImage::SetTextureCoords(float u0, float v0, float u1, float v1)
{
    _texRect[0] = u0;
    _texRect[1] = v0;
    _texRect[2] = u1;
    _texRect[3] = v1;
    _transformDirty = true;
    // From now on SetTexture keeps this crop instead of resetting it to the whole picture.
    _coordsFollowTexture = false;
}

void _QNGUIImage::SetMaskImage(const char* name, int location)
{
    // The old mask is dropped before the lookup, so an empty name or a failed lookup leaves the
    // image unmasked. The shader is marked pending in either case, because LoadShader picks the
    // program by whether _maskTexture is set.
    _maskName.clear();
    Show(_maskTexture, nullptr);
    _maskSprite = nullptr;
    _shaderPending = true;
    _maskOffset[0] = _maskOffset[1] = 0.0f;
    _maskScale[0] = _maskScale[1] = 1.0f;
    if (!name || !*name || !g_QNTextureManager)
        return;
    _QNImageRef ref = g_QNTextureManager->GetImage(name, location, _smooth, _useAtlas);
    if (!ref.texture)
        return;
    Show(_maskTexture, ref.texture);
    _maskSprite = ref.sprite;
    if (ref.sprite)
    {
        _maskOffset[0] = ref.sprite->texRect[0];
        _maskOffset[1] = ref.sprite->texRect[1];
        _maskScale[0] = ref.sprite->texRect[2];
        _maskScale[1] = ref.sprite->texRect[3];
    }
    _maskName = name;
    _transformDirty = true;
}

void _QNGUIImage::SetFlipX(bool flip)
{
    _flipX = flip;
    _transformDirty = true;
}

void _QNGUIImage::SetFlipY(bool flip)
{
    _flipY = flip;
    _transformDirty = true;
}

void _QNGUIImage::GetNaturalSize(float& width, float& height) const
{
    if (_sprite)
    {
        width = _sprite->naturalWidth;
        height = _sprite->naturalHeight;
    }
    else if (_texture)
    {
        // Texture content size is divided by the device factor: with a factor of 2, a content
        // width of 200 gives 100.
        float factor = _QNTextureAtlas::DeviceFactor();
        width = _texture->GetContentWidth() / factor;
        height = _texture->GetContentHeight() / factor;
    }
    else
    {
        width = height = 0.0f;
    }
}

void _QNGUIImage::SizeToImage()
{
    float w = 0.0f, h = 0.0f;
    GetNaturalSize(w, h);
    SetSize(w, h);
}

void _QNGUIImage::LoadShader()
{
    _QNGUIComponent::LoadShader();
    bool masked = _maskTexture != nullptr;
    ShaderKey key = masked ? kShaderMasked : kShaderTextured;
    if (_hue != 0.0f)
        key += kFeatureHue;
    if (_colorEffect == 1)
        key += kFeatureInvert;
    if (_tiling)
        key += kFeatureTiling;
    _shaderKey = key;
    // Resets the locations to -1, so that DrawSelf skips tile, hue and mask inputs that are not
    // looked up for the new program.
    _loc = Locations();
    _loc.program = GetShaderLocation(key, kLocProgram);
    _loc.position = GetShaderLocation(key, kLocPosition);
    _loc.texCoord = GetShaderLocation(key, kLocTexCoord);
    _loc.color = GetShaderLocation(key, kLocColor);
    _loc.texture = GetShaderLocation(key, kLocTexture);
    _loc.cbs = GetShaderLocation(key, kLocCBS);
    _loc.matrix = GetShaderLocation(key, kLocMatrix);
    if (_tiling)
    {
        _loc.tile = GetShaderLocation(key, kLocTile);
        _loc.atlas = GetShaderLocation(key, kLocAtlas);
    }
    if (!masked && _hue != 0.0f)
        _loc.hue = GetShaderLocation(key, kLocHue);
    if (masked)
    {
        _loc.maskCoord = GetShaderLocation(key, kLocMaskTexCoord);
        _loc.mask = GetShaderLocation(key, kLocMask);
        _loc.blendOpacity = GetShaderLocation(key, kLocBlendOpacity);
    }
}

void _QNGUIImage::UpdateVertices()
{
    _QNGUIComponent::UpdateVertices();
    float w = _size[0], h = _size[1];

    _tile[0] = _repeat[0];
    _tile[1] = _repeat[1];
    if (_sprite && _tileBySize)
    {
        float tw = _tileSize[0], th = _tileSize[1];
        // A zero tile width takes both tile dimensions from the sprite. A tile 32 wide in a
        // component 128 wide then gives 0.25.
        if (tw == 0.0f)
        {
            tw = _sprite->naturalWidth;
            th = _sprite->naturalHeight;
        }
        _tile[0] = SafeRatio(tw, w);
        _tile[1] = SafeRatio(th, h);
    }

    float x0 = 0.0f, y0 = 0.0f, x1 = w, y1 = h;
    // The atlas may hold a sprite without its border, so the quad shrinks to the part kept. With
    // an untrimmed width of 100, trimX 10 and a sprite w of 60, a component 200 wide is covered
    // from 20 to 140; flipped in x, fx becomes 0.3 and the span 60 to 180.
    if (_sprite && !_tileBySize && _sprite->untrimmedWidth != 0)
    {
        float ow = static_cast<float>(_sprite->untrimmedWidth), oh = static_cast<float>(_sprite->untrimmedHeight);
        float fx = SafeRatio(static_cast<float>(_sprite->trimX), ow);
        float fy = SafeRatio(static_cast<float>(_sprite->trimY), oh);
        // A rotated sprite lies turned by 90 degrees on the page, so its page height is its
        // upright width.
        float fw = SafeRatio(static_cast<float>(_sprite->rotated ? _sprite->h : _sprite->w), ow);
        float fh = SafeRatio(static_cast<float>(_sprite->rotated ? _sprite->w : _sprite->h), oh);
        if (_flipX)
            fx = 1.0f - fx - fw;
        if (_flipY)
            fy = 1.0f - fy - fh;
        x0 = w * fx;
        y0 = h * fy;
        x1 = w * (fx + fw);
        y1 = h * (fy + fh);
    }

    // Strip order: top-left, bottom-left, top-right, bottom-right.
    _QNPoint uv[4] = {{_texRect[0], _texRect[1]}, {_texRect[0], _texRect[3]}, {_texRect[2], _texRect[1]},
                      {_texRect[2], _texRect[3]}};
    if (_sprite && _sprite->rotated)
    {
        // Turned while still in the sprite's own 0 to 1 square; after the atlas mapping below, the
        // same centre would be the middle of the whole page.
        RotatePoints(uv, 90.0f, 0.5f, 0.5f);
        std::swap(_tile[0], _tile[1]);
    }
    if (_flipX)
    {
        std::swap(uv[0], uv[2]);
        std::swap(uv[1], uv[3]);
    }
    if (_flipY)
    {
        std::swap(uv[0], uv[1]);
        std::swap(uv[2], uv[3]);
    }

    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y0, y1, y0, y1};
    for (int i = 0; i < 4; ++i)
    {
        _QNVertex& v = _imageVertices[i];
        TransformPoint(_matrix, xs[i], ys[i], v.x, v.y);
        // For an atlas rectangle of 0.25, 0.5, 0.125, 0.25 the corner 1, 1 lands on 0.375, 0.75.
        v.u = uv[i].x * _atlasRect[2] + _atlasRect[0];
        v.v = uv[i].y * _atlasRect[3] + _atlasRect[1];
    }

    if (_maskTexture)
    {
        _QNPoint m[4] = {{_maskRect[0], _maskRect[1]}, {_maskRect[0], _maskRect[3]}, {_maskRect[2], _maskRect[1]},
                         {_maskRect[2], _maskRect[3]}};
        // Adds the quarter turn of a rotated mask sprite to the mask's own angle, which is the
        // component's rotation or _maskRotation.
        float turn = (_maskSprite && _maskSprite->rotated ? 90.0f : 0.0f) +
                     (_maskFollowsRotation ? _rotation : _maskRotation);
        RotatePoints(m, turn, 0.5f, 0.5f);
        for (int i = 0; i < 4; ++i)
        {
            _imageVertices[i].mu = m[i].x * _maskScale[0] + _maskOffset[0];
            _imageVertices[i].mv = m[i].y * _maskScale[1] + _maskOffset[1];
        }
    }
}

void _QNGUIImage::UpdateVertexColors()
{
    _QNGUIComponent::UpdateVertexColors();
    float a = _color.a / 255.0f;
    for (int i = 0; i < 4; ++i)
    {
        _QNVertex& v = _imageVertices[i];
        // Colour is multiplied by alpha here: red 255 with alpha 51 gives r 0.2 and a 0.2.
        v.r = _color.r / 255.0f * a;
        v.g = _color.g / 255.0f * a;
        v.b = _color.b / 255.0f * a;
        v.a = a;
    }
}

void _QNGUIImage::DrawSelf()
{
    _QNGUIComponent::DrawSelf();
    if (!_texture || !_imageVertices || _color.a == 0.0f || _vertexCount == 0 || _loc.program < 0)
        return;
    // The drawing pattern through the state cache: calls that would change nothing are skipped,
    // and the arrays stay enabled for the next draw (which enables exactly its own).
    _QNGLStateCache& gl = _QNRenderer::GLState();
    gl.UseProgram(static_cast<GLuint>(_loc.program));
    // The pointers address client memory, so no array buffer may be bound. The kVertex offsets
    // count floats, while the stride counts bytes.
    const float* base = &_imageVertices[0].x;
    GLsizei stride = sizeof(_QNVertex);
    glVertexAttribPointer(_loc.position, 2, GL_FLOAT, GL_FALSE, stride, base + kVertexPosition);
    glVertexAttribPointer(_loc.texCoord, 2, GL_FLOAT, GL_FALSE, stride, base + kVertexTexCoord);
    glVertexAttribPointer(_loc.color, 4, GL_FLOAT, GL_FALSE, stride, base + kVertexColor);
    std::uint32_t arrays = _QNGLStateCache::ArrayBit(_loc.position) | _QNGLStateCache::ArrayBit(_loc.texCoord) |
                           _QNGLStateCache::ArrayBit(_loc.color);
    // A mask may have been set after the shader was loaded; until LoadShader runs again the
    // location can still be -1, and the image is then drawn unmasked.
    bool masked = _maskTexture && _loc.maskCoord >= 0;
    if (masked)
    {
        glVertexAttribPointer(_loc.maskCoord, 2, GL_FLOAT, GL_FALSE, stride, base + kVertexMaskCoord);
        arrays |= _QNGLStateCache::ArrayBit(_loc.maskCoord);
    }
    gl.UseArrays(arrays);
    if (_tiling && _loc.tile >= 0)
    {
        gl.Uniform2f(_loc.tile, _tile[0], _tile[1]);
        gl.Uniform4f(_loc.atlas, _atlasRect[0], _atlasRect[1], _atlasRect[2], _atlasRect[3]);
    }
    if (_loc.hue >= 0)
        gl.Uniform1f(_loc.hue, _hue);
    gl.Uniform3f(_loc.cbs, GetTotalContrast(), GetTotalBrightness(), GetTotalSaturation());
    gl.ActiveTexture(0);
    g_QNTextureManager->BindTexture(_texture);
    gl.Uniform1i(_loc.texture, 0);
    if (masked)
    {
        gl.ActiveTexture(1);
        g_QNTextureManager->BindTexture(_maskTexture);
        gl.Uniform1i(_loc.mask, 1);
        gl.Uniform1f(_loc.blendOpacity, _blendOpacity);
        gl.ActiveTexture(0);
    }
    gl.UniformMatrix4(_loc.matrix, _QNRenderer::ProjectionMatrix);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexCount);
    ++DrawCalls();
}
