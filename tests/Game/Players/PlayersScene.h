#pragma once

#include "../../Engine/Widgets/WidgetScene.h"
#include "QNGameServices.h"
#include "QNGameTime.h"

#include <algorithm>
#include <string>
#include <vector>

// Keeps the sounds the widgets ask for.
struct RecordingServices : _QNGameServices
{
    void PlaySound(const char* name) override { sounds.emplace_back(name); }
    int Count(const std::string& name) const
    {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
    }
    std::vector<std::string> sounds;
};

// The widget scene with recorded sounds and, while `game` is set, a running game clock that
// Step advances together with the frame.
struct PlayersScene : WidgetScene
{
    explicit PlayersScene(int width = 569, int height = 320, bool tablet = false, int scale = 1)
        : WidgetScene(width, height, tablet, scale)
    {
    }
    void SetUp() override
    {
        WidgetScene::SetUp();
        InstallGameServices(&services);
        host->Textures().LoadAtlas(("atlas_particles~" + std::to_string(host->Render().PixelWidth() / screen[0]) +
                                    "x~" + (tablet() ? "tablet" : "phone") + ".xml")
                                       .c_str(),
                                   1);
    }
    void TearDown() override
    {
        WidgetScene::TearDown();
        g_QNGameTime = nullptr;
        InstallGameServices(nullptr);
    }
    bool tablet() const { return (DeviceClassFlags & kDeviceClassTablet) != 0; }

    // A game clock past its seek point, so nothing fast-forwards.
    void StartGameClock()
    {
        gameTime.clock = 100.0f;
        gameTime.seekPoint = 0.0f;
        gameTime.paused = false;
        g_QNGameTime = &gameTime;
    }
    void Step(float seconds)
    {
        if (g_QNGameTime)
            gameTime.clock += seconds;
        Frame(seconds);
    }

    RecordingServices services;
    _QNGameTime gameTime;
};
