#pragma once

#include "QNBaseScreen.h"
#include "QNTimer.h"

#include <cstdint>
#include <map>
#include <string>

class _QNBackButton;
class _QNGUIHyperTextBox;
class _QNGUITextBox;
class _QNGUIVBox;
class _QNNetworkPacket;
class _QNStoreProduct;
class _QNShopSection;

// Screen kind 4: the shop. Its tabs (gold; free coins; miscellaneous) stand in one scroll list,
// each a ribbon with its title, the first product's description, an optional sale countdown and a
// grid of product cells. It shows itself only once fresh store data has come, and gives up after
// five seconds. Rebuilds reuse sections and cells, so a button keeps its identity.
class _QNShopScreen : public _QNBaseScreen
{
public:
    static constexpr float kLoadSeconds = 5.0f;
    // Tab masks of product categories, in their order.
    static constexpr int32_t kTabGold = 16;
    static constexpr int32_t kTabFreeCoins = 64 | 128 | 512;
    static constexpr int32_t kTabMiscellaneous = 2 | 32 | 256;
    // Matches no tab: the roulette's first tap rebuilds without scrolling anywhere.
    static constexpr int32_t kNoTab = 2048;
    static constexpr int kButtonTag = 123;
    static constexpr int kCountdownTag = 123;
    // Inside a cell.
    static constexpr int kRibbonTag = 200;
    static constexpr int kSaleCloudTag = 201;
    static constexpr int kSaleBarTag = 202;
    static constexpr int kSalePriceTag = 203;
    static constexpr int kTitleTag = 204;
    static constexpr int32_t kPacketInviteRequest = 123;
    static constexpr int32_t kPacketInviteLink = 124;
    static constexpr int32_t kPacketTakeVideoMoney = 212;
    static constexpr int32_t kPacketTakeInviteMoney = 214;
    static constexpr float kBusySeconds = 60.0f;
    static constexpr float kToastSeconds = 5.0f;
    static constexpr float kScrollSeconds = 0.5f;

    _QNShopScreen();
    ~_QNShopScreen() override;

    bool OnKeyPress(int keyCode) override;
    void BuildUI() override;
    // Ready: the list and its first build.
    void OnShow() override;
    void OnShown() override;
    void OnReplace(int nextKind) override;
    void HandleIntent(_QNIntent* intent) override;

    void CheckLoaded();
    void OnLoadTimeout(void* unused);
    void Rebuild();
    bool OnCellTap(_QNGUIComponent* button);
    bool OnInviteLink(_QNNetworkPacket* packet);

    // The help line's link: the "SiteLoginUrl" template filled with the newest hello text,
    // percent-encoded; empty without a template that takes exactly that.
    static std::string SiteLoginLink();

    _QNGUIVBox* GetList() const { return _list; }
    _QNGUIComponent* GetScene() const { return _scene; }
    _QNBackButton* GetBackButton() const { return _backButton; }
    _QNGUIHyperTextBox* GetHelpLine() const { return _helpLine; }
    // The section of a tab mask while it is in the list, else null.
    _QNGUIComponent* FindSection(int32_t mask) const;
    // The shown cell of a server product id, else null.
    _QNGUIComponent* FindCell(int32_t serverId) const;
    // The sale countdown of a tab's section, else null.
    _QNGUITextBox* GetSaleCountdown(int32_t mask) const;
    bool IsTimedOut() const { return _timedOut; }

private:
    void OnStoreChanged(void* unused);
    void OnVideoRewarded(void* unused);
    void OnStatisticsOpening(void* unused);
    void OnIgnored(void*) {}
    void OnSaleEnded(void* unused);
    void OnBack(void* unused);
    bool OnBackTapped(_QNGUIComponent* sender);
    _QNShopSection* BuildSection(int32_t mask, const char* title);
    _QNGUIComponent* BuildCell(_QNStoreProduct* product);
    void RefreshCell(_QNGUIComponent* cell, _QNStoreProduct* product);
    void RebuildScene();
    void RemoveInviteHandler();

    _QNGUIComponent* _content = nullptr;
    _QNGUIVBox* _list = nullptr;
    _QNGUIComponent* _scene = nullptr;  // owned; a child of the list while it is built
    _QNBackButton* _backButton = nullptr;
    _QNGUIHyperTextBox* _helpLine = nullptr;
    int32_t _scrollTarget = 0;
    _QNTimer _loadTimer;
    std::map<int32_t, _QNShopSection*> _sections;  // owned; in the list only while not empty
    _QNGUIComponent* _spacer = nullptr;             // owned likewise
    bool _timedOut = false;
    bool _rouletteFirstTap = true;
    bool _inviteHandler = false;
};
