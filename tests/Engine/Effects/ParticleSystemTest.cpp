#include "EffectFixtures.h"

#include "QNAtlasSprite.h"
#include "QNColorInterpolationAffector.h"
#include "QNGUIComponent.h"
#include "QNRadialForceAffector.h"
#include "QNRadialZigzagAffector.h"
#include "QNRotationAffector.h"
#include "QNScaleAffector.h"
#include "QNTextureManager.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

namespace {

// An effect made from parts, as the catalogue's constructors do.
struct TestEffect : _QNBaseParticleEffect
{
    explicit TestEffect(const char* image = "particle_round.png")
    {
        SetTexture(image);
        SetParticleSizeFactor(10.0f, 10.0f);
    }

    _QNParticleEmitter* Emitter(float rate, float life, int shape = _QNParticleEmitter::kPoint)
    {
        auto* e = new _QNParticleEmitter(shape);
        e->rate = rate;
        e->life[0] = e->life[1] = life;
        e->speed[0] = e->speed[1] = 0.0f;
        AddEmitter(e);
        return e;
    }
};

struct ParticleSystem : EffectScene
{
    // An effect of one long-lived particle (made in the first frame) for watching it change.
    TestEffect* Single(float x = 0.0f, float y = 0.0f)
    {
        auto* effect = Add(new TestEffect, x, y);
        effect->SetMaxParticles(1);
        effect->Emitter(60.0f, 10.0f);
        return effect;
    }
};

}  // namespace

TEST_F(ParticleSystem, EmissionStepsAtMostOneSixtiethAndSpendsTimeWhenFull)
{
    // Rate 7 with 0.1 s frames: each frame counts 1/60 s, so the first particle comes in frame 9.
    auto* effect = Add(new TestEffect);
    effect->Emitter(7.0f, 100.0f);
    std::vector<int> counts;
    for (int frame = 1; frame <= 10; ++frame)
    {
        host->Frame(0.1f);
        counts.push_back(effect->GetParticleCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1}));

    // Full for a second: the time is spent, not saved up, so a cleared effect refills at its pace.
    auto* full = Add(new TestEffect);
    full->SetMaxParticles(10);
    full->Emitter(60.0f, 100.0f);
    Frames(10);
    EXPECT_EQ(full->GetParticleCount(), 10);
    Frames(60);
    EXPECT_EQ(full->GetParticleCount(), 10);
    full->RemoveAllParticles();
    EXPECT_EQ(full->GetParticleCount(), 0);
    EXPECT_EQ(full->GetParticleVertices(), nullptr);
    Frames(1);
    EXPECT_EQ(full->GetParticleCount(), 1);
    ASSERT_NE(full->GetParticleVertices(), nullptr);
}

TEST_F(ParticleSystem, FrameGridCellsAndAtlasRegion)
{
    // Frames are counted row by row: in a 2 x 2 grid frame 2 is the bottom-left cell.
    auto* effect = Add(new TestEffect("particle_gems.png"));
    effect->SetFrameGrid(4, 2, 2);
    effect->SetNewParticlesFirst(false);
    effect->Emitter(60.0f, 100.0f);
    Frames(5);
    const std::vector<_QNParticle>& particles = effect->GetParticles();
    ASSERT_EQ(particles.size(), 5u);
    const float cells[4][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}, {0, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 1, 1}};
    for (int k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(k);
        const _QNParticle& p = particles[k];
        EXPECT_EQ(p.frame, k % 4);
        const float* cell = cells[k % 4];
        // top-left, bottom-left, top-right, bottom-right
        EXPECT_FLOAT_EQ(p.texCoords[0][0], cell[0]);
        EXPECT_FLOAT_EQ(p.texCoords[0][1], cell[1]);
        EXPECT_FLOAT_EQ(p.texCoords[1][1], cell[3]);
        EXPECT_FLOAT_EQ(p.texCoords[3][0], cell[2]);
        EXPECT_FLOAT_EQ(p.texCoords[3][1], cell[3]);
    }
    // The third quad's corners land in the bottom-left quarter of the sprite's atlas rectangle.
    const float* region = host->Textures().FindSprite("particle_gems.png")->texRect;
    const _QNVertex* quad = effect->GetParticleVertices() + 2 * 6;
    EXPECT_FLOAT_EQ(quad[0].u, region[0]);
    EXPECT_FLOAT_EQ(quad[0].v, region[1] + region[3] * 0.5f);
    EXPECT_FLOAT_EQ(quad[5].u, region[0] + region[2] * 0.5f);
    EXPECT_FLOAT_EQ(quad[5].v, region[1] + region[3]);
}

