#pragma once

#include "../EnglishTexts.h"
#include "../ShownTexts.h"
#include "../Match/MatchFixture.h"

#include "QNFont.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNInputManager.h"
#include "QNIntent.h"
#include "QNTouchPhase.h"
#include "QNGameMode.h"
#include "QNVariant.h"
#include "SceneHost.h"
#include "TiXml.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// The English table of the source tree, or test templates put over it.
struct TestTexts
{
    static std::map<std::string, std::string>& Table()
    {
        static std::map<std::string, std::string> table;
        return table;
    }
    static const char* Lookup(const char* key)
    {
        auto it = Table().find(key);
        return it != Table().end() ? it->second.c_str() : nullptr;
    }
    static void LoadEnglish() { Table() = EnglishTexts(); }
};

// A match on a bare screen: the game model with recorded services (GameTest), and a started GUI
// root over a headless frame with the fonts, the animation manager, input and a GUI manager that
// keeps the posted intents (no screen takes them).
class PanelScene : public fixtures::GameTest
{
public:
    explicit PanelScene(int width = 569, int height = 320, bool tablet = false, int scale = 2)
        : _width(width), _height(height), _tablet(tablet), _scale(scale)
    {
    }

    void SetUp() override
    {
        fixtures::GameTest::SetUp();
        host = std::make_unique<SceneHost>(_width, _height, _tablet, _scale);
        ASSERT_TRUE(host->Ok()) << host->Error();
        ASSERT_TRUE(host->LoadBakedFonts());
        TestTexts::LoadEnglish();
        SetTextLookup(&TestTexts::Lookup);
        g_QNInputManager = &input;
        g_QNGUI = &gui;
        g_QNGUIAnimationManager = &animations;
        gui.Start(static_cast<float>(_width), static_cast<float>(_height), 1);
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
    }

    void TearDown() override
    {
        // The manager first: it deletes what it owns (the popover among them), the layers the rest.
        manager.reset();
        for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
            gui.GetLayer(layer)->RemoveAllSubviews(true);
        g_QNGUIManager = nullptr;
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        SetTextLookup(nullptr);
        fixtures::GameTest::TearDown();
    }

    // The felt of the board under what is tested, so that dimming shows.
    void Felt()
    {
        auto* felt = new _QNGUIComponent;
        felt->SetSize(static_cast<float>(_width), static_cast<float>(_height));
        felt->SetBackgroundColor(31, 77, 58, 255);
        gui.Append(felt, kLayerScreen);
    }

    // Shows the component on the screen layer, the bare screen of these tests.
    template <typename Component>
    Component* Show(Component* component)
    {
        gui.Append(component, kLayerScreen);
        return component;
    }

    // A side panel of the width, built as the board screen builds it, shown with its content.
    template <typename Panel>
    Panel* BuildPanel(float width, bool mirrored)
    {
        auto* panel = new Panel;
        panel->SetSize(width, gui.GetLayer(kLayerScreen)->GetHeight());
        panel->_mirrored = mirrored;
        panel->BuildUI();
        Show(panel);
        panel->ShowContent(true, false);
        Steps(2);
        return panel;
    }

    // The root's frame: the game on its stopwatch, timers, animations and layers.
    void Step(float dt = kFrame)
    {
        PlatformAdvanceVirtualClock(dt);
        if (g_QNGame != nullptr)
            g_QNGame->Update();
        g_QNTimerManager->Update(dt);
        animations.Update(dt);
        gui.Update(dt);
    }
    void Steps(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
            Step(dt);
    }
    void RunFor(float seconds)
    {
        for (float t = 0.0f; t + kFrame / 2 < seconds; t += kFrame)
            Step();
    }
    // One more frame, drawn, compared with the reference picture; its texts are the table's and
    // read on what they are drawn on.
    ::testing::AssertionResult Looks(const char* name, int maxBadPixels = 80)
    {
        Step();
        host->Render().Clear(0, 0, 0, 1);
        gui.Draw();
        ::testing::AssertionResult picture = host->Matches("Game/Panels", name, 3, maxBadPixels);
        return picture ? ReadsWell(gui, host->Render()) : picture;
    }

    // The archive of a computer match given up after a few seconds, written by the match itself,
    // opened as the current game's replay.
    void OpenComputerReplay()
    {
        NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
        Match().Start();
        RunFor(4.0f);
        Match().SurrenderMatch();
        RunFor(3.0f);
        ASSERT_TRUE(Match()._finished);
        ASSERT_NE(OpenReplay(_QNGameMode::Computer, "", 0.0f), nullptr);
    }

    void Touch(int phase, float x, float y)
    {
        if (input.OnTouch(phase, &finger, x, y))
            input.DispatchTouches(phase);
    }
    void Tap(float x, float y)
    {
        Touch(kTouchBegan, x, y);
        Touch(kTouchEnded, x, y);
    }
    // Taps the middle of a component as it stands on the screen.
    void Tap(const _QNGUIComponent* component)
    {
        const float* b = component->GetBounds();
        Tap((b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f);
    }

    // The codes of the intents the manager keeps.
    std::vector<std::uint64_t> Intents() const
    {
        std::vector<std::uint64_t> codes;
        for (std::size_t i = 0; i < manager->GetIntentCount(); ++i)
            codes.push_back(manager->GetIntent(i)->GetCode());
        return codes;
    }
    int Sounds(const std::string& name) const
    {
        int n = 0;
        for (const std::string& sound : services.sounds)
            n += sound == "play " + name ? 1 : 0;
        return n;
    }

    std::unique_ptr<SceneHost> host;
    _QNInputManager input;
    _QNGUIAnimationManager animations;
    _QNGUI gui;
    std::unique_ptr<_QNGUIManager> manager;
    char finger = 0;

private:
    int _width, _height;
    bool _tablet;
    int _scale;
};

// The tablet profile of the reference pictures.
class TabletPanelScene : public PanelScene
{
public:
    TabletPanelScene() : PanelScene(1024, 768, true, 1) {}
};
