/*
 * Checks the ready-made particle effects one at a time in a headless scene. For the fixture-based
 * tests, SetUp seeds the generator and loads the device's atlas. A typical test then configures an
 * effect, steps the scene with Frames and reads back the emitters and living particles; a few read
 * settings straight after construction. The last test goes without the fixture and finds the atlas
 * through the pack list instead.
 */
#include "EffectFixtures.h"

#include "QNBlinkEffect.h"
#include "QNColorInterpolationAffector.h"
#include "QNFileManager.h"
#include "QNFlakesEffect.h"
#include "QNMoneyEffect.h"
#include "QNPackList.h"
#include "QNRadialZigzagAffector.h"
#include "QNResourcePack.h"
#include "QNSmokeEffect.h"
#include "QNSpeckEffect.h"
#include "QNTimerEffect.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Catalogue = EffectScene;

// Device and atlas name must change together: false makes the host a phone, and SetUp loads
// whatever AtlasName returns. SetUp runs after construction, so this override is the one it calls.
struct PhoneCatalogue : EffectScene
{
    PhoneCatalogue() : EffectScene(false) {}
    std::string AtlasName() const override { return "atlas_particles~1x~phone.xml"; }
};

}  // namespace

TEST_F(Catalogue, BlinkAttachesOnceAndDetachesByTag)
{
    _QNGUIComponent& button = host->Root();
    _QNBlinkEffect::DetachFrom(&button);  // nothing attached: nothing happens
    _QNBlinkEffect::SetVisibleOn(&button, false);
    EXPECT_EQ(button.GetSubviewCount(), 0);

    _QNBlinkEffect::AttachTo(&button, 2, 10, 20, 50, 50);
    // A second attach with another shape and area must leave the first blink as it was: one
    // subview, still at x 10 and not 0.
    _QNBlinkEffect::AttachTo(&button, 1, 0, 0, 200, 50);
    ASSERT_EQ(button.GetSubviewCount(), 1);
    auto* blink = dynamic_cast<_QNBlinkEffect*>(button.FindSubviewByTag(1001));
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->GetX(), 10.0f);
    EXPECT_EQ(blink->GetY(), 20.0f);
    EXPECT_EQ(blink->GetWidth(), 50.0f);
    EXPECT_EQ(blink->GetEmitters().size(), 1u);

    _QNBlinkEffect::SetVisibleOn(&button, false);
    // Read through the pointer before DetachFrom takes the blink out of the button.
    EXPECT_FALSE(blink->_visible);
    _QNBlinkEffect::DetachFrom(&button);
    EXPECT_EQ(button.GetSubviewCount(), 0);
}

TEST_F(Catalogue, BlinkEmitsFromTheAreaItWasGiven)
{
    struct Case {
        float width, height;
        int shape;
        int expectShape;
        float rect[4];     // for a rectangle
        // Expected halves are whole numbers: 51 x 45 gives centre 25, 22 and radius 22, half the
        // shorter side with the fraction dropped.
        float radius, cx, cy;  // for a circle
    } cases[] = {
        {200, 50, 2, _QNParticleEmitter::kRectangle, {0, 0, 200, 50}, 0, 0, 0},
        {50, 200, 0, _QNParticleEmitter::kRectangle, {0, 0, 50, 200}, 0, 0, 0},
        {50, 50, 2, _QNParticleEmitter::kCircle, {0, 0, 0, 0}, 25, 25, 25},
        {51, 45, 2, _QNParticleEmitter::kCircle, {0, 0, 0, 0}, 22, 25, 22},
        // A rectangle asked for a near-square area covers the area.
        {50, 45, 1, _QNParticleEmitter::kRectangle, {0, 0, 50, 45}, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " shape " << c.shape);
        // A fresh holder for each case, because a second AttachTo on the same component would keep
        // the earlier blink.
        _QNGUIComponent holder;
        _QNBlinkEffect::AttachTo(&holder, c.shape, 0, 0, c.width, c.height);
        auto* blink = static_cast<_QNBlinkEffect*>(holder.FindSubviewByTag(_QNBlinkEffect::kTag));
        const _QNParticleEmitter& e = *blink->GetEmitter();
        // The shape decides which fields are compared below, so a wrong one ends the test here.
        ASSERT_EQ(e.shape, c.expectShape);
        if (c.expectShape == _QNParticleEmitter::kRectangle)
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e.rectangle[i], c.rect[i]);
        else
        {
            EXPECT_EQ(e.radius, c.radius);
            EXPECT_EQ(e.offset[0], c.cx);
            EXPECT_EQ(e.offset[1], c.cy);
        }
    }

    // Particles of a 200 x 50 blink start all over the rectangle, not at one point.
    _QNBlinkEffect::AttachTo(&host->Root(), 2, 0, 0, 200, 50);
    auto* blink = static_cast<_QNBlinkEffect*>(host->Root().FindSubviewByTag(_QNBlinkEffect::kTag));
    // At this rate 20 particles would be due in a frame of 1/60 s; the 10 expected below show that
    // something other than the rate bounds the count.
    blink->GetEmitter()->rate = 1200.0f;
    Frames(1);
    float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const _QNParticle& p : blink->GetParticles())
    {
        minX = std::min(minX, p.position[0]);
        maxX = std::max(maxX, p.position[0]);
        maxY = std::max(maxY, p.position[1]);
    }
    EXPECT_EQ(blink->GetParticleCount(), 10);
    // More than 60 needs the long side: a 50-wide area could spread its particles by 50 at most.
    // The fixed seed keeps the random places the same from run to run.
    EXPECT_GT(maxX - minX, 60.0f);
    EXPECT_LE(maxY, 50.0f);
}

