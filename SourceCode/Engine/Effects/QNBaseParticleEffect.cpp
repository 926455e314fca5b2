/*
 * Simulates and draws particles whose picture is one cell of an atlas sprite's frame grid. Update
 * first lets the emitters add particles, then moves and ages the living ones and writes six
 * vertices for each; Draw submits what the last Update wrote. SetTexture sets the sprite together
 * with a hold on its texture, and without a sprite Update does no simulation. The frame cell and
 * size factor are fixed in a particle when it is emitted, so later changes to them reach only new
 * particles.
 */
#include "QNBaseParticleEffect.h"

#include "QNAtlasSprite.h"
#include "QNLog.h"
#include "QNMath.h"
#include "QNRandom.h"
#include "QNTextureManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The simulation never steps further than this per frame: long frames slow it down instead.
constexpr float kMaxStep = 1.0f / 60.0f;

// Maps a 0 to 255 channel to 0 to 1. The clamp matters because colour rates can carry a channel
// out of that range during a particle's life.
inline float Unit(float channel)
{
    return std::clamp(channel, 0.0f, 255.0f) * (1.0f / 255.0f);
}

}  // namespace

_QNBaseParticleEffect::_QNBaseParticleEffect() = default;

_QNBaseParticleEffect::~_QNBaseParticleEffect()
{
    _particleVertices.clear();
    _emitters.clear();
    _affectors.clear();
    _particles.clear();
    ReleaseTexture();
}

// Gives back the hold taken in SetTexture. Both pointers are cleared together, since Update looks
// at the sprite and Draw at the texture.
void _QNBaseParticleEffect::ReleaseTexture()
{
    if (_texture)
        _texture->Unhold();
    _texture = nullptr;
    _sprite = nullptr;
}

void _QNBaseParticleEffect::SetTexture(const char* imageName)
{
    // The old image goes first, so every early return below leaves the effect without an image
    // instead of with the previous one.
    ReleaseTexture();
    if (!imageName || !*imageName || !g_QNTextureManager)
        return;
    if (!g_QNTextureManager->FindSprite(imageName))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Particle image %s is in no loaded atlas", imageName);
        return;
    }
    _QNImageRef ref = g_QNTextureManager->GetImage(imageName, 0, true, true);
    if (!ref.texture || !ref.sprite)
        return;
    // This only warns; the image is used all the same. WriteQuad spreads the frame grid over the
    // sprite's whole texture rectangle, so the cells match the picture only when it is stored
    // whole.
    if (ref.sprite->rotated || (ref.sprite->untrimmedWidth != 0 && (ref.sprite->trimX != 0 || ref.sprite->trimY != 0 ||
                                                                     ref.sprite->w != ref.sprite->untrimmedWidth ||
                                                                     ref.sprite->h != ref.sprite->untrimmedHeight)))
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Particle image %s is trimmed or turned in its atlas", imageName);
    _texture = ref.texture;
    _texture->Hold();
    _sprite = ref.sprite;
}

// Takes ownership: the emitter is deleted with the effect, so the caller must not delete it. Null
// is ignored.
void _QNBaseParticleEffect::AddEmitter(_QNParticleEmitter* emitter)
{
    if (emitter)
        _emitters.emplace_back(emitter);
}

void _QNBaseParticleEffect::AddAffector(_QNBaseAffector* affector)
{
    if (affector)
        _affectors.emplace_back(affector);
}

void _QNBaseParticleEffect::SetEnabled(bool on)
{
    SetEmitting(on);
}

void _QNBaseParticleEffect::SetFrameGrid(int frames, int columns, int rows)
{
    // At least 1 each, because EmitParticle divides by the columns and rows.
    _frameCount = std::max(1, frames);
    _frameColumns = std::max(1, columns);
    _frameRows = std::max(1, rows);
    if (_nextFrame >= _frameCount)
        _nextFrame = 0;
}

void _QNBaseParticleEffect::SetParticleSizeFactor(float width, float height)
{
    _sizeFactor[0] = width;
    _sizeFactor[1] = height;
}

void _QNBaseParticleEffect::SetBlend(GLenum source, GLenum destination)
{
    _blend[0] = source;
    _blend[1] = destination;
}