TEST_F(ParticleSystem, AnImageOutsideEveryAtlasLeavesTheEffectInert)
{
    // "test_dot.png" exists as a file but lies in no loaded atlas.
    auto* effect = Add(new TestEffect("test_dot.png"));
    effect->Emitter(60.0f, 1.0f);
    auto* stranger = Add(new TestEffect("no_such_particle.png"));
    stranger->Emitter(60.0f, 1.0f);
    const std::uint64_t before = _QNGUIComponent::DrawCalls();
    Frames(30);
    EXPECT_TRUE(effect->IsInert());
    EXPECT_EQ(effect->GetParticleCount(), 0);
    EXPECT_EQ(stranger->GetParticleCount(), 0);
    EXPECT_EQ(_QNGUIComponent::DrawCalls(), before);
}

TEST_F(ParticleSystem, ColourStagesArriveOnTime)
{
    // Stages red at 0, green at half life, blue at death, for a particle of one second.
    auto* effect = Add(new TestEffect);
    effect->SetMaxParticles(1);
    effect->Emitter(60.0f, 1.0f);
    auto* colours = new _QNColorInterpolationAffector;
    colours->SetStage(0, 255, 0, 0, 255, 0.0f);
    colours->SetStage(1, 0, 255, 0, 255, 0.5f);
    colours->SetStage(2, 0, 0, 255, 255, 1.0f);
    effect->AddAffector(colours);
    const float h = 1.0f / 60.0f;
    // One frame's change of a channel: the colour may be that far off its stage at the stage time.
    const float step = 255.0f / 0.5f * h + 0.5f;
    Frames(1);
    ASSERT_EQ(effect->GetParticleCount(), 1);
    const _QNParticle& p = effect->GetParticles()[0];
    EXPECT_FLOAT_EQ(p.color[0], 255.0f);
    while (p.age < 0.5f)
        Frames(1);
    EXPECT_NEAR(p.color[0], 0.0f, step);
    EXPECT_NEAR(p.color[1], 255.0f, step);
    while (p.age < 1.0f - h / 2)
        Frames(1);
    EXPECT_NEAR(p.color[1], 0.0f, step);
    EXPECT_NEAR(p.color[2], 255.0f, step);
}

TEST_F(ParticleSystem, EmissionOffLetsParticlesLiveOut)
{
    auto* effect = Add(new TestEffect);
    effect->SetColor(200, 100, 50, 255);
    effect->Emitter(60.0f, 0.5f);
    Frames(10);
    ASSERT_EQ(effect->GetParticleCount(), 10);
    effect->SetEnabled(false);  // the same as SetEmitting(false): the look stays
    EXPECT_FALSE(effect->IsEmitting());
    Frames(10);
    EXPECT_EQ(effect->GetColor().g, 100.0f);
    EXPECT_EQ(effect->GetParticleCount(), 10);
    Frames(30);
    EXPECT_EQ(effect->GetParticleCount(), 0);

    effect->SetEnabled(true);
    Frames(10);
    EXPECT_EQ(effect->GetParticleCount(), 10);
    effect->RemoveAllParticles();
    EXPECT_EQ(effect->GetParticleCount(), 0);
}

