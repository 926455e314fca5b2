#pragma once

#include "QNBaseAffector.h"
#include "QNGUIEffect.h"
#include "QNParticle.h"
#include "QNParticleEmitter.h"
#include "QNTexturedProgram.h"

#include <GLES2/gl2.h>

#include <memory>
#include <vector>

class _QNTexture2D;
struct _QNAtlasSprite;

// A particle system drawn as a component: a particle image from an atlas cut into a frame grid,
// emitters that make particles, affectors that change them over their life, and every particle
// drawn in one call. Concrete effects configure it in their constructors. The image must be an
// atlas sprite stored whole (untrimmed, unrotated); any other image leaves the effect inert.
class _QNBaseParticleEffect : public _QNGUIEffect
{
public:
    _QNBaseParticleEffect();
    ~_QNBaseParticleEffect() override;

    void Update(float seconds) override;
    void Draw() override;
    void LoadShader() override;
    // Switches emission; the look stays as it is.
    void SetEnabled(bool on) override;
    // The frame index for the particle after the one being emitted.
    virtual int NextFrame();

    void SetTexture(const char* imageName);
    void AddEmitter(_QNParticleEmitter* emitter);
    void AddAffector(_QNBaseAffector* affector);
    void SetEmitting(bool on) { _emitting = on; }
    void RemoveAllParticles();
    void EmitParticle(_QNParticleEmitter& emitter);

    void SetMaxParticles(int count) { _maxParticles = count < 0 ? 0 : count; }
    void SetFrameGrid(int frames, int columns, int rows);
    void SetParticleSizeFactor(float width, float height);
    void SetNewParticlesFirst(bool first) { _newParticlesFirst = first; }
    void SetLocalCoordinates(bool local) { _localCoordinates = local; }
    // The blend function of the effect's whole drawing; the renderer's is restored after it.
    void SetBlend(GLenum source, GLenum destination);

    bool IsEmitting() const { return _emitting; }
    bool IsInert() const { return _sprite == nullptr; }
    int GetParticleCount() const { return static_cast<int>(_particles.size()); }
    int GetMaxParticles() const { return _maxParticles; }
    const std::vector<_QNParticle>& GetParticles() const { return _particles; }
    const std::vector<std::unique_ptr<_QNParticleEmitter>>& GetEmitters() const { return _emitters; }
    const _QNVertex* GetParticleVertices() const { return _particleVertices.empty() ? nullptr : _particleVertices.data(); }
    _QNTexture2D* GetTexture() const { return _texture; }

protected:
    bool _emitting = true;
    int _maxParticles = 150;
    int _nextFrame = 0;
    int _frameCount = 1;
    int _frameColumns = 1;
    int _frameRows = 1;
    bool _newParticlesFirst = false;
    float _sizeFactor[2] = {1.0f, 1.0f};
    bool _localCoordinates = true;

private:
    void RunEmitter(_QNParticleEmitter& emitter, float step);
    void WriteQuad(const _QNParticle& particle, _QNVertex* quad) const;
    void ReleaseTexture();

    _QNTexture2D* _texture = nullptr;
    _QNAtlasSprite* _sprite = nullptr;
    std::vector<std::unique_ptr<_QNParticleEmitter>> _emitters;
    std::vector<_QNParticle> _particles;
    std::vector<std::unique_ptr<_QNBaseAffector>> _affectors;
    std::vector<_QNVertex> _particleVertices;  // six per allowed particle once there were particles
    int _quadCount = 0;  // quads written by the last update
    GLenum _blend[2] = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    _QNTexturedProgram _program;
};