void _QNBaseParticleEffect::RemoveAllParticles()
{
    _particles.clear();
    _quadCount = 0;
    // The swap gives the memory back, which clear would not; Update sizes the array again once
    // there are particles.
    std::vector<_QNVertex>().swap(_particleVertices);
}

// May return one past the last frame; EmitParticle turns any result outside the grid's frame count
// into frame 0, and this holds for overrides too.
int _QNBaseParticleEffect::NextFrame()
{
    return _nextFrame + 1;
}

// Does not check the maximum itself; RunEmitter does so before calling.
void _QNBaseParticleEffect::EmitParticle(_QNParticleEmitter& emitter)
{
    _QNParticle p;
    // The current and the initial colour start equal and WriteQuad multiplies them, so a channel
    // drawn as 128 first shows at about 0.25, not 0.5.
    for (int c = 0; c < 4; ++c)
        p.color[c] = p.initialColor[c] = RandomRange(emitter.colorMin[c], emitter.colorMax[c]);
    p.life = RandomRange(emitter.life[0], emitter.life[1]);

    RandomTiltVector(emitter.direction[0], emitter.direction[1], emitter.spread * 0.5f, p.velocity[0], p.velocity[1]);
    const float speed = RandomRange(emitter.speed[0], emitter.speed[1]);
    p.velocity[0] *= speed;
    p.velocity[1] *= speed;

    float x = 0.0f, y = 0.0f;
    switch (emitter.shape)
    {
    case _QNParticleEmitter::kRectangle:
        RandomPointInRect(emitter.rectangle[0], emitter.rectangle[1], emitter.rectangle[2], emitter.rectangle[3], x, y);
        break;
    case _QNParticleEmitter::kCircle:
        RandomPointInDisc(emitter.radius, x, y);
        break;
    case _QNParticleEmitter::kTriangle:
        RandomPointInTriangle(emitter.triangle[0], emitter.triangle[1], emitter.triangle[2], emitter.triangle[3],
                              emitter.triangle[4], emitter.triangle[5], x, y);
        break;
    default:
        // Any other shape emits from a single point, the emitter's offset.
        break;
    }
    x += emitter.offset[0];
    y += emitter.offset[1];
    // Screen particles stay where they were made when the effect moves afterwards.
    if (!_localCoordinates)
    {
        x += _quad[0].x;
        y += _quad[0].y;
    }
    p.position[0] = x;
    p.position[1] = y;

    if (emitter.followsPath)
    {
        // A range holds low x, low y, high x, high y relative to the birth position, so the whole
        // path shifts with the point of emission.
        auto draw = [](const float range[4], float base[2], float x0, float y0) {
            base[0] = x0 + RandomRange(range[0], range[2]);
            base[1] = y0 + RandomRange(range[1], range[3]);
        };
        p.followsPath = true;
        draw(emitter.pathStart, p.pathStart, x, y);
        draw(emitter.pathEnd, p.pathEnd, x, y);
        draw(emitter.pathControl, p.pathControl, x, y);
        p.pathExponent = emitter.pathExponent;
    }

    const float size = RandomRange(emitter.size[0], emitter.size[1]);
    p.size[0] = size * _sizeFactor[0];
    p.size[1] = size * _sizeFactor[1];
    p.pivot[0] = emitter.pivot[0];
    p.pivot[1] = emitter.pivot[1];

    p.frame = _nextFrame;
    // Frames run row by row: with 4 columns and 2 rows, frame 5 is column 1, row 1, so u spans
    // 0.25 to 0.5 and v spans 0.5 to 1.
    const int column = p.frame % _frameColumns;
    const int row = p.frame / _frameColumns;
    const float u0 = static_cast<float>(column) / _frameColumns, u1 = static_cast<float>(column + 1) / _frameColumns;
    const float v0 = static_cast<float>(row) / _frameRows, v1 = static_cast<float>(row + 1) / _frameRows;
    // The corner order must match xs and ys in WriteQuad, or the picture would be twisted on its
    // quad.
    const float corners[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
    std::copy(&corners[0][0], &corners[0][0] + 8, &p.texCoords[0][0]);
    const int next = NextFrame();
    _nextFrame = next >= 0 && next < _frameCount ? next : 0;

    if (_particles.capacity() == 0)
        _particles.reserve(static_cast<std::size_t>(_maxParticles));
    // Particles are drawn in array order, so those put at the front are drawn before the older
    // ones and end up beneath them.
    if (_newParticlesFirst)
        _particles.insert(_particles.begin(), std::move(p));
    else
        _particles.push_back(std::move(p));
}

// Emits for one step, then moves the emitter between its active and pause phases. A phase change
// therefore affects emission from the next step on.
void _QNBaseParticleEffect::RunEmitter(_QNParticleEmitter& e, float step)
{
    if (e.active && e.rate > 0.0f)
    {
        // The time is spent whether or not a particle could be made, so a full effect never bursts
        // later.
        const float interval = 1.0f / e.rate;
        e.accumulator += step;
        // At a rate of 120 a step of 1/60 makes two particles; at 30 it makes one every second
        // step, the remainder waiting in the accumulator.
        while (e.accumulator >= interval)
        {
            if (GetParticleCount() < _maxParticles)
                EmitParticle(e);
            e.accumulator -= interval;
        }
    }
    // A length of 0 means none has been drawn for the phase, and an upper bound of 0 means there
    // is no such phase. Without an active time the emitter never stops by itself; with one but
    // without a pause it stops for good after its first stretch.
    if (e.activeTime[1] != 0.0f && e.active && e.activeLength == 0.0f)
        e.activeLength = RandomRange(e.activeTime[0], e.activeTime[1]);
    else if (e.pauseLength == 0.0f && e.pause[1] != 0.0f && !e.active)
        e.pauseLength = RandomRange(e.pause[0], e.pause[1]);
    if (e.pauseLength != 0.0f)
    {
        e.pauseTimer += step;
        if (e.pauseTimer >= e.pauseLength)
        {
            e.active = true;
            e.pauseTimer = e.pauseLength = 0.0f;
        }
    }
    if (e.activeLength != 0.0f)
    {
        e.activeTimer += step;
        if (e.activeTimer >= e.activeLength)
        {
            e.active = false;
            e.activeTimer = e.activeLength = 0.0f;
        }
    }
}

void _QNBaseParticleEffect::Update(float seconds)
{
    _QNGUIComponent::Update(seconds);
    if (!_sprite)
        return;
    const float step = std::clamp(seconds, 0.0f, kMaxStep);
    // Emitting comes before the loop below, so new particles are moved and get their quads in this
    // same update.
    if (_emitting)
        for (const auto& emitter : _emitters)
            RunEmitter(*emitter, step);

    // One array for the maximum, written in place every frame (a public EmitParticle past the
    // maximum grows it once).
    const std::size_t needed = static_cast<std::size_t>(std::max(GetParticleCount(), _maxParticles)) * 6;
    if (!_particles.empty() && _particleVertices.size() < needed)
        _particleVertices.resize(needed, _QNVertex{});

    // Compacts in place: expired particles are skipped and survivors move down to the next kept
    // slot, so their order stays. If the second of three has expired, the third moves to slot 1.
    // As kept never exceeds i, only slots already handled are overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _particles.size(); ++i)
    {
        _QNParticle& p = _particles[i];
        if (p.age >= p.life)
            continue;
        // Affectors run before the movement, so a velocity they change already counts in this
        // step.
        for (const auto& affector : _affectors)
            if (affector->Acts(p.age))
                affector->Apply(p, step);
        if (p.followsPath)
        {
            // The exponent shapes the timing: with 2, a particle at half its life is only a
            // quarter along the curve parameter. The position is set outright here, so velocity
            // has no part in it.
            const float t = std::pow(SafeRatio(p.age, p.life), p.pathExponent);
            p.position[0] = QuadraticBezier(p.pathStart[0], p.pathControl[0], p.pathEnd[0], t);
            p.position[1] = QuadraticBezier(p.pathStart[1], p.pathControl[1], p.pathEnd[1], t);
        }
        else
        {
            p.position[0] += p.velocity[0] * step;
            p.position[1] += p.velocity[1] * step;
        }
        for (int c = 0; c < 4; ++c)
            p.color[c] += p.colorRate[c] * step;
        p.age += step;
        // Spin is in turns per second and the angle in degrees: a spin of 0.5 adds 180 degrees in
        // a second of simulated time.
        p.angle += p.spin * 360.0f * step;
        if (kept != i)
            _particles[kept] = std::move(p);
        WriteQuad(_particles[kept], &_particleVertices[kept * 6]);
        ++kept;
    }
    _particles.erase(_particles.begin() + static_cast<std::ptrdiff_t>(kept), _particles.end());
    // The vertex array keeps its full size and may hold old quads past this count, so Draw must go
    // by the count.
    _quadCount = static_cast<int>(kept);
}

void _QNBaseParticleEffect::WriteQuad(const _QNParticle& p, _QNVertex* quad) const
{
    // Translation to the position, rotation, scale, then the pivot back to the origin; with local
    // coordinates the effect's own transform on top. As one affine map (a b tx / c d ty).
    const float radians = p.angle * kQNPi / 180.0f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    const float w = p.size[0], h = p.size[1];
    float a = cs * p.scale[0], b = -sn * p.scale[1];
    float c = sn * p.scale[0], d = cs * p.scale[1];
    const float px = w * p.pivot[0], py = h * p.pivot[1];
    // Puts the pivot on the position: a 10 by 10 particle at (100, 50), unscaled and unturned with
    // pivot (0.5, 0.5), starts at (95, 45).
    float tx = p.position[0] - (a * px + b * py);
    float ty = p.position[1] - (c * px + d * py);
    // Screen particles skip this, since they took the effect's place into their position when they
    // were emitted.
    if (_localCoordinates)
    {
        const float* m = _matrix.m;
        const float a2 = m[0] * a + m[1] * c, b2 = m[0] * b + m[1] * d;
        const float c2 = m[3] * a + m[4] * c, d2 = m[3] * b + m[4] * d;
        const float tx2 = m[0] * tx + m[1] * ty + m[2], ty2 = m[3] * tx + m[4] * ty + m[5];
        a = a2, b = b2, c = c2, d = d2, tx = tx2, ty = ty2;
    }
    const float xs[4] = {tx, tx + b * h, tx + a * w, tx + a * w + b * h};
    const float ys[4] = {ty, ty + d * h, ty + c * w, ty + c * w + d * h};

    const float* region = _sprite->texRect;
    // Alpha is multiplied into the colours below, as the default blend of GL_ONE and
    // GL_ONE_MINUS_SRC_ALPHA expects.
    const float alpha = Unit(p.color[3]) * Unit(p.initialColor[3]) * Unit(_color.a);
    const float red = Unit(p.color[0]) * Unit(p.initialColor[0]) * Unit(_color.r) * alpha;
    const float green = Unit(p.color[1]) * Unit(p.initialColor[1]) * Unit(_color.g) * alpha;
    const float blue = Unit(p.color[2]) * Unit(p.initialColor[2]) * Unit(_color.b) * alpha;
    // Two triangles: corners 1, 2, 3 and 2, 3, 4.
    static constexpr int kOrder[6] = {0, 1, 2, 1, 2, 3};
    for (int k = 0; k < 6; ++k)
    {
        const int corner = kOrder[k];
        _QNVertex& v = quad[k];
        v.x = xs[corner];
        v.y = ys[corner];
        // The region is an origin followed by a width and height, so the cell's 0 to 1 coordinates
        // scale into the sprite's part of the atlas.
        v.u = region[0] + region[2] * p.texCoords[corner][0];
        v.v = region[1] + region[3] * p.texCoords[corner][1];
        v.r = red;
        v.g = green;
        v.b = blue;
        v.a = alpha;
        v.mu = v.mv = 0.0f;
    }
}

void _QNBaseParticleEffect::LoadShader()
{
    _QNGUIComponent::LoadShader();
    _program.Load(kShaderSimple);
}

void _QNBaseParticleEffect::Draw()
{
    const bool ownBlend = _blend[0] != GL_ONE || _blend[1] != GL_ONE_MINUS_SRC_ALPHA;
    if (ownBlend)
        glBlendFunc(_blend[0], _blend[1]);
    _QNGUIComponent::Draw();
    // The texture check also holds back quads left from an earlier update when the image has since
    // been released.
    if (_quadCount > 0 && !_particleVertices.empty() && _texture && _program.program >= 0)
    {
        _program.Draw(_particleVertices.data(), _quadCount * 6, GL_TRIANGLES, _texture);
        ++DrawCalls();
    }
    // Whatever is drawn next relies on this blend function, so it must be put back.
    if (ownBlend)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}
