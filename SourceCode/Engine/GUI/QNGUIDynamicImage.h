#pragma once

#include "QNGUIComponent.h"
#include "QNGUIDynamicObject.h"
#include "QNTexturedProgram.h"

#include <memory>
#include <string>
#include <vector>

class _QNCallback;
class _QNSpriterModel;
class _QNTexture2D;

// Plays one animation of a Spriter model from the animation manager's cache: one object per
// timeline, advanced and interpolated each frame, all drawn as textured quads in one draw call
// with the texture of the first keyed object (one atlas page per animation).
class _QNGUIDynamicImage : public _QNGUIComponent
{
public:
    _QNGUIDynamicImage();
    ~_QNGUIDynamicImage() override;

    // Nothing for an empty or unchanged name; otherwise the objects are rebuilt at the next
    // BuildObjects (and, with restart, it plays from the start at the next update).
    void SetModel(const char* name, bool restart);
    // Builds the objects of the chosen entity and animation once (creators call it to show the
    // first frame before playing).
    void BuildObjects();
    // Takes the callback (deleted when replaced, or at once when already playing).
    void Play(_QNCallback* finish);
    void Stop();
    // Another entity and animation of the model: stops, and the objects are rebuilt at the next
    // BuildObjects or Play.
    void SetAnimation(int entity, int animation);
    // Shows or hides every object of the sprite; the quads follow at once.
    void SetObjectsVisible(const char* spriteName, bool visible);
    _QNGUIDynamicObject* FindObject(const char* spriteName) const;
    std::vector<_QNGUIDynamicObject*> FindObjects(const char* spriteName) const;

    void Update(float seconds) override;
    void Draw() override;
    void SetColor(float r, float g, float b, float a) override;
    void SetAlpha(float alpha) override;
    void UpdateTransform() override;
    void UpdateVertexColors() override;
    void LoadShader() override;

    const _QNColor& GetInheritedColor() const { return _inheritedColor; }
    const std::vector<std::unique_ptr<_QNGUIDynamicObject>>& GetObjects() const { return _objects; }
    int GetVertexCount() const { return _vertexCount; }
    const std::vector<_QNVertex>& GetVertexArray() const { return _vertexArray; }
    _QNTexture2D* GetTexture() const { return _texture; }
    _QNSpriterModel* GetModel() const { return _model; }
    float GetTime() const { return _time; }
    float GetLength() const { return _length; }
    bool IsPlaying() const { return _playing; }

    // Set by the creator.
    int _entityIndex = 0;
    int _animationIndex = 0;
    float _speed = 1.0f;
    int _loopCount = 1;  // 0: for ever

private:
    void Advance(float seconds);
    void RebuildVertices();
    void Refade();

    std::string _modelName;
    _QNSpriterModel* _model = nullptr;
    std::vector<std::unique_ptr<_QNGUIDynamicObject>> _objects;
    std::vector<_QNVertex> _vertexArray;
    int _vertexCount = 0;
    _QNTexture2D* _texture = nullptr;
    float _time = 0.0f;
    float _length = 0.0f;
    int _loopCounter = 0;
    bool _restartPending = false;
    bool _playing = false;
    bool _dirty = false;
    bool _built = false;
    _QNTexturedProgram _program;
    std::unique_ptr<_QNCallback> _finish;
    std::shared_ptr<bool> _alive;
};
