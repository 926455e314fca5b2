#pragma once
// The signed-in menu on the fake game server with the chest alert and the money transfer window
// registered as the root registers them; the texts the tests read back have formats of their own.

#include "OnlineScene.h"

#include "QNBaseAlert.h"
#include "QNChest.h"
#include "QNChestCard.h"
#include "QNConfig.h"
#include "QNGUIImage.h"
#include "QNMessageAlertObject.h"
#include "QNTransferMoney.h"

#include <map>
#include <string>
#include <vector>

inline const char* RewardsText(const char* key)
{
    static const std::map<std::string, std::string> kTexts = {
        {"TransferMoneyNote", "Fee %d%%, %s gets %d"},
        {"TransferMoneyAsk", "Send %d?"},
    };
    const auto it = kTexts.find(key != nullptr ? key : "");
    return it != kTexts.end() ? it->second.c_str() : nullptr;
}

// One card of packet 183.
struct ChestCardRecord
{
    int32_t id;
    int kind;
};

class RewardsScene : public OnlineScene
{
protected:
    explicit RewardsScene(bool tablet = false) : OnlineScene(tablet) {}

    void SetUp() override
    {
        OnlineScene::SetUp();
        SetTextLookup(&RewardsText);
        _QNChest::Register();
        _QNTransferMoney::Register();
    }
    void TearDown() override
    {
        _QNGUIManager::SetAlertViewFactory(kAlertChest, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowTransferMoney, nullptr);
        OnlineScene::TearDown();
    }

    // Frames as the scene runs them; the intents the global handlers post reach the GUI manager as
    // the root posts them.
    void Run(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            OnlineScene::Run(0.05);
            std::vector<_QNIntentRequest> intents;
            intents.swap(_online.payloadIntents);
            for (_QNIntentRequest& intent : intents)
                _online.root.PostPayloadIntent(std::move(intent));
        }
    }

    static RecordBody ChestBody(const std::vector<ChestCardRecord>& cards)
    {
        RecordBody body;
        body.Int(static_cast<int32_t>(cards.size()));
        for (const ChestCardRecord& card : cards)
            body.Int(card.id).Byte(card.kind);
        return body;
    }

    // The menu, then the server's chest, shown as the menu queues it.
    _QNChest* ChestFromServer(const RecordBody& body)
    {
        if (!GetMenuScreen() || Manager()._currentKind != kScreenMenu)
        {
            Manager().SwitchScreen(kScreenMenu);
            Run(1.0);
        }
        SendSequenced(183, body);
        Run(0.1);
        return dynamic_cast<_QNChest*>(Manager().GetAlert());
    }

    // A tap of the player beside everything the chest shows.
    void TapChest() { ui.Tap(3.0f, static_cast<float>(ui.height) - 3.0f); }

    // Runs on until the chest reaches the state (or the time is up).
    bool RunUntil(_QNChest* chest, int state, double limit = 10.0)
    {
        for (double done = 0; done < limit; done += 0.05)
        {
            if (Manager().GetAlert() != chest)
                return false;
            if (chest->GetState() == state)
                return true;
            Run(0.05);
        }
        return chest->GetState() == state;
    }

    // Taps the chest open and every card out, then closes it: the cards laid out.
    void PlayToLayout(_QNChest* chest)
    {
        ASSERT_TRUE(RunUntil(chest, _QNChest::kReady));
        TapChest();
        ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
        while (chest->GetCardsLeft() > 0)
        {
            TapChest();
            ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
        }
        TapChest();
        ASSERT_TRUE(RunUntil(chest, _QNChest::kLaidOut));
    }

    std::vector<Bytes> WrittenOf(int32_t type)
    {
        std::vector<Bytes> bodies;
        for (const auto& [frameType, body] : Written())
            if (frameType == type)
                bodies.push_back(body);
        return bodies;
    }
};
