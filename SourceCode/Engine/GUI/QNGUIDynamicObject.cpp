/*
 * Interpolates one key-framed sprite and turns its pose into the six vertices of a quad. SetImage
 * and AddKey supply the sprite and the keys, Finalize closes the list, Evaluate sets the pose for
 * a time, UpdateCorners applies it together with the owner's matrix, and WriteVertices copies the
 * result. The steps depend on that order: keys are expected in rising time, and WriteVertices uses
 * whatever corners were computed last. _changed tells the owner that the corners or colours it has
 * written are out of date.
 */
#include "QNGUIDynamicObject.h"

#include "QNGUIDynamicImage.h"
#include "QNTextureManager.h"

#include <algorithm>

namespace
{
// kNoPivot marks a key without a pivot of its own; the pivot of the image file is used then.
float PivotOr(float pivot, float fallback)
{
    return pivot == _QNSpriterModel::kNoPivot ? fallback : pivot;
}
}  // namespace

_QNGUIDynamicObject::_QNGUIDynamicObject(int timelineId, _QNGUIDynamicImage* owner)
    : _timelineId(timelineId), _owner(owner)
{
}

_QNGUIDynamicObject::~_QNGUIDynamicObject()
{
    // Gives back the hold taken in SetImage; once the manager is gone the texture is not touched.
    if (_texture && g_QNTextureManager)
        _texture->Unhold();
}

void _QNGUIDynamicObject::SetImage(const char* spriteName)
{
    if (!spriteName || !*spriteName || !g_QNTextureManager)
        return;
    _QNImageRef ref = g_QNTextureManager->GetImage(spriteName, 0, true, true);
    // Held while shown, so a screen switch's purge leaves it alone.
    if (ref.texture != _texture)
    {
        // Hold and Unhold are called only when the texture differs, so an object has one hold at
        // most and the destructor's single Unhold balances it.
        if (_texture)
            _texture->Unhold();
        _texture = ref.texture;
        if (_texture)
            _texture->Hold();
    }
    _sprite = ref.sprite;
    if (_sprite)
    {
        std::copy(_sprite->texRect, _sprite->texRect + 4, _texRect);
        _size[0] = _sprite->naturalWidth;
        _size[1] = _sprite->naturalHeight;
    }
    else
    {
        // Without a sprite the whole texture is mapped and _size keeps its earlier value, which is
        // zero for a new object.
        _texRect[0] = _texRect[1] = 0.0f;
        _texRect[2] = _texRect[3] = 1.0f;
    }
    _changed = true;
    Notify(0, nullptr);
}

void _QNGUIDynamicObject::AddKey(const Key& key, float time)
{
    // emplace keeps the first key of a given time, while _times lists the duplicate as well.
    _keys.emplace(time, key);
    _times.push_back(time);
}

void _QNGUIDynamicObject::Show(const Key& key)
{
    _angle = key.angle;
    _scale[0] = key.scaleX;
    _scale[1] = key.scaleY;
    _position[0] = key.screenX;
    _position[1] = key.screenY;
    SetOpacity(key.alpha * 255.0f);
    _pivot[0] = PivotOr(key.pivotX, _defaultPivot[0]);
    _pivot[1] = PivotOr(key.pivotY, _defaultPivot[1]);
    _changed = true;
}

void _QNGUIDynamicObject::Finalize(float length)
{
    _length = length;
    if (_times.empty())
    {
        // With no keys the pose keeps its defaults, and -1 makes Evaluate return at once.
        _intervalEnd = -1.0f;
        return;
    }
    const Key first = _keys.at(_times.front());
    Show(first);
    if (_keys.size() == 1)
    {
        _intervalEnd = -1.0f;
        return;
    }
    // Closes the loop: with keys at 0 and 0.6 and a length of 1.0, the last 0.4 seconds lead back
    // to the first key. If a key already stands at the length, emplace leaves that one in place.
    _times.push_back(length);
    _keys.emplace(length, first);
}

