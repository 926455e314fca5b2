#pragma once

#include "QNMenuProfilePanel.h"
#include "QNTimer.h"

#include <utility>
#include <vector>

class _QNBaseAlert;
class _QNGreenButton;
class _QNGUIButton;
class _QNGUIImage;
class _QNGUINumberTextBox;
class _QNGUITextBox;
class _QNMoneyEffect;
class _QNPhoto;

// The signed-in player at the left edge of the screen: photo, name, coins and the ways to the
// gallery, quests and statistics. Collapsed only its tab sticks out; it expands by itself when the
// balance changes or a chest is opened, and shows money arriving with flying coins.
class _QNMenuProfile : public _QNMenuProfilePanel
{
public:
    enum State
    {
        kCollapsed = 0,
        kExpanded = 1,
        kHidden = 2,
    };

    static constexpr float kMoveSeconds = 0.3f;
    static constexpr float kAutoCollapseSeconds = 5.0f;
    static constexpr float kRetrySeconds = 2.0f;
    static constexpr float kCoinFlightSeconds = 1.0f;
    static constexpr float kCountSeconds = 3.3f;
    static constexpr float kChestPulseDelay = 1.0f;
    static constexpr float kToastSeconds = 5.0f;
    static constexpr float kGalleryRequestSeconds = 60.0f;

    // The chest alert's cards fly to a screen point; the chest is another feature's (it installs
    // this), so without it nothing flies.
    using ChestTarget = void (*)(_QNBaseAlert* chest, float x, float y);
    static void SetChestTarget(ChestTarget target);
    static _QNMenuProfilePanel* Create();

    _QNMenuProfile();
    ~_QNMenuProfile() override;

    void Show(bool animated) override;
    void Hide() override;
    void Expand();
    // A tap (sender given) or the panel itself (null); false while hidden.
    bool Toggle(_QNGUIComponent* sender);
    void Refresh(void* unused = nullptr);
    void SetSignedIn(bool signedIn);
    void UpdateSparkle();
    void ShowCoinDelta();

    int GetState() const;
    float GetCollapsedX() const { return _collapsedX; }
    _QNGUIButton* GetTab() const { return _tab; }
    _QNGreenButton* GetTabFrame() const { return _tabFrame; }
    _QNGreenButton* GetNameButton() const { return _nameButton; }
    _QNGreenButton* GetGalleryButton() const { return _galleryButton; }
    _QNGreenButton* GetQuestsButton() const { return _questsButton; }
    _QNGreenButton* GetStatisticsButton() const { return _statisticsButton; }
    _QNGUIButton* GetPlusButton() const { return _plusButton; }
    _QNGUINumberTextBox* GetCoins() const { return _coins; }
    _QNGUIImage* GetGalleryIcon() const { return _galleryIcon; }
    _QNGUIImage* GetGoldBag() const { return _goldBag; }
    _QNPhoto* GetPhoto() const { return _photo; }
    std::size_t GetCoinFlightCount() const { return _coinFlights.size(); }

private:
    void Build();
    _QNGUIImage* AddIcon(const char* picture, float y);
    _QNGreenButton* AddMenuButton(int style, const char* key, float y, bool (_QNMenuProfile::*tap)(_QNGUIComponent*));
    bool OnNameTapped(_QNGUIComponent* sender);
    bool OnGallery(_QNGUIComponent* sender);
    bool OnQuests(_QNGUIComponent* sender);
    bool OnStatistics(_QNGUIComponent* sender);
    bool OnPlus(_QNGUIComponent* sender);
    bool OnLevelBar(_QNGUIComponent* sender);
    void OnRetry(void* unused);
    void OnAutoCollapse(void* unused);
    void OnChestPulse(void* unused);
    void OnCoinsArrived(void* effect);
    void OnCoinsDone(void* unused);
    void AddCoinFlight();
    void RefuseWithToast(_QNGUIComponent* button, const char* key);
    void SetStateTag(int state);
    float CentredY() const;

    _QNGUIImage* _galleryIcon = nullptr;
    _QNGUIImage* _questsIcon = nullptr;
    _QNGUIImage* _statisticsIcon = nullptr;
    _QNGUIImage* _levelIcon = nullptr;
    _QNGUIImage* _goldBag = nullptr;
    _QNGUINumberTextBox* _coins = nullptr;
    _QNGUIImage* _background = nullptr;
    _QNGreenButton* _nameButton = nullptr;
    _QNGreenButton* _statisticsButton = nullptr;
    _QNGreenButton* _galleryButton = nullptr;
    _QNGreenButton* _questsButton = nullptr;
    _QNGUIButton* _levelBar = nullptr;
    _QNGUIButton* _tab = nullptr;
    _QNGreenButton* _tabFrame = nullptr;
    _QNPhoto* _photo = nullptr;
    _QNGUITextBox* _levelNumber = nullptr;
    _QNGUINumberTextBox* _levelText = nullptr;
    _QNGUIButton* _plusButton = nullptr;
    float _collapsedX = 0.0f;
    _QNTimer _autoCollapseTimer;
    _QNTimer _retryTimer;
    _QNTimer _chestPulseTimer;
    std::vector<std::pair<_QNMoneyEffect*, _QNTimer>> _coinFlights;  // effects owned
};
