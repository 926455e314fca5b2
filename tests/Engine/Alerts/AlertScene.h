#pragma once

#include "../Windows/ScreenScene.h"
#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNEngineAlertServices.h"
#include "QNGUIButton.h"
#include "QNGreenButton.h"
#include "QNFont.h"
#include "QNMessageAlertObject.h"
#include "TiXml.h"

#include <string>
#include <vector>

// Records the answers alert callbacks get: the pressed button's tag (-1 for none), and what the
// manager showed at that moment.
struct AnswerLog
{
    std::vector<int> tags;
    std::vector<const _QNBaseAlert*> shown;
    std::function<void(int)> then;

    void OnAnswer(void* button)
    {
        const int tag = button ? static_cast<_QNGUIComponent*>(button)->_tag : -1;
        tags.push_back(tag);
        shown.push_back(g_QNGUIManager ? g_QNGUIManager->GetAlert() : nullptr);
        if (then)
            then(tag);
    }
    _QNCallback* Callback() { return new _QNDefaultCallback<AnswerLog>(this, &AnswerLog::OnAnswer); }
};

// The GUI manager over a shown menu screen on a 1x phone (569 x 320), the size of the real game's
// layout, with helpers to build alert models.
struct AlertScene : ScreenScene
{
    AlertScene(int width = 569, int height = 320, bool tablet = false) : ScreenScene(width, height, tablet, 1) {}

    void SetUp() override
    {
        ScreenScene::SetUp();
        // The sprite fonts as the GUI root loads them from the packaged pack.
        ASSERT_TRUE(host.LoadBakedFonts());
        InstallAlertServices(&gameAnswers);
        manager->SwitchScreen(kScreenMenu);
        Frames(1);
        ASSERT_FALSE(manager->_switching);
    }
    void TearDown() override
    {
        InstallAlertServices(nullptr);
        ScreenScene::TearDown();
    }
    // Lets a switch run to its end (cover, build, reveal).
    void Settle() { Frames(120); }

    _QNMessageAlertObject* Model(std::uint64_t flags, const char* left = "OK", const char* right = nullptr,
                                 const char* text = "Text")
    {
        auto* model = new _QNMessageAlertObject();
        model->SetText(text);
        model->SetLeftButtonText(left)->SetRightButtonText(right)->SetCallback(answers.Callback());
        model->AddFlags(flags);
        return model;
    }
    const _QNBaseAlertObject* ShownModel() const
    {
        return manager->GetAlert() ? manager->GetAlert()->GetModel() : nullptr;
    }

    AnswerLog answers;
    // The root's answers about the game and the signed-in player.
    _QNEngineAlertServices gameAnswers;
};
