#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <cstdint>
#include <memory>
#include <vector>

class _QNChallenge;
class _QNComboBox;
class _QNGUIButton;
class _QNGUIImage;
class _QNGUINumberTextBox;
class _QNGUIStretchedImage;
class _QNGUITextBox;
class _QNGUIVBox;
class _QNGreenButton;
class _QNMoneyEffect;
class _QNMyPlayer;
class _QNNetworkPacket;
class _QNOnlinePlayer;
class _QNPhoto;
class _QNQuestionMark;
class _QNRankingList;
class _QNTimerBox;

// The weekly challenge on the quick game page: a header with the event picture, the title and the
// balance; under it a stack of what the challenge's state offers (registration, refill, the play
// area the page fills with its stake and start button, the countdown); then the standings: the
// wins bar with its chest, three leaderboard numbers, the previous winner and the ranking. The page
// owns the record; the panel shows it and asks the page (bus 66) to lay out again after changes.
class _QNWeeklyMatchPanel : public _QNGUIComponent
{
public:
    enum Packet : int
    {
        kPacketRegister = 190,
        kPacketRegistered = 191,
        kPacketStandingsRequest = 192,
        kPacketStandings = 193,
        kPacketPreviousChallenge = 194,
        kPacketClaim = 196,
        kPacketClaimed = 197,
        kPacketRefill = 199,
        kPacketRefilled = 200,
        kPacketProfile = 21,
        kPacketWatch = 37,
        kPacketRoom = 52,
    };
    static constexpr int kSpinnerTag = 999;
    static constexpr int kChestIconTag = 123;
    static constexpr float kFade = 0.15f;

    using Token = std::shared_ptr<_QNWeeklyMatchPanel*>;

    _QNWeeklyMatchPanel();
    ~_QNWeeklyMatchPanel() override;

    void Build();
    // The page's record (not owned); null forgets it.
    void SetChallenge(_QNChallenge* challenge) { _challenge = challenge; }
    void SetOfferedVariants(std::vector<int> variants) { _offeredVariants = std::move(variants); }
    // Lays the panel out for the record's state (nothing without one).
    void UpdateState();
    // Asks for the standings while the record is shown expanded.
    void RefreshStandings();
    void RequestStandings();
    // The connection went: forgets the record and the standings.
    void Clear();
    // Hides the standings' spinner and brings the standings back.
    void HideBusy();

    // ---- taps and answers ----
    bool OnMainButton(_QNGUIComponent* sender);
    bool OnRegistered(_QNNetworkPacket* packet);
    bool OnRefilled(_QNNetworkPacket* packet);
    void OnCountdownEnd(void* timerBox);
    void OnVariantChosen(void* row);
    void OnRegistrationAnswer(void* button);
    void OnRefillAnswer(void* button);
    void OnBoundary(void* unused);
    void OnBalanceShown(void* unused);
    void OnEffectDone(void* unused);
    bool OnStandings(_QNNetworkPacket* packet);
    bool OnRewardClaimed(_QNNetworkPacket* packet);
    bool OnRoomPreview(_QNNetworkPacket* packet);
    bool OnClaimReward(_QNGUIComponent* sender);
    bool OnPreviousWinnerTap(_QNGUIComponent* sender);
    bool OnWatchTap(_QNGUIComponent* sender);
    bool OnPlayerTap(_QNGUIComponent* sender);
    void OnWinsShown(void* unused);
    void ShowRewardReady(void* unused = nullptr);

    void AnimateBalance(int from, int to);
    void AnimateWins(int from, int to);
    void UpdateWinsBar(int shown, int target);

