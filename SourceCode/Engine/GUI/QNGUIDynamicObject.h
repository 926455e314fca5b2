#pragma once

#include "QNBaseEntity.h"
#include "QNMath.h"
#include "QNMatrix3.h"
#include "QNSpriterModel.h"
#include "QNVertex.h"

#include <map>
#include <vector>

class _QNGUIDynamicImage;
class _QNTexture2D;
struct _QNAtlasSprite;

// One timeline of a Spriter animation: a key-framed sprite of an atlas. After every change of its
// angle, position or pivot (and of its image) it notifies entity event 0, so others can follow it.
class _QNGUIDynamicObject : public _QNBaseEntity
{
public:
    using Key = _QNSpriterModel::TimelineKey;

    _QNGUIDynamicObject(int timelineId, _QNGUIDynamicImage* owner);
    ~_QNGUIDynamicObject() override;
    _QNGUIDynamicObject(const _QNGUIDynamicObject&) = delete;
    _QNGUIDynamicObject& operator=(const _QNGUIDynamicObject&) = delete;

    void SetImage(const char* spriteName);
    void AddKey(const Key& key, float time);
    // Shows the first key; a timeline of one key never changes again, others loop back to the
    // first key at the length.
    void Finalize(float length);
    void Evaluate(float time);
    void UpdateCorners();
    // Six vertices (two triangles) at quad `quad` of the array.
    void WriteVertices(_QNVertex* vertices, int quad) const;
    void SetOpacity(float alpha);

    int _timelineId = 0;
    _QNTexture2D* _texture = nullptr;
    _QNAtlasSprite* _sprite = nullptr;
    float _baseCorners[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // left, top, right, bottom
    float _alpha = 255.0f;
    float _color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool _changed = false;
    float _position[2] = {0.0f, 0.0f};
    float _angle = 0.0f;
    float _size[2] = {0.0f, 0.0f};
    float _scale[2] = {1.0f, 1.0f};
    _QNPoint _corners[4];
    float _pivot[2] = {0.0f, 0.0f};
    _QNMatrix3 _transform = MakeIdentityMatrix();
    _QNGUIDynamicImage* _owner = nullptr;
    float _texRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int _zIndex = 0;
    std::map<float, Key> _keys;
    std::vector<float> _times;
    float _intervalStart = 0.0f;
    float _intervalEnd = 0.0f;  // -1: never changes
    float _length = 0.0f;
    bool _visible = true;
    float _defaultPivot[2] = {0.0f, 0.0f};

private:
    void Show(const Key& key);
};
