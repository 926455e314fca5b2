/*
 * Draws the effects side by side in one tablet scene and compares the result with a stored
 * picture. Each gets its own clipped cell, and they run together for 75 frames. They share one
 * seeded generator, so adding, removing or reordering effects can change the picture of the
 * others.
 */
#include "EffectFixtures.h"

#include "QNBlinkEffect.h"
#include "QNFlakesEffect.h"
#include "QNMoneyEffect.h"
#include "QNSmokeEffect.h"
#include "QNSpeckEffect.h"
#include "QNTimerEffect.h"

namespace {

// Every effect of the catalogue in a cell of its own, after the same seeded run.
struct Gallery : EffectScene
{
    Gallery() : EffectScene(true, 560, 280) {}

    _QNGUIComponent* Cell(int index)
    {
        auto* cell = new _QNGUIComponent;
        // Four cells to a row, two rows: index 5 lands at (140, 140). Indices above 7 would fall
        // outside the 560 x 280 scene.
        cell->SetPosition(static_cast<float>(index % 4) * 140.0f, static_cast<float>(index / 4) * 140.0f);
        cell->SetSize(140.0f, 140.0f);
        cell->SetBackgroundColor(31, 77, 58, 255);  // the felt
        // Keeps particles that leave their cell from drawing over a neighbour.
        cell->SetClipping(true);
        host->Root().AddSubview(cell);
        return cell;
    }
};

}  // namespace

TEST_F(Gallery, EveryEffectAfterASeededRun)
{
    _QNBlinkEffect::AttachTo(Cell(0), 2, 20, 20, 100, 100);

    // A glow drifting up off a frame, and sparkles at fixed places that wobble.
    auto* glow = new _QNFlakesEffect;
    glow->SetPosition(20, 50);
    glow->SetSize(100, 60);
    glow->_holdTime = 0.7f;
    glow->_spread = 40.0f;
    glow->_direction[1] = -1.0f;
    Cell(1)->AddSubview(glow);
    glow->AddFrameGlow(255, 214, 120, 255);
    auto* sparkles = new _QNFlakesEffect;
    sparkles->SetPosition(20, 20);
    sparkles->SetSize(100, 100);
    sparkles->_holdTime = 0.5f;
    sparkles->_wobble[0] = 8.0f;
    Cell(2)->AddSubview(sparkles);
    sparkles->AddSparkles(6, 255, 255, 255, 255);

    auto* blinkTimer = new _QNTimerEffect(true, 40, 50);
    // The cell's centre: lights circle this point at up to 50, which leaves 20 to the edge.
    blinkTimer->SetPosition(70, 70);
    Cell(3)->AddSubview(blinkTimer);
    blinkTimer->SetProgress(false, 0.6f, 20.0f);

    auto* sparkTimer = new _QNTimerEffect(false, 45, 50);
    sparkTimer->SetPosition(70, 70);
    Cell(4)->AddSubview(sparkTimer);
    sparkTimer->SetProgress(true, 0.3f, 20.0f);

    auto* smoke = new _QNSmokeEffect;
    smoke->SetPosition(70, 20);
    smoke->SetScale(0.6f);
    Cell(5)->AddSubview(smoke);

    auto* speck = new _QNSpeckEffect;
    speck->SetPosition(70, 50);
    Cell(6)->AddSubview(speck);

    auto* money = new _QNMoneyEffect;
    money->SetPosition(20, 120);
    // Relative to (20, 120), the coins end at (120, 30) in the cell.
    money->SetFlight(0, 0, 100, -90, 30, -40);
    Cell(7)->AddSubview(money);

    // 1.25 s, well inside the money's 2.8 s of emission.
    Frames(75);
    // The blink is missing here because AttachTo returns no pointer to it; the picture covers it.
    for (_QNBaseParticleEffect* effect :
         std::initializer_list<_QNBaseParticleEffect*>{glow, sparkles, blinkTimer, sparkTimer, smoke, speck, money})
        EXPECT_GT(effect->GetParticleCount(), 0);
    EXPECT_TRUE(host->Matches("Engine/Effects", "effect_gallery", 3, 20));
}