    _QNChallenge* GetChallenge() const { return _challenge; }
    int32_t GetPlayAreaOffset() const { return _playAreaOffset; }
    const std::vector<int>& GetOfferedVariants() const { return _offeredVariants; }
    bool IsStandingsLoaded() const { return _standingsLoaded; }
    bool IsRequestPending() const { return _requestPending; }
    _QNGUIImage* GetEventPicture() const { return _eventPicture; }
    _QNGUITextBox* GetTitle() const { return _title; }
    _QNGUIVBox* GetStack() const { return _stack; }
    _QNGUIStretchedImage* GetBalanceFrame() const { return _balanceFrame; }
    _QNGUINumberTextBox* GetBalanceCounter() const { return _balanceCounter; }
    _QNGreenButton* GetMainButton() const { return _mainButton; }
    _QNGUITextBox* GetInfoText() const { return _infoText; }
    _QNGUITextBox* GetVariantText() const { return _variantText; }
    _QNComboBox* GetVariantChooser() const { return _variantChooser; }
    _QNTimerBox* GetCountdown() const { return _countdown; }
    _QNGUIComponent* GetStandingsPart() const { return _standingsPart; }
    _QNGUIStretchedImage* GetBarFill() const { return _barFill; }
    _QNGUIStretchedImage* GetBarFrame() const { return _barFrame; }
    _QNGUIButton* GetBarButton() const { return _barButton; }
    _QNGUIImage* GetChestIcon() const { return _chestIcon; }
    _QNGUIButton* GetPreviousCard() const { return _previousCard; }
    _QNGUITextBox* GetPreviousName() const { return _previousName; }
    _QNGUITextBox* GetValueText(int i) const { return _values[i]; }
    _QNGUIComponent* GetLeaderboard() const { return _leaderboard; }
    _QNRankingList* GetRankingList() const { return _rankingList; }
    _QNMoneyEffect* GetMoneyEffect() const { return _moneyEffect; }
    bool IsBoundaryPending() const { return _boundaryTimer.IsActive(); }
    // Whether the bar button takes taps now (a reward is ready).
    bool IsRewardReady() const { return _rewardReady; }
    float GetBarTargetWidth() const { return _barTargetWidth; }

private:
    void BuildHeader();
    void BuildStackParts();
    void BuildStandingsPart();
    void BuildChestStrip();
    void BuildPreviousCard();
    void BuildLeaderboardValues();
    void BuildLeaderboardSection();
    void PlaceBalanceParts();
    // Appends a stack part centred across the stack.
    void AppendCentred(_QNGUIComponent* part, float gap);
    void ShowInfo(const char* text, float gap);
    void MakeMainButton();
    void SetMainButton(const char* key, bool enabled, float gap);
    void AppendCountdown(float gap);
    void ScheduleBoundary();
    void Refuse(const char* key);
    void PostChanged();
    // The standings' variant: the record's when registered, else the chooser's.
    int StandingsVariant() const;
    void LayoutStandings();
    // Puts the standings' spinner over the standings part where the stack has it.
    void PlaceSpinner();
    void BuildRanking(std::vector<std::unique_ptr<_QNOnlinePlayer>> entries);
    // The signed-in player's record, which keeps the numbers last shown; null when nobody is.
    static _QNMyPlayer* Me();
    int LastShownBalance() const;
    void SetLastShownBalance(int value);
    int LastShownWins() const;
    void SetLastShownWins(int value);

    // header
    _QNGUIComponent* _header = nullptr;
    _QNGUIImage* _eventPicture = nullptr;
    _QNGUITextBox* _title = nullptr;
    _QNGUIVBox* _stack = nullptr;
    _QNGUIStretchedImage* _balanceFrame = nullptr;
    _QNGUINumberTextBox* _balanceCounter = nullptr;
    _QNGreenButton* _mainButton = nullptr;
    _QNGUITextBox* _infoText = nullptr;
    _QNGUITextBox* _variantText = nullptr;
    _QNTimerBox* _countdown = nullptr;
    _QNQuestionMark* _questionMark = nullptr;
    _QNGUIImage* _icon = nullptr;
    // standings
    _QNGUIStretchedImage* _chestStrip = nullptr;
    _QNGUIImage* _chestIcon = nullptr;
    _QNGUIStretchedImage* _barFrame = nullptr;
    _QNGUIStretchedImage* _barFill = nullptr;
    _QNGUITextBox* _barTitle = nullptr;
    _QNGUIButton* _barButton = nullptr;
    _QNGUIComponent* _standingsPart = nullptr;  // its tag: the variant shown or asked for
    _QNPhoto* _previousPhoto = nullptr;
    _QNGUITextBox* _previousName = nullptr;
    _QNGUIButton* _previousCard = nullptr;      // its tag: the previous challenge's id
    _QNGUITextBox* _values[3] = {};
    _QNGUIComponent* _leaderboard = nullptr;
    _QNRankingList* _rankingList = nullptr;
    bool _standingsLoaded = false;
    bool _requestPending = false;
    std::unique_ptr<_QNOnlinePlayer> _previousWinner;
    _QNTimer _winsTimer;

    _QNChallenge* _challenge = nullptr;  // the page's
    _QNGUIComponent* _variantRow = nullptr;
    _QNComboBox* _variantChooser = nullptr;
    _QNGUIComponent* _bottomBar = nullptr;
    int32_t _playAreaOffset = 0;
    std::vector<int> _offeredVariants;
    _QNTimer _balanceTimer;
    _QNTimer _boundaryTimer;
    int64_t _boundary = 0;  // the wall-clock second the boundary timer waits for
    _QNTimer _rewardTimer;
    _QNTimer _effectTimer;
    _QNMoneyEffect* _moneyEffect = nullptr;  // a child of the balance frame while coins fly
    int _winsFrom = 0;
    bool _rewardReady = false;
    float _barTargetWidth = 0.0f;
    int _ownBalance = -1;  // the numbers last shown when nobody is signed in
    int _ownWins = -1;
    Token _token;
};