void _QNGUIDynamicObject::Evaluate(float t)
{
    if (_intervalEnd == -1.0f)
        return;
    // The interval found last is used again while t stays inside it. Zero means none has been
    // searched yet, and a start after t means the animation has looped back.
    if (_intervalEnd < t || _intervalEnd == 0.0f || _intervalStart > t)
    {
        // The greatest time not after t (a later equal one wins) and the time after it in the list.
        int found = -1;
        for (std::size_t i = 0; i < _times.size(); ++i)
            if (_times[i] <= t && (found < 0 || _times[i] >= _times[static_cast<std::size_t>(found)]))
                found = static_cast<int>(i);
        // Before the first key the pose stays as it is.
        if (found < 0)
            return;
        std::size_t i = static_cast<std::size_t>(found);
        _intervalStart = _times[i];
        // At the length itself nothing follows: the loop's copy of the first key is shown.
        _intervalEnd = i + 1 < _times.size() ? _times[i + 1] : _times[i];
    }
    // Exact float lookup works because the interval ends are copies of the very values used as map
    // keys.
    auto k0 = _keys.find(_intervalStart), k1 = _keys.find(_intervalEnd);
    if (k0 == _keys.end() || k1 == _keys.end())
        return;
    const Key& a = k0->second;
    const Key& b = k1->second;
    // Two keys at one time: the first one, not a division by zero.
    float span = _intervalEnd - _intervalStart;
    // Between keys at 0.2 and 0.6, a time of 0.3 gives 0.25.
    float u = span > 0.0f ? (t - _intervalStart) / span : 0.0f;

    float a0 = a.angle, a1 = b.angle;
    // Spin 0 turns through rising angles, any other spin through falling ones. From 350 to 10 with
    // spin 0 the end becomes 370, so halfway is 360 and not 180.
    if (a.spin == 0 && a0 > a1)
        a1 += 360.0f;
    else if (a.spin != 0 && a0 < a1)
        a0 += 360.0f;
    _angle = a0 + (a1 - a0) * u;
    // Listeners called here see the new angle with the old position; the last Notify of this
    // method is the first to show the whole pose.
    Notify(0, nullptr);
    _position[0] = Lerp(a.screenX, b.screenX, u);
    _position[1] = Lerp(a.screenY, b.screenY, u);
    Notify(0, nullptr);
    _scale[0] = Lerp(a.scaleX, b.scaleX, u);
    _scale[1] = Lerp(a.scaleY, b.scaleY, u);
    SetOpacity(Lerp(a.alpha, b.alpha, u) * 255.0f);
    _pivot[0] = Lerp(PivotOr(a.pivotX, _defaultPivot[0]), PivotOr(b.pivotX, _defaultPivot[0]), u);
    _pivot[1] = Lerp(PivotOr(a.pivotY, _defaultPivot[1]), PivotOr(b.pivotY, _defaultPivot[1]), u);
    Notify(0, nullptr);
    _changed = true;
}

void _QNGUIDynamicObject::SetOpacity(float alpha)
{
    _alpha = alpha;
    if (_owner)
    {
        const _QNColor& c = _owner->GetInheritedColor();
        // Both alphas are folded into all four channels: 127.5 here and 127.5 in the owner give
        // 0.25, so a white sprite gets 0.25 throughout.
        float f = alpha / 255.0f * _owner->GetEffectiveAlpha() / 255.0f;
        _color[0] = c.r / 255.0f * f;
        _color[1] = c.g / 255.0f * f;
        _color[2] = c.b / 255.0f * f;
        _color[3] = c.a / 255.0f * f;
    }
    else
    {
        float a = alpha / 255.0f;
        _color[0] = _color[1] = _color[2] = _color[3] = a;
    }
    _changed = true;
}

void _QNGUIDynamicObject::UpdateCorners()
{
    // The file's angles turn counter-clockwise on a y-up canvas.
    _QNMatrix3 m = MultiplyMatrices(MakeTranslationMatrix(_position[0], _position[1]), MakeRotationMatrix(-_angle));
    m = MultiplyMatrices(m, MakeScaleMatrix(_scale[0], _scale[1]));
    // The matrix written last acts first: the pivot moves to the origin, then come scale,
    // rotation, position and the owner's matrix. A width of 100 with pivot 0.25 shifts by -25, so
    // the sprite turns and scales about its pivot.
    m = MultiplyMatrices(m, MakeTranslationMatrix(-_size[0] * _pivot[0], -_size[1] * _pivot[1]));
    if (_owner)
        m = MultiplyMatrices(_owner->GetMatrix(), m);
    _transform = m;
    // The corner order must match the uv order in WriteVertices.
    const float xs[4] = {0.0f, 0.0f, _size[0], _size[0]};
    const float ys[4] = {0.0f, _size[1], 0.0f, _size[1]};
    for (int i = 0; i < 4; ++i)
        TransformPoint(m, xs[i], ys[i], _corners[i].x, _corners[i].y);
}

void _QNGUIDynamicObject::WriteVertices(_QNVertex* vertices, int quad) const
{
    _QNPoint uv[4] = {{_baseCorners[0], _baseCorners[1]},
                      {_baseCorners[0], _baseCorners[3]},
                      {_baseCorners[2], _baseCorners[1]},
                      {_baseCorners[2], _baseCorners[3]}};
    // The atlas stores this sprite turned, so the texture coordinates are turned about the middle
    // of the unit square while the corners stay.
    if (_sprite && _sprite->rotated)
        RotatePoints(uv, 90.0f, 0.5f, 0.5f);
    // Two triangles that share the diagonal between corners 1 and 2.
    static constexpr int kOrder[6] = {0, 1, 2, 1, 2, 3};
    // Quad 2 starts at vertex 12; the array must have room for six vertices from there.
    _QNVertex* out = vertices + static_cast<std::size_t>(quad) * 6;
    for (int k = 0; k < 6; ++k)
    {
        int c = kOrder[k];
        out[k] = {_corners[c].x, _corners[c].y, _texRect[0] + uv[c].x * _texRect[2], _texRect[1] + uv[c].y * _texRect[3],
                  _color[0], _color[1], _color[2], _color[3], 0.0f, 0.0f};
    }
}
