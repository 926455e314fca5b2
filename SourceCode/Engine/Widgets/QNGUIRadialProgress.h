#pragma once

#include "QNGUIComponent.h"
#include "QNTexturedProgram.h"

#include <vector>

class _QNTexture2D;

// A picture of which only a pie slice is drawn, growing clockwise (direction 1) or
// counter-clockwise (direction 0) from twelve o'clock with the progress; inverted, the part not yet
// swept. The owner sets the public fields directly and marks the geometry dirty.
class _QNGUIRadialProgress : public _QNGUIComponent
{
public:
    _QNGUIRadialProgress();
    ~_QNGUIRadialProgress() override;

    void SetTexture(const char* name);
    void SetInverted(bool on);

    void Update(float seconds) override;
    void DrawSelf() override;
    void UpdateVertices() override;
    void UpdateVertexColors() override;
    void LoadShader() override;

    int GetVertexCount() const { return static_cast<int>(_fan.size()); }
    const _QNVertex* GetFanVertices() const { return _fan.empty() ? nullptr : _fan.data(); }
    _QNTexture2D* GetTexture() const { return _texture; }

    float _center[2] = {0.5f, 0.5f};  // fractions of the size
    float _progress = 0.0f;
    int _direction = 1;  // 1 clockwise, 0 counter-clockwise, anything else draws nothing
    bool _flipX = false;
    bool _flipY = false;
    bool _dirty = true;

private:
    void BuildFan();

    std::vector<_QNVertex> _fan;
    int _corners = 0;  // corners in the last fan
    bool _inverted = false;
    _QNTexture2D* _texture = nullptr;
    float _texRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // origin u, v and size w, h
    _QNTexturedProgram _program;
};
