#pragma once
// The signed-in menu of the account tests with the store processor behind the simulated store, the
// rewarded video behind the simulated networks and the shop screen as the game registers it.
// The shop's store data comes from the test as the fake server's packet 98.

#include "AccountFixture.h"

#include "AdvertisementController.h"
#include "AppStoreController.h"
#include "QNAdvertisement.h"
#include "QNBackButton.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIVBox.h"
#include "QNLoading.h"
#include "QNShopScreen.h"
#include "QNStoreProcessor.h"
#include "QNTimerBox.h"
#include "SimulatedAdNetwork.h"
#include "SimulatedStore.h"

#include <nlohmann/json.hpp>

// One product's record of packet 98, before its product's own fields.
struct StoreRecord
{
    int32_t serverId;
    std::string title;
    std::string description;
    int64_t saleStart = 0;
    int32_t saleDuration = 0;
    RecordBody extra;
};

class ShopTest : public AccountTest
{
public:
    explicit ShopTest(bool tablet = false) : AccountTest(tablet) {}

    void SetUp() override
    {
        AccountTest::SetUp();
        nlohmann::json products = nlohmann::json::array();
        for (int item : {14, 15, 16, 17, 18, 34, 35, 36, 37, 38})
            products.push_back({{"identifier", "com.orvane.vlm.item_" + std::to_string(item)},
                                {"price", item < 30 ? item - 12.01 : item - 32.51},
                                {"currency", "USD"},
                                {"locale", "en_US"}});
        auto store = std::make_unique<SimulatedStore>(nlohmann::json{{"products", products}, {"payments", nlohmann::json::array()}},
                                                      _folder + "/" + SimulatedStore::kStateFile);
        AppStoreController::SetBackend(std::move(store));
        SetAds(true);
        processor = new _QNStoreProcessor();
        g_QNStoreProcessor = processor;
        advertisement = new _QNAdvertisement();
        g_QNAdvertisement = advertisement;
        LogIn(hello, kPlayerId, "Ann");
        ASSERT_NE(Player(), nullptr);
        _server->DiscardFrames();
        processor->LoadProductsInfo();
        Run(0.5);
        ASSERT_TRUE(processor->AreProductsLoaded());
        ASSERT_NE(StartMenu(), nullptr);
    }
    void TearDown() override
    {
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        g_QNAdvertisement = nullptr;
        delete advertisement;
        g_QNStoreProcessor = nullptr;
        delete processor;
        AdvertisementController::SetNetworks(nullptr, nullptr);
        AppStoreController::SetBackend(nullptr);
        AccountTest::TearDown();
    }

    static void SetAds(bool available)
    {
        if (available)
            AdvertisementController::SetNetworks(
                std::make_unique<SimulatedAdNetwork>(AdNetwork::kPrimary, nlohmann::json::array()),
                std::make_unique<SimulatedAdNetwork>(AdNetwork::kSecondary, nlohmann::json::array()));
        else
            AdvertisementController::SetNetworks(nullptr, nullptr);
    }