TEST_F(Catalogue, SmokeScalesItsPuffsNotItself)
{
    auto* smoke = Add(new _QNSmokeEffect, 100, 100);
    // Scaled before the first frame, so that no puff is made with the old size range.
    smoke->SetScale(2.0f);
    EXPECT_FLOAT_EQ(smoke->GetEmitter()->size[0], 1.8f);
    EXPECT_FLOAT_EQ(smoke->GetEmitter()->size[1], 2.0f);
    Frames(30);
    ASSERT_GT(smoke->GetParticleCount(), 5);
    for (const _QNParticle& p : smoke->GetParticles())
    {
        // The emitter's range is multiplied by a particle size of 100, giving 180 to 200; the
        // small margin above allows for float rounding.
        EXPECT_GE(p.size[0], 1.8f * 100.0f);
        EXPECT_LT(p.size[0], 2.0f * 100.0f + 1e-3f);
    }
    // The component keeps scale 1: its quad is still 1 x 1.
    const _QNPoint* quad = smoke->GetQuad();
    // Corners 0 and 3 are opposite, so their difference gives width and height. A scaled component
    // would show 2 here.
    EXPECT_FLOAT_EQ(quad[3].x - quad[0].x, 1.0f);
    EXPECT_FLOAT_EQ(quad[3].y - quad[0].y, 1.0f);
}

TEST_F(Catalogue, MoneyStopsAfterTwoPointEightSeconds)
{
    auto* money = Add(new _QNMoneyEffect, 100, 150);
    money->SetFlight(0, 0, 80, -100, 40, -20);
    int rare = 0, made = 0, lastNew = -1;
    // Five seconds leave 132 frames after the last coin, time for those in flight to live out
    // before the count of 0 is checked.
    for (int frame = 0; frame < 60 * 5; ++frame)
    {
        Frames(1);
        // A particle made in this frame has been aged once.
        int fresh = 0;
        // The limit lies between one ageing (1/60 s) and two (2/60 s), so a coin is counted in the
        // frame that made it and not again in the next.
        for (const _QNParticle& p : money->GetParticles())
            if (p.age < 1.5f / 60.0f)
            {
                ++fresh;
                rare += p.frame >= 2;
            }
        if (fresh > 0)
            lastNew = frame;
        made += fresh;
    }
    // 50 coins a second for 2.8 s (168 frames), then none.
    EXPECT_GE(lastNew, 168 - 3);
    // Frames count from 0, so the 168th is 167. The slack of two frames, and of one coin in 140
    // below, absorbs rounding in the summed times.
    EXPECT_LE(lastNew, 168 - 1);
    EXPECT_GE(made, 139);
    EXPECT_LE(made, 140);
    EXPECT_EQ(money->GetParticleCount(), 0);
    // Gems one time in ten on average (seeded).
    EXPECT_GT(rare, 3);
    // One in ten of 140 is about 14; the bounds are wide because the draw is random.
    EXPECT_LT(rare, 30);
}

TEST_F(Catalogue, MoneyFliesAlongARaisedCurve)
{
    auto* money = Add(new _QNMoneyEffect, 100, 150);
    // Start, end and control point, as x and y pairs relative to the effect.
    money->SetFlight(-10, 0, 80, -100, 40, -20);
    Frames(2);  // 50 a second: the first coin in the second frame
    ASSERT_EQ(money->GetParticleCount(), 1);
    const _QNParticle& coin = money->GetParticles().front();
    EXPECT_FLOAT_EQ(coin.pathStart[0], -10.0f);
    EXPECT_FLOAT_EQ(coin.pathEnd[1], -100.0f);
    EXPECT_FLOAT_EQ(coin.pathControl[0], 40.0f);
    EXPECT_LE(coin.pathControl[1], -20.0f);
    // The control point's y is drawn from a range reaching up to 300 above the given -20, so coins
    // fly different arcs.
    EXPECT_GE(coin.pathControl[1], -20.0f - 300.0f);
    // With an exponent above 1 the coin starts slowly: at half its life the curve parameter is
    // 0.5^1.5, about 0.35.
    EXPECT_FLOAT_EQ(coin.pathExponent, 1.5f);
}

