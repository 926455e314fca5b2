#pragma once

#include "QNBaseLobbyPage.h"
#include "QNTimer.h"

#include <memory>
#include <vector>

class _QNChallenge;
class _QNGUIButton;
class _QNGUIVBox;
class _QNGreenButton;
class _QNQuestionMark;
class _QNSpinner;
class _QNWeeklyMatchPanel;

// Lobby page 0: the player picks one of five stakes and starts the search for an online
// opponent (packet 34), which the server answers with the waiting window's state (35) or an
// error; the settings button opens the online game settings. The page shows once the server's
// lobby state has come. With a weekly challenge it hosts the challenge's panel, which opens the
// weekly view: the stakes and the start button then play the challenge from its own balance.
class _QNQuickLobbyPage : public _QNBaseLobbyPage
{
public:
    static constexpr int kPacketSearch = 34;
    static constexpr float kBusySeconds = 10.0f;
    // The weekly view was open and opens again with the next lobby state that allows it; it
    // outlives the page and the lobby.
    static bool WeeklyViewWanted;

    _QNQuickLobbyPage();
    ~_QNQuickLobbyPage() override;

    void Build() override;
    void OnShow() override;
    // The quick game block of the lobby state.
    void OnLobbyState(_QNNetworkPacket* packet) override;
    // Return taps StartGame while it shows.
    bool OnKeyPress(int keyCode) override;

    // Bus 63 (the wooden board option): the tiles again, on the same stake.
    void RebuildBetTiles(void* unused = nullptr);
    // Bus 59: the caption names the variants searched for.
    void UpdateSettingsCaption(void* unused = nullptr);
    void UpdateStartLook();
    // `sender` null: the answer to the time-limit question, which is not asked again.
    bool OnStartGame(_QNGUIComponent* sender);
    bool OnSettings(_QNGUIComponent* sender);
    bool OnReturnBack(_QNGUIComponent* sender);
    void ReturnToMoneyGame(void* unused = nullptr);
    // Bus 66: the weekly panel changed its state or size.
    void OnWeeklyChanged(void* unused = nullptr);
    // A challenge is shown expanded.
    bool IsWeeklyView() const;

    _QNGUIVBox* GetScroll() const { return _scroll; }
    _QNSpinner* GetBetSpinner() const { return _betSpinner; }
    _QNGreenButton* GetStartButton() const { return _startButton; }
    _QNGUIButton* GetSettingsButton() const { return _settingsButton; }
    _QNQuestionMark* GetQuestionMark() const { return _questionMark; }
    _QNWeeklyMatchPanel* GetWeeklyPanel() const { return _weeklyPanel; }
    _QNChallenge* GetChallenge() const { return _challenge.get(); }
    _QNGUIButton* GetReturnButton() const { return _returnButton; }

private:
    void Layout();
    // Rebuilds the scroll's content, at the top.
    void LayoutContent();
    // The weekly view: the return button, the panel and, when it offers play, the stakes and the
    // start button in it.
    void LayoutWeeklyView();
    float ContentHeight();
    void OnBetChanged(void* spinner);
    void OnTimeLimitAnswer(void* button);
    void OnDisconnected(void* unused);
    void OnSearchAnswered(void* unused);
    // The variant ids of the block worth keeping: 0 to 6, each once.
    static std::vector<int> ReadVariants(_QNNetworkPacket& packet);

    _QNGUIVBox* _scroll = nullptr;
    int _laidOutView = -1;  // what the last layout showed: 0 the money game, 1 the weekly view, -1 none
    _QNSpinner* _betSpinner = nullptr;  // owned; in the scroll while laid out
    _QNGreenButton* _startButton = nullptr;
    _QNGUIButton* _settingsButton = nullptr;
    _QNQuestionMark* _questionMark = nullptr;
    int _lackingLook = -1;  // the look last applied: 1 lacking, 0 not, -1 none yet
    _QNWeeklyMatchPanel* _weeklyPanel = nullptr;  // owned; in the scroll while laid out
    std::unique_ptr<_QNChallenge> _challenge;
    _QNGUIButton* _returnButton = nullptr;  // in the scroll while the weekly view shows
    _QNTimer _returnTimer;
};
