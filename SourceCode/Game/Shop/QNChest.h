#pragma once

#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNTimer.h"

#include <cstdint>
#include <vector>

class _QNChestCard;
class _QNGUIDynamicImage;
class _QNGUIImage;
class _QNGUITextBox;
class _QNNetworkPacket;

// The model of a chest alert (flag 0x10): its user data is the chest's record (packet 183), owned
// until the chest view takes it, so a chest that is never shown loses no memory.
class _QNChestAlertObject : public _QNBaseAlertObject
{
public:
    explicit _QNChestAlertObject(_QNNetworkPacket* record);
    ~_QNChestAlertObject() override;
    // Hands the record over (null once taken).
    _QNNetworkPacket* TakeRecord();
};

// The chest the server awards (packet 183), opened in a full-screen animated alert: each tap
// advances the show. The chest drops, opens and throws its cards out one by one; closed, it lays
// them all out under "YouGot"; a last tap reports them (packet 184) and lets the menu profile
// collect them (FlyCardsTo) before the alert closes itself.
class _QNChest : public _QNBaseAlert
{
public:
    enum State : int
    {
        kNoShow = 0,
        kDropping = 1,
        kReady = 2,
        kOpening = 3,
        kOpen = 4,
        kRevealing = 5,
        kLaidOut = 6,
        kCollecting = 7,
        kReported = 8,
        kDone = 9,
    };
    static constexpr int32_t kPacketReport = 184;
    // At most this many cards are shown and reported; the rest are logged and dropped.
    static constexpr int kMaxCards = 255;
    static constexpr float kStepDelay = 0.001f;
    static constexpr float kCloseDelay = 0.5f;
    static constexpr float kReportedSeconds = 3.0f;
    static constexpr float kFlightSeconds = 0.6f;
    static constexpr float kFinalFlightSeconds = 1.2f;
    static constexpr float kCardStagger = 0.15f;

    explicit _QNChest(_QNBaseAlertObject* model);
    ~_QNChest() override;

    static _QNBaseAlert* Make(_QNBaseAlertObject* model);
    static void Register();
    // Queues the chest of the record (taken) for the screen kind (-1 any); 1 queued, 0 dropped.
    static int Enqueue(_QNNetworkPacket* record, int screenKind);

    void BuildUI() override;
    void OnShown() override;
    bool OnKeyPress(int keyCode) override;
    void Update(float seconds) override;

    // A tap of the player (or a shake); `fromUser` false continues a remembered tap.
    bool OnTap(bool fromUser);
    // The menu profile's target point (screen units): only after the report.
    void FlyCardsTo(float x, float y);
    // The same for an alert that may be a chest (the menu profile's collecting hook).
    static void CollectCards(_QNBaseAlert* alert, float x, float y);

    int GetState() const { return _state; }
    bool IsTapPending() const { return _tapPending; }
    std::size_t GetCardsLeft() const { return _cards.size(); }
    const std::vector<std::int64_t>& GetRevealed() const { return _revealed; }
    const std::vector<_QNChestCard*>& GetShownCards() const { return _shownCards; }
    _QNChestCard* GetCurrentCard() const { return _currentCard; }
    _QNGUIDynamicImage* GetChestImage() const { return _chestImage; }
    _QNGUIComponent* GetGlow() const { return _glow; }
    _QNGUIImage* GetBadge() const { return _badge; }
    _QNGUITextBox* GetYouGot() const { return _youGot; }
    float GetLayoutScale() const { return _layoutScale; }
    int GetLayoutColumns() const { return _layoutColumns; }

private:
    struct Card
    {
        std::int64_t id;
        std::int64_t kind;
    };

    bool OnBackgroundTapped(_QNGUIComponent* sender);
    void ReadCards(_QNNetworkPacket& record);
    void PlayChest(int animation, float speed, bool repeat, bool notifyEnd);
    void OnChestAnimationEnded(void* unused);
    void OnStep(void* unused);
    void OnDroppedSound(void* unused);
    void OnOpenSound(void* unused);
    void OnGlowRise(void* unused);
    void OnCloseTimer(void* unused);
    void EnterReady();
    void Open();
    void EnterOpen();
    void Reveal();
    void CloseChest();
    void EnterLaidOut();
    void Report();
    void TakeCardOut();
    void PutCurrentAside();
    void GrowGlow(float scale, float fadeSeconds);
    void SettleGlow(void* unused);
    void UpdateBadge();
    void ContinuePendingTap();
    void Finish();

    int _state = kNoShow;
    bool _tapPending = false;
    bool _chestClosed = false;
    bool _glowFollows = false;
    int _afterAnimation = kNoShow;  // the step the running chest animation leads to
    _QNGUIDynamicImage* _chestImage = nullptr;
    _QNGUIComponent* _glow = nullptr;
    _QNGUIImage* _badge = nullptr;
    _QNGUITextBox* _badgeText = nullptr;
    _QNGUITextBox* _youGot = nullptr;
    std::vector<Card> _cards;  // still in the chest, first out first
    std::vector<std::int64_t> _revealed;
    std::vector<_QNChestCard*> _shownCards;
    _QNChestCard* _currentCard = nullptr;
    float _layoutScale = 1.0f;
    int _layoutColumns = 0;
    _QNTimer _closeTimer;
    _QNTimer _finishTimer;
    _QNTimer _soundTimer;
    _QNTimer _stepTimer;
};