TEST_F(ParticleSystem, ActiveAndPauseTimes)
{
    // Emits for [1, 1.5) s, rests for [0.5, 2) s, and starts again.
    auto* effect = Add(new TestEffect);
    _QNParticleEmitter* e = effect->Emitter(60.0f, 0.05f);
    e->activeTime[0] = 1.0f;
    e->activeTime[1] = 1.5f;
    e->pause[0] = 0.5f;
    e->pause[1] = 2.0f;
    std::vector<bool> active;
    for (int frame = 0; frame < 60 * 8; ++frame)
    {
        Frames(1);
        active.push_back(e->active);
    }
    // Runs of active and resting frames, in order.
    std::vector<int> runs{1};
    for (std::size_t i = 1; i < active.size(); ++i)
        if (active[i] == active[i - 1])
            ++runs.back();
        else
            runs.push_back(1);
    ASSERT_GE(runs.size(), 4u);
    EXPECT_TRUE(active[0]);
    for (std::size_t k = 0; k + 1 < runs.size(); ++k)
    {
        SCOPED_TRACE(k);
        const bool emitting = k % 2 == 0;
        EXPECT_GE(runs[k], emitting ? 60 - 1 : 30 - 1);
        EXPECT_LE(runs[k], emitting ? 92 : 122);
    }

    // An active length given directly, without a pause range: it emits that long, then never again.
    auto* once = Add(new TestEffect);
    _QNParticleEmitter* single = once->Emitter(60.0f, 0.05f);
    single->activeLength = 0.5f;
    Frames(32);
    EXPECT_FALSE(single->active);
    Frames(600);
    EXPECT_FALSE(single->active);
    EXPECT_EQ(once->GetParticleCount(), 0);
}

TEST_F(ParticleSystem, AffectorsChangeLivingParticles)
{
    TestEffect* effect = Single();
    auto* shrink = new _QNScaleAffector(-3.0f);
    auto* turn = new _QNRotationAffector(30.0f, 30.0f, 0.5f, 0.5f);
    effect->AddAffector(shrink);
    effect->AddAffector(turn);
    Frames(1);
    ASSERT_EQ(effect->GetParticleCount(), 1);
    const _QNParticle& p = effect->GetParticles()[0];
    // The start angle is drawn once, while the particle has not turned; then it spins.
    EXPECT_FLOAT_EQ(p.spin, 0.5f);
    EXPECT_NEAR(p.angle, 30.0f + 0.5f * 360.0f / 60.0f, 1e-3);
    Frames(30);
    EXPECT_NEAR(p.angle, 30.0f + 0.5f * 360.0f * 31.0f / 60.0f, 1e-2);
    // The scale shrinks to nothing and stays there.
    EXPECT_EQ(p.scale[0], 0.0f);
    EXPECT_EQ(p.scale[1], 0.0f);

    // An affector acts only inside its age window.
    TestEffect* late = Single();
    auto* grow = new _QNScaleAffector(1.0f);
    grow->startAge = 0.5f;
    late->AddAffector(grow);
    Frames(30);
    EXPECT_FLOAT_EQ(late->GetParticles()[0].scale[0], 1.0f);
    Frames(30);
    EXPECT_NEAR(late->GetParticles()[0].scale[0], 1.0f + 30.0f / 60.0f, 0.02f);
}

TEST_F(ParticleSystem, RadialForceAndZigzag)
{
    // Mode 0: an oscillating push of one turn per second with the two amplitudes.
    TestEffect* wobbling = Single();
    auto* force = new _QNRadialForceAffector;
    force->center[0] = 6.0f;
    force->center[1] = 4.0f;
    wobbling->AddAffector(force);
    Frames(60);
    const _QNParticle& w = wobbling->GetParticles()[0];
    // Over one whole turn the pushes cancel out; a quarter turn in, x was pushed most.
    EXPECT_NEAR(w.velocity[0], 0.0f, 0.4f);
    EXPECT_NEAR(w.velocity[1], 0.0f, 0.4f);
    Frames(15);
    EXPECT_NEAR(w.velocity[0], 6.0f / (2.0f * kQNPi), 0.2f);

    // The zigzag sweeps up from its base angle to 270 degrees, turns back, and swings its radius
    // between the bounds.
    TestEffect* circling = Single();
    auto* zigzag = new _QNRadialZigzagAffector;
    zigzag->radius[0] = 20.0f;
    zigzag->radius[1] = 30.0f;
    zigzag->radiusSpeed = 40.0f;
    zigzag->baseAngle = 180.0f;
    zigzag->angularSpeed[0] = zigzag->angularSpeed[1] = 120.0f;
    circling->AddAffector(zigzag);
    float highest = -1e9f, lowestRadius = 1e9f, highestRadius = 0.0f;
    std::vector<float> angles;
    for (int frame = 0; frame < 120; ++frame)
    {
        Frames(1);
        const _QNParticle& p = circling->GetParticles()[0];
        const float radius = std::hypot(p.position[0], p.position[1]);
        lowestRadius = std::min(lowestRadius, radius);
        highestRadius = std::max(highestRadius, radius);
        float degrees = std::atan2(p.position[1], p.position[0]) * 180.0f / kQNPi;
        if (degrees < 0.0f)
            degrees += 360.0f;
        highest = std::max(highest, degrees);
        angles.push_back(degrees);
    }
    EXPECT_NEAR(highest, 270.0f, 0.05f);
    EXPECT_NEAR(lowestRadius, 20.0f, 1e-3f);
    EXPECT_NEAR(highestRadius, 30.0f, 1e-3f);
    EXPECT_LT(angles.back(), 270.0f - 60.0f);  // well on its way back down
}

