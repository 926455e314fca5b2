#pragma once
// A networked match over the GUI manager, headless: the game reaches the real alert queue through
// the engine's services, with the doubling view registered as the root registers it.

#include "AlertScene.h"
#include "QNBaseGameEvent.h"
#include "QNChipMoveEvent.h"
#include "QNConfig.h"
#include "QNDoublingAlert.h"
#include "QNDoublingCube.h"
#include "QNDoublingEvent.h"
#include "QNEndTurnEvent.h"
#include "QNEngineGameServices.h"
#include "QNEventBus.h"
#include "QNEventQueue.h"
#include "QNFormat.h"
#include "QNGame.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameTime.h"
#include "QNMatch.h"
#include "QNNewTurnEvent.h"
#include "QNOnlinePlayer.h"
#include "QNResultDoublingEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"
#include "QNVariant.h"
#include "TempFolder.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace doubling {

// The English table of the game.
inline const char* English(const char* key)
{
    static const std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> table;
        TiXmlDocument document;
        const std::string path = std::string(VELMORA_TEST_SOURCE_DIR) + "/Resources/localization/locale_en.xml";
        if (document.LoadFile(path.c_str()) && document.RootElement())
            for (const TiXmlElement* e = document.RootElement()->FirstChildElement("text"); e != nullptr;
                 e = e->NextSiblingElement("text"))
                if (e->Attribute("name") != nullptr)
                    table[e->Attribute("name")] = e->GetText() != nullptr ? e->GetText() : "";
        return table;
    }();
    const auto it = texts.find(key != nullptr ? key : "");
    return it != texts.end() ? it->second.c_str() : key;
}

// What a networked game would send: the event's kind and side, and a doubling answer.
struct Sent
{
    int kind;
    int side;
    bool accepted;
    bool operator==(const Sent&) const = default;
};

// An online game that keeps what it would send.
struct SendingGame : _QNGame
{
    static std::vector<Sent>* sent;
    void SendEvent(_QNBaseGameEvent& event) override
    {
        if (!sent)
            return;
        const auto* answer = dynamic_cast<const _QNResultDoublingEvent*>(&event);
        sent->push_back({event._kind, event._side, answer && answer->_accepted});
    }
};

class Scene : public AlertScene
{
public:
    explicit Scene(int width = 569, int height = 320, bool tablet = false) : AlertScene(width, height, tablet) {}

    void SetUp() override
    {
        setenv("VELMORA_DATA_DIR", documents.Path().c_str(), 1);
        AlertScene::SetUp();
        g_QNEventBus = new _QNEventBus;
        g_QNConfig = new _QNConfig;
        g_QNConfig->_useCube = true;
        SetTextLookup(&English);
        InstallGameServices(&services);
        RegisterDoublingAlert();
        SendingGame::sent = &sent;
    }
    void TearDown() override
    {
        DestroyGame();
        manager->ClearAlerts();
        SendingGame::sent = nullptr;
        _QNGUIManager::SetAlertViewFactory(kAlertDoubling, nullptr);
        InstallGameServices(nullptr);
        SetTextLookup(nullptr);
        delete g_QNConfig;
        g_QNConfig = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        AlertScene::TearDown();
        unsetenv("VELMORA_DATA_DIR");
    }

    // Frames of 0.01 s: the game, then timers, animations and the layers.
    void Run(float seconds)
    {
        for (float t = 0.0f; t + 0.005f < seconds; t += 0.01f)
        {
            if (g_QNGame)
                g_QNGame->Update();
            Frames(1);
        }
    }

    TempFolder documents;
    _QNEngineGameServices services;
    std::vector<Sent> sent;
};

}  // namespace doubling
