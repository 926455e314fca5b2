#pragma once

#include "QNAlertPressedFrame.h"
#include "QNAwaitingMatchPanel.h"
#include "QNTimer.h"

#include <string>
#include <vector>

class _QNGUIButton;
class _QNGUIImage;
class _QNGUITextBox;

// The window the player watches while the server looks for an opponent (mode 0, the quick game;
// mode 1 is the friendly match window built on it): the variants searched, the elapsed and the
// expected wait, the stake with its bet lock, a spyglass looking over a tavern and rotating game
// tips. Closing it cancels the search; the server's time limit closes it; once an opponent is
// found it can no longer be closed, until the match starts and the menu's replacement destroys it.
class _QNAwaitingMatchWindow : public _QNAwaitingMatchPanel
{
public:
    enum Mode : int
    {
        kQuick = 0,
        kFriendly = 1,
    };
    enum Packet : int
    {
        kPacketCancel = 36,
        kPacketBetLock = 41,
    };
    enum Row : int
    {
        kElapsedRow = 0,
        kExpectedRow = 1,
        kStakeRow = 2,
    };
    // Spyglass animation states.
    enum SpyglassState : int
    {
        kWander = 1,
        kPan = 2,
    };
    static constexpr int kViewCount = 6;
    static constexpr int kFoundView = 1;
    static constexpr float kViewMargin = 0.04f;    // of the view's extent, and the wander's reach
    static constexpr float kViewSeconds = 5.0f;    // of wandering before the spyglass pans on
    static constexpr float kWanderStep = 0.6f;     // a new wander velocity this often
    // After an opponent was found and no match came, the search can be left again.
    static constexpr float kFoundWatchdog = 60.0f;

    explicit _QNAwaitingMatchWindow(int mode);
    ~_QNAwaitingMatchWindow() override;

    // The window the GUI manager shows: mode 1 the friendly match window, any other mode this one.
    static _QNAwaitingMatchPanel* Make(int mode);
    // Makes Make the GUI manager's factory of the waiting-for-opponent window.
    static void Register();

    void Update(float seconds) override;
    void BuildUI() override;
    // Escape closes the window as its back button would; Return is not the menu's while it shows.
    bool OnKeyPress(int keyCode) override;
    // Runs OnClosing.
    void OnWillClose() override;
    // The quick search's state (packet 35), taken and deleted.
    void SetData(void* data) override;
    void OnOpponentFound(std::int32_t stake) override;

    // The spyglass: view 1 to 6 of the tavern picture with the offset in texture units.
    void SetView(int view, float dx, float dy);
    void StartPan(bool found);

    int GetMode() const override { return _mode; }
    bool IsSearching() const { return _searching; }
    bool IsFound() const { return _found; }
    int GetElapsed() const { return _elapsed; }
    int GetTimeLimit() const { return _timeLimit; }
    int GetShownBet() const { return _shownBet; }
    _QNGUITextBox* GetSubtitle() const { return _subtitle; }
    _QNGUITextBox* GetRowText(int row) const;
    _QNGUIButton* GetBetLockButton() const { return _betLockButton; }
    _QNGUITextBox* GetStatus() const { return _status; }
    _QNGUITextBox* GetTip() const { return _tip; }
    _QNGUIComponent* GetTipFrame() const { return _tipFrame; }
    _QNGUIComponent* GetWaitingContent() const { return _waiting; }
    _QNGUIImage* GetView() const { return _view; }
    _QNGUIImage* GetBlur() const { return _blur; }
    int GetViewNumber() const { return _viewNumber; }
    float GetViewOffsetX() const { return _dx; }
    float GetViewOffsetY() const { return _dy; }
    int GetSpyglassState() const { return _spyglassState; }
    const float* GetViewExtent() const { return _extent; }
    // The tip shown last, by any window of the run.
    static int GetLastTip();

protected:
    // The window's own part of closing: the search is cancelled (mode 0), the manager closes the
    // window and the screen behind takes back what it gave up for it.
    virtual void OnClosing();
    void StartSearch();
    void SetExpectedTime(int seconds);
    void ShowNextTip();
    // The status line under the rows, in green.
    void SetStatus(const char* text);
    // The tips' candidates: the variants' own and the general ones.
    virtual std::vector<int> TipCandidates() const;
    // The tips of the variants other than Narde and Nardegammon, of those two, and the general ones.
    static std::vector<int> TipsFor(bool otherVariants, bool nardeVariants);

    int _mode;
    bool _searching = false;
    int _timeLimit = 0;
    int _elapsed = 0;
    _QNGUIComponent* _waiting = nullptr;  // the waiting content, in the window's content

private:
    void BuildRows(float centre, float top);
    void BuildTipBox();
    void SetRow(int row, const std::string& text);
    void ShowStake(int bet);
    void OnTick(void* unused);
    void OnFoundTooLong(void* unused);
    bool OnBackTapped(_QNGUIComponent* sender);
    bool OnBetLockTapped(_QNGUIComponent* sender);
    bool OnTipTapped(_QNGUIComponent* sender);
    void OnCloseRequest(void* unused);
    void UpdateSpyglass(float dt);
    int RandomViewBut(int current) const;
    void ShowToastAbove(const _QNGUIComponent* component, const char* text, float rise, float seconds,
                        const float colour[4]) const;

    _QNTimer _tick;
    _QNTimer _watchdog;
    bool _found = false;
    int _shownBet = -1;  // -1: no stake shown yet

    _QNGUITextBox* _subtitle = nullptr;
    std::vector<_QNGUITextBox*> _rows;
    std::vector<_QNAlertPressedFrame*> _rowFrames;
    _QNGUIButton* _betLockButton = nullptr;
    _QNGUITextBox* _status = nullptr;
    _QNGUITextBox* _tip = nullptr;
    _QNAlertPressedFrame* _tipFrame = nullptr;
    _QNGUITextBox* _tipCaption = nullptr;

    // The spyglass.
    _QNGUIImage* _view = nullptr;
    _QNGUIImage* _blur = nullptr;
    float _extent[2] = {0.5f, 1.0f / 3.0f};
    int _viewNumber = 0;
    float _dx = 0.0f, _dy = 0.0f;
    int _spyglassState = kWander;
    float _timeInView = 0.0f;
    float _wanderTimer = kWanderStep;
    float _velocity[2] = {0.0f, 0.0f};
    float _panDirection = 1.0f;
    float _panStart = 0.0f;
    int _panPhase = 1;
    float _blurOffset = 0.0f;
    int _nextView = 0;
};