TEST_F(Catalogue, TimerWithNoTimeLeftShowsNothing)
{
    auto* timer = Add(new _QNTimerEffect(true, 20, 30), 100, 100);
    // The counter is shared by the components, so the test compares it with its earlier value and
    // not with zero.
    const std::uint64_t before = _QNGUIComponent::DrawCalls();
    Frames(60);
    EXPECT_EQ(timer->GetParticleCount(), 0);
    EXPECT_EQ(_QNGUIComponent::DrawCalls(), before);

    timer->SetProgress(false, 0.25f, 5.0f);
    Frames(60);
    EXPECT_GT(timer->GetParticleCount(), 0);
    // The lights run round the clock's centre within the radius bounds.
    for (const _QNParticle& p : timer->GetParticles())
    {
        // Particle positions are relative to the timer, so its place at (100, 100) does not enter
        // the radius.
        const float r = std::hypot(p.position[0], p.position[1]);
        EXPECT_GE(r, 20.0f - 1e-3f);
        EXPECT_LE(r, 30.0f + 1e-3f);
    }
    timer->StopEmitting();
    timer->Restart();  // emission was off: the old lights go
    EXPECT_EQ(timer->GetParticleCount(), 0);
    EXPECT_TRUE(timer->IsEmitting());
}

TEST_F(Catalogue, TimerFollowsTheGamesAnimationSpeed)
{
    struct Case {
        bool blink;
        float factor;  // 0: no source
        // Factor 2 halves the blink's rate (6 to 3) and angular speed and doubles its lives (1.5
        // to 3). The base angle is the hand's, 0.25 * 360 - 90 = 0, plus 5 for the blink or minus
        // 1 for the other kind.
        float rate, life0, life1, angularMin, base;
    } cases[] = {
        {true, 0.0f, 6.0f, 1.5f, 8.0f, 1.0f, 0.25f * 360 - 90 + 5},
        {true, 2.0f, 3.0f, 3.0f, 16.0f, 0.5f, 0.25f * 360 - 90 + 5},
        {false, 2.0f, 10.0f, 1.0f, 2.0f, 0.0f, 0.25f * 360 - 90 - 1},
    };
    // Static, so that the lambda below can read it without a capture; a capturing lambda would not
    // convert to a plain function pointer.
    static float s_factor = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.blink << " " << c.factor);
        s_factor = c.factor;
        _QNTimerEffect::SetSpeedFactorSource(c.factor == 0.0f ? nullptr : +[] { return s_factor; });
        _QNTimerEffect timer(c.blink, 20, 30);
        timer.SetProgress(true, 0.25f, 10.0f);
        EXPECT_FLOAT_EQ(timer.GetEmitter()->rate, c.rate);
        EXPECT_FLOAT_EQ(timer.GetEmitter()->life[0], c.life0);
        EXPECT_FLOAT_EQ(timer.GetEmitter()->life[1], c.life1);
        EXPECT_FLOAT_EQ(timer.GetZigzag()->angularSpeed[0], c.angularMin);
        EXPECT_FLOAT_EQ(timer.GetZigzag()->baseAngle, c.base);
        // Warning: the lights turn red.
        EXPECT_EQ(timer.GetColors()->colors[1][0], 255.0f);
        EXPECT_EQ(timer.GetColors()->colors[1][1], 171.0f);
        // Placed on the circle at the hand (a quarter: right of the centre).
        const float* offset = timer.GetEmitter()->offset;
        EXPECT_NEAR(offset[1], 0.0f, 1e-3f);
        EXPECT_GE(offset[0], 20.0f);
        EXPECT_LT(offset[0], 30.0f);
    }
    // The source belongs to the class, not to a timer; left set, it would keep giving factor 2 to
    // later tests.
    _QNTimerEffect::SetSpeedFactorSource(nullptr);
}