    // The regular gold packs and their sale twins selling for `saleLeft` seconds more (0: no sale),
    // the rewarded video with `videoMoney` coins waiting, the roulette and the invitation offer.
    static std::vector<StoreRecord> Offer(int64_t saleLeft, int32_t videoMoney = 0, int32_t inviteMoney = 0,
                                          int64_t nextVideoIn = 0)
    {
        const int64_t now = CurrentTime();
        std::vector<StoreRecord> records;
        // Each pack its own title; a sale twin (id + 6) keeps its pack's title.
        const auto title = [](int32_t pack) { return "GoldPack" + std::to_string(pack + 1); };
        for (int32_t id : {4, 3, 2, 1, 0})
            records.push_back({id, title(id), "GoldPackDescription", 0, 0, RecordBody()});
        if (saleLeft > 0)
            for (int32_t id : {10, 9, 8, 7, 6})
                records.push_back({id, title(id - 6), "GoldSaleDescription", now - 100, int32_t(saleLeft + 100), RecordBody()});
        records.push_back({12, "GETCOINS", "FreeCoinsDescription", 0, 0,
                           RecordBody().Int(25).Int(videoMoney).Long(now + nextVideoIn)});
        records.push_back({13, "RouletteTitle", "", 0, 0,
                           RecordBody().Long(0).Byte(0).Int(0).Int(0).Int(0).Raw({0, 0, 0, 0, 0}).Nested(
                               0, RecordBody().Byte(0).Byte(0).Byte(0).Byte(0))});
        records.push_back({14, "GETCOINS", "", 0, 0, RecordBody().Byte(1).Int(40).Byte(0).Int(inviteMoney)});
        return records;
    }
    void SendStoreData(const std::vector<StoreRecord>& records)
    {
        RecordBody body;
        body.Byte(int(records.size()));
        for (const StoreRecord& record : records)
        {
            RecordBody fields;
            fields.String(" ").String(record.title).String(record.description).Long(record.saleStart).Int(record.saleDuration);
            fields.Raw(record.extra.GetBytes());
            body.Nested(record.serverId, fields);
        }
        SendSequenced(98, body);
        Run(0.1);
    }
    // The menu's shop button, the store data asked for and given, and the shop shown.
    _QNShopScreen* OpenShop(const std::vector<StoreRecord>& records)
    {
        ui.TapOn(GetMenuScreen()->GetButtonSet()->GetShopButton());
        Run(1.0);
        if (Written(97).empty())
            return nullptr;
        SendStoreData(records);
        Run(1.5);
        return Shop();
    }
    _QNShopScreen* Shop() const { return dynamic_cast<_QNShopScreen*>(ui.manager->GetScreen()); }
    _QNGreenButton* Button(int32_t serverId) const
    {
        _QNGUIComponent* cell = Shop() ? Shop()->FindCell(serverId) : nullptr;
        return cell ? static_cast<_QNGreenButton*>(cell->FindSubviewByTag(_QNShopScreen::kButtonTag)) : nullptr;
    }
    // Scrolls the cell's button into sight and taps it, as a player would.
    void TapCell(int32_t serverId)
    {
        _QNGreenButton* button = Button(serverId);
        ASSERT_NE(button, nullptr) << serverId;
        _QNGUIVBox* list = Shop()->GetList();
        const float below = button->GetQuad()[0].y - list->GetQuad()[0].y;
        list->SetContentOffset(0.0f, list->GetOffsetY() + below - list->GetHeight() / 2.0f);
        Run(0.1);
        ui.TapOn(button);
    }
    static std::string Caption(const _QNGreenButton* button)
    {
        return button && button->GetCaptionLayer() ? TextOf(button->GetCaptionLayer()) : "";
    }
    // Cells of a tab's section in drawing order, by server product id.
    std::vector<int32_t> Cells(int32_t mask) const
    {
        std::vector<int32_t> ids;
        _QNGUIComponent* section = Shop() ? Shop()->FindSection(mask) : nullptr;
        if (!section)
            return ids;
        for (int i = 0; i < section->GetSubviewCount(); ++i)
        {
            _QNGUIComponent* child = section->GetSubview(i);
            for (int j = 0; j < child->GetSubviewCount(); ++j)
                if (child->GetSubview(j)->FindSubviewByTag(_QNShopScreen::kButtonTag))
                    ids.push_back(child->GetSubview(j)->_tag);
        }
        return ids;
    }
    // Players of the named effect sounding now.
    std::size_t Playing(const char* name) const
    {
        _QNSoundData* sound = g_QNSoundManager ? g_QNSoundManager->Find(name) : nullptr;
        std::size_t playing = 0;
        if (sound)
            for (const AudioPlayerState& state : AudioManager::sharedInstance()->GetPlayerStates(sound->GetSoundId()))
                playing += state.playing;
        return playing;
    }
    std::string BusyCaption() const
    {
        _QNLoading* busy = ui.manager->GetBusyOverlay();
        return busy && busy->_visible ? TextOf(busy->GetCaption()) : "";
    }

    // The server's hello text of the sign-in.
    std::string hello = "S1";
    _QNStoreProcessor* processor = nullptr;
    _QNAdvertisement* advertisement = nullptr;
};