TEST_F(ParticleSystem, PathsAndCoordinates)
{
    // A particle following its path goes from start to end along the curve, accelerating.
    auto* flying = Add(new TestEffect, 50.0f, 50.0f);
    flying->SetMaxParticles(1);
    _QNParticleEmitter* e = flying->Emitter(60.0f, 1.0f);
    e->SetFollowsPath(true, 2.0f);
    const float start[4] = {0, 0, 0, 0}, end[4] = {100, 0, 100, 0}, control[4] = {50, -80, 50, -80};
    std::copy(start, start + 4, e->pathStart);
    std::copy(end, end + 4, e->pathEnd);
    std::copy(control, control + 4, e->pathControl);
    Frames(1);
    const _QNParticle& p = flying->GetParticles()[0];
    EXPECT_EQ(p.position[0], 0.0f);
    Frames(29);
    const float t = std::pow(29.0f / 60.0f, 2.0f);
    EXPECT_NEAR(p.position[0], 2 * (1 - t) * t * 50 + t * t * 100, 1e-3f);
    EXPECT_NEAR(p.position[1], 2 * (1 - t) * t * -80, 1e-3f);

    // Local particles move with their effect; screen particles stay where they were made.
    TestEffect* local = Single(10.0f, 10.0f);
    TestEffect* screen = Single(10.0f, 10.0f);
    screen->SetLocalCoordinates(false);
    Frames(1);
    local->SetPosition(60.0f, 10.0f);
    screen->SetPosition(60.0f, 10.0f);
    Frames(1);
    // Quad centres: the particle (size 10, pivot 0.5) sits on its point.
    const auto centre = [](const TestEffect* effect) {
        const _QNVertex* v = effect->GetParticleVertices();
        return (v[0].x + v[5].x) / 2;
    };
    EXPECT_FLOAT_EQ(centre(local), 60.0f);
    EXPECT_FLOAT_EQ(centre(screen), 10.0f);
}

TEST_F(ParticleSystem, OneDrawCallPerEffectWithItsOwnBlendRestored)
{
    auto* effect = Add(new TestEffect, 100.0f, 100.0f);
    effect->SetBlend(GL_DST_ALPHA, GL_ONE);
    effect->Emitter(60.0f, 1.0f);
    Frames(20);
    ASSERT_EQ(effect->GetParticleCount(), 20);
    const std::uint64_t before = _QNGUIComponent::DrawCalls();
    Frames(1);
    EXPECT_EQ(_QNGUIComponent::DrawCalls() - before, 1u);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_ONE);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    // Something was drawn where the particles are.
    EXPECT_GT(host->Pixel(100, 100)[0], 0);
}

TEST_F(ParticleSystem, TheTextureStaysHeldWhileTheEffectLives)
{
    auto* effect = Add(new TestEffect);
    _QNTexture2D* page = effect->GetTexture();
    ASSERT_NE(page, nullptr);
    const int holds = page->Holds();
    host->Textures().MarkAllUnused();
    host->Textures().PurgeUnused();
    EXPECT_TRUE(host->Textures().IsCached(page->GetFileName()));
    host->Root().RemoveSubview(effect);
    delete effect;
    EXPECT_EQ(page->Holds(), holds - 1);
}