TEST_F(PhoneCatalogue, FlakesAddWhatTheyAreAskedFor)
{
    auto* flakes = Add(new _QNFlakesEffect, 20, 20);
    // The size comes before AddSparkles, which places its emitters inside it.
    flakes->SetSize(100, 40);
    flakes->_holdTime = 0.6f;
    flakes->_direction[1] = -1.0f;
    flakes->_wobble[0] = 3.0f;
    flakes->AddSparkles(3, 255, 240, 200, 255);
    ASSERT_EQ(flakes->GetEmitters().size(), 3u);
    for (const auto& e : flakes->GetEmitters())
    {
        EXPECT_EQ(e->shape, _QNParticleEmitter::kPoint);
        EXPECT_GE(e->offset[0], 0.0f);
        EXPECT_LE(e->offset[0], 100.0f);
        EXPECT_LE(e->offset[1], 40.0f);
        EXPECT_GE(e->rate, 0.2f);
        EXPECT_LT(e->rate, 0.5f);
        // Equal bounds: the speed is drawn once per emitter, so a sparkle's particles share it.
        EXPECT_EQ(e->speed[0], e->speed[1]);
        EXPECT_GE(e->speed[0], 1.4f);  // phone range
        EXPECT_LT(e->speed[0], 6.0f);
    }
    flakes->AddFrameGlowFixedSpeed(255, 255, 255, 255);
    const _QNParticleEmitter& glow = *flakes->GetEmitters().back();
    EXPECT_EQ(glow.shape, _QNParticleEmitter::kRectangle);
    EXPECT_EQ(glow.rectangle[2], 100.0f);
    EXPECT_EQ(glow.speed[0], 4.0f);  // phone, not scaled
    // Every emitter's first particle comes at once.
    Frames(1);
    // Three sparkles and one glow. At 0.2 to 0.5 particles a second a sparkle would otherwise wait
    // 2 to 5 s for its first.
    EXPECT_EQ(flakes->GetParticleCount(), 4);
    // Sizes on a phone: [0.6, 1.2) x 4.
    for (const _QNParticle& p : flakes->GetParticles())
    {
        EXPECT_GE(p.size[0], 0.6f * 4.0f);
        EXPECT_LT(p.size[0], 1.2f * 4.0f);
    }
}

TEST_F(PhoneCatalogue, PhoneSizesOfTheOtherEffects)
{
    _QNSpeckEffect speck;
    EXPECT_EQ(speck.GetEmitter()->radius, 20.0f);
    _QNSmokeEffect smoke;
    EXPECT_EQ(smoke.GetEmitter()->speed[0], 30.0f);
    _QNMoneyEffect money;
    money.SetFlight(0, 0, 0, 0, 5, 10);
    // Index 3 is the y of the range's second point: 10 - 150 = -140, half the raise allowed for on
    // the tablet.
    EXPECT_EQ(money.GetEmitter()->pathControl[3], 10.0f - 150.0f);
}

// The game finds the particle atlas through the packaged pack list, as at start-up: each device
// its own variant, so effects are live in the game and not only in tests.
TEST(ParticlePack, TheStartUpScanLoadsTheDevicesParticleAtlas)
{
    // mkdtemp writes the final name over the six X characters, so the string must be writable and
    // end in them.
    std::string temp = ::testing::TempDir() + "velmora-particle-pack-XXXXXX";
    ASSERT_NE(mkdtemp(temp.data()), nullptr);
    setenv("VELMORA_DATA_DIR", (temp + "/data").c_str(), 1);
    setenv("VELMORA_CACHE_DIR", (temp + "/cache").c_str(), 1);
    // A phone at scale 2, hence the 2x phone atlas expected below and no 1x one.
    SceneHost host(100, 100, false, 2);
    ASSERT_TRUE(host.Ok()) << host.Error();
    _QNFileManager files;
    g_QNFileManager = &files;
    _QNPackList list;
    const bool loaded = list.Load(1);
    // The global pointer and the variables are reset before the result is asserted, because a
    // failed ASSERT returns at once and would leave the pointer aimed at a dead local.
    g_QNFileManager = nullptr;
    unsetenv("VELMORA_DATA_DIR");
    unsetenv("VELMORA_CACHE_DIR");
    ASSERT_TRUE(loaded);
    ASSERT_NE(list.GetPack("ui_particles"), nullptr);
    std::vector<_QNResourcePack*> packs;
    for (const auto& [name, pack] : list.GetPacks())
        packs.push_back(pack);
    host.Textures().LoadAtlases(packs);
    EXPECT_NE(host.Textures().FindAtlasContaining("atlas_particles~2x~phone"), nullptr);
    EXPECT_EQ(host.Textures().FindAtlasContaining("atlas_particles~1x"), nullptr);
    _QNRandom random(1u);
    g_QNRandom = &random;
    _QNMoneyEffect money;
    // An effect whose image lies in no loaded atlas is inert, so this shows that the coin image
    // was found.
    EXPECT_FALSE(money.IsInert());
    g_QNRandom = nullptr;
}
