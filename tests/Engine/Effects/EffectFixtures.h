#pragma once

#include "QNBaseParticleEffect.h"
#include "QNRandom.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <memory>

// A headless scene with the particle atlas of its device loaded and the engine generator seeded.
struct EffectScene : ::testing::Test
{
    explicit EffectScene(bool tablet = true, int width = 200, int height = 200)
        : host(std::make_unique<SceneHost>(width, height, tablet, 1))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(host->Ok()) << host->Error();
        g_QNRandom = &random;
        host->Textures().LoadAtlas(AtlasName().c_str(), 1);
    }

    void TearDown() override { g_QNRandom = nullptr; }

    virtual std::string AtlasName() const { return "atlas_particles~1x~tablet.xml"; }

    // Adds an effect to the scene (which owns it) at (x, y).
    template <typename Effect>
    Effect* Add(Effect* effect, float x = 0.0f, float y = 0.0f)
    {
        effect->SetPosition(x, y);
        host->Root().AddSubview(effect);
        return effect;
    }

    // Frames of `seconds` each, updated and drawn.
    void Frames(int count, float seconds = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            host->Frame(seconds);
    }

    _QNRandom random{20261216u};
    std::unique_ptr<SceneHost> host;
};
