/*
 * Draws a pie slice of a texture as a triangle fan: centre, top middle, the corners swept so far,
 * then the point where the slice ends. Field changes take effect through the dirty flag at the
 * next Update, while a change of vertices rebuilds the fan at once. BuildFan works in fractions of
 * the size and finishes by colouring the vertices.
 */
#include "QNGUIRadialProgress.h"

#include "QNAtlasSprite.h"
#include "QNMath.h"
#include "QNTextureManager.h"

#include <GLES2/gl2.h>

_QNGUIRadialProgress::_QNGUIRadialProgress() = default;

_QNGUIRadialProgress::~_QNGUIRadialProgress()
{
    if (_texture)
        _texture->Unhold();
}

void _QNGUIRadialProgress::SetTexture(const char* name)
{
    if (!name || !*name || !g_QNTextureManager)
        return;
    _QNImageRef ref = g_QNTextureManager->GetImage(name, 0, true, true);
    if (_texture)
        _texture->Unhold();
    _texture = ref.texture;
    if (_texture)
        _texture->Hold();
    const float whole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // An image that is not a sprite in an atlas covers its whole texture.
    const float* rect = ref.sprite ? ref.sprite->texRect : whole;
    for (int i = 0; i < 4; ++i)
        _texRect[i] = rect[i];
    _dirty = true;
}

void _QNGUIRadialProgress::SetInverted(bool on)
{
    _inverted = on;
    // An empty fan is not drawn, so the old slice cannot show before Update builds the new one.
    _fan.clear();
    _dirty = true;
}

void _QNGUIRadialProgress::Update(float seconds)
{
    _QNGUIComponent::Update(seconds);
    if (_dirty)
    {
        BuildFan();
        _dirty = false;
    }
}

void _QNGUIRadialProgress::UpdateVertices()
{
    _QNGUIComponent::UpdateVertices();
    BuildFan();
}

void _QNGUIRadialProgress::BuildFan()
{
    if ((_direction != 0 && _direction != 1) || !_texture)
        return;
    const _QNPoint c{_center[0], _center[1]};
    const float p = _progress;
    // Clockwise from the top right, or counter-clockwise from the top left.
    static const _QNPoint kClockwise[4] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    static const _QNPoint kCounter[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const bool clockwise = (_direction == 1) != _inverted;
    const _QNPoint* corner = clockwise ? kClockwise : kCounter;

    const _QNPoint start{c.x, 0.0f};
    // Counter-clockwise progress is turned into the matching clockwise angle: a quarter gives 270
    // degrees, pointing left.
    const float angle = (_direction == 1 ? p : 1.0f - p) * 2.0f * kQNPi;
    const _QNPoint ray = RotatePoint(start.x, start.y, c.x, c.y, angle);
    int k = _inverted ? 0 : _corners;
    _QNPoint end = start;
    // At both ends the ray points straight up, which cannot tell an empty slice from a full one,
    // so the corner count is set directly.
    if (p == 0.0f)
        k = _inverted ? 4 : 0;
    else if (p == 1.0f)
        k = _inverted ? 0 : 4;
    else
    {
        // The nearest edge the ray from the centre meets; the top edge is split at its middle, where
        // the slice starts.
        const _QNPoint middle{0.5f, 0.0f};
        float best = 1e30f;
        for (int j = 0; j < 5; ++j)
        {
            // Edge j ends at corner j, so the edge that is hit also tells how many corners were
            // passed. Clockwise at a quarter, the ray meets the right edge at j = 1: one corner,
            // the top right, and an end at (1, 0.5).
            _QNPoint a = corner[j % 4], b = corner[(j + 3) % 4];
            if (j == 0)
                b = middle;
            else if (j == 4)
                a = middle;
            float s = 0.0f, t = 0.0f;
            if (!IntersectLines(c, ray, a, b, s, t) || s < -0.0001f || s >= best)
                continue;
            if ((j == 0 || j == 4) && (t < 0.0f || t > 1.0f))
                continue;
            best = s;
            k = j;
            end = {c.x + (ray.x - c.x) * s, c.y + (ray.y - c.y) * s};
        }
    }
    _corners = k;

    // The three extra vertices are the centre, the start and the end.
    const std::size_t count = static_cast<std::size_t>(k) + 3;
    if (_fan.size() != count)
        _fan.assign(count, _QNVertex{0, 0, 0, 0, 1, 1, 1, 1, 0, 0});
    auto place = [this](_QNVertex& v, _QNPoint at) {
        // Flipping mirrors the texture coordinates alone; the slice keeps its shape and direction.
        const float x = _flipX ? 1.0f - at.x : at.x;
        const float y = _flipY ? 1.0f - at.y : at.y;
        TransformPoint(_matrix, at.x * _size[0], at.y * _size[1], v.x, v.y);
        v.u = _texRect[0] + x * _texRect[2];
        v.v = _texRect[1] + y * _texRect[3];
    };
    place(_fan[0], c);
    place(_fan[1], start);
    for (int i = 0; i < k; ++i)
        place(_fan[2 + i], corner[i]);
    place(_fan[count - 1], end);
    UpdateVertexColors();
}

void _QNGUIRadialProgress::UpdateVertexColors()
{
    _QNGUIComponent::UpdateVertexColors();
    const float a = _color.a / 255.0f;
    for (_QNVertex& v : _fan)
    {
        // Colour is multiplied by alpha beforehand: red 255 at half alpha becomes 0.5.
        v.r = _color.r / 255.0f * a;
        v.g = _color.g / 255.0f * a;
        v.b = _color.b / 255.0f * a;
        v.a = a;
    }
}

void _QNGUIRadialProgress::LoadShader()
{
    _QNGUIComponent::LoadShader();
    _program.Load(kShaderTextured);
}

void _QNGUIRadialProgress::DrawSelf()
{
    _QNGUIComponent::DrawSelf();
    if (_fan.empty() || !_texture || _program.program < 0)
        return;
    _program.Draw(_fan.data(), static_cast<int>(_fan.size()), GL_TRIANGLE_FAN, _texture, GetTotalContrast(),
                  GetTotalBrightness(), GetTotalSaturation());
    ++DrawCalls();
}
