#pragma once

#include "QNBaseScreen.h"

#include <memory>
#include <vector>

class _QNBoard;
class _QNBoardLeftPanel;
class _QNBoardRightPanel;
class _QNChatButton;
class _QNFinishGameNotification;
class _QNGUIBackgroundTextBox;
class _QNGUIButton;
class _QNGUIImage;
class _QNGUITextBox;
class _QNIngameMenu;
class _QNPreviewToolBar;
class _QNStartGameNotification;

// Whether the screen has room beside the board for the left panel: 140 (phone) or 270 (tablet)
// units beyond the board's 482 or 1028.
bool HasRoomForSidePanels(float screenWidth, bool tablet);
// The same for the running screen and device.
bool HasRoomForSidePanels();
// The first-run arrangement of the board screen for that screen: 1 with room for the side panels,
// else 0.
int DefaultGameUIMode(float screenWidth, bool tablet);
// The arrangement the board screen lays out: the stored "GameUIMode" (0, 1 or 2), but 0 where the
// screen has no room for the panels; the stored value itself is kept.
int EffectiveGameUIMode();

// The in-game screen: the board between the two side panels in a sliding container, the pip race
// bar, the auto-hiding menu, chat and panel buttons, the in-game menu, the replay toolbar, the
// spectator badge and the start and finish notifications. It starts the match when the start
// countdown ends and shows the result when it is over.
class _QNBoardScreen : public _QNBaseScreen
{
public:
    // Slide states of the side buttons, kept in their tags.
    static constexpr int kButtonOut = 0;
    static constexpr int kButtonShown = 1;
    static constexpr int kButtonPinned = 2;
    static constexpr float kButtonSlide = 0.5f;
    static constexpr float kButtonStay = 1.0f;
    static constexpr float kPanelSlide = 0.35f;
    static constexpr float kShadeGap = 300.0f;
    static constexpr float kDragThreshold = 10.0f;
    // Drag sides.
    static constexpr int kNoSide = -1;
    static constexpr int kRightSide = 0;
    static constexpr int kLeftSide = 1;

    _QNBoardScreen();
    ~_QNBoardScreen() override;

    // The GUI manager's current screen when it is the board screen, else null.
    static _QNBoardScreen* GetCurrent();

    void BuildUI() override;
    void Update(float seconds) override;
    void OnShown() override;
    void OnLeave() override;
    void OnReplace(int nextKind) override;
    void HandleIntent(_QNIntent* intent) override;
    bool OnKeyPress(int keyCode) override;
    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;

    // ---- pip race bar ----
    // Pip counts of the local side and of the opponent: the bar moves to the new shares.
    void UpdatePips(int my, int opponent);
    void SetPipRatio(float share);
    void ShowPipBars(bool show);

    // 0 hides it; -2 replay, -1 spectating, n >= 1 the number of spectators.
    void ShowSpectatorBadge(int n);
    void ShowIngameMenu();
    // The match is over: the finish notification comes up.
    void ShowFinish();

    // ---- side buttons and sliding panels ----
    void ShowSideButtons();
    void HideSideButtons();
    void PrepareSidePanels(int side);
    void OpenSidePanel(int side);
    void CloseSidePanels();
    void DragSidePanels(_QNInputManager::Touch* touch);

    // ---- read by the panels, the notifications and tests ----
    int GetMode() const { return _mode; }
    bool HasRoom() const { return _room; }
    float GetHomeX() const { return _home[0]; }
    float GetSpare() const { return _spare; }
    _QNBoard* GetBoard() const { return _board; }
    _QNGUIComponent* GetContainer() const { return _container; }
    _QNBoardLeftPanel* GetLeftPanel() const { return _leftPanel; }
    _QNBoardRightPanel* GetRightPanel() const { return _rightPanel; }
    _QNChatButton* GetChatButton() const { return _chatButton; }
    _QNGUIButton* GetMenuButton() const { return _menuButton; }
    _QNGUIButton* GetLeftPanelButton() const { return _leftButton; }
    _QNGUIButton* GetRightPanelButton() const { return _rightButton; }
    _QNGUIComponent* GetShade() const { return _shade; }
    _QNGUIComponent* GetPipBar() const { return _pipBar; }
    _QNGUIImage* GetBlueBar() const { return _blueBar; }
    _QNGUIImage* GetRedBar() const { return _redBar; }
    _QNGUIImage* GetPipArrow() const { return _pipArrow; }
    _QNGUITextBox* GetBlueCount() const { return _blueCount; }
    _QNGUITextBox* GetRedCount() const { return _redCount; }
    bool IsPipOnRight() const { return _pipOnRight; }
    float GetPipShare() const { return _pipShare; }
    float GetPipTarget() const { return _pipTarget; }
    float GetPipTimeLeft() const { return _pipTimeLeft; }
    _QNIngameMenu* GetIngameMenu() const { return _ingameMenu.get(); }
    _QNPreviewToolBar* GetToolBar() const { return _toolBar; }
    _QNGUIBackgroundTextBox* GetSpectatorBadge() const { return _spectatorBadge; }
    _QNStartGameNotification* GetStartNotification() const { return _start; }
    _QNFinishGameNotification* GetFinishNotification() const { return _finish; }
    bool IsDragging() const { return _dragging; }
    int GetDragSide() const { return _dragSide; }

private:
    void BuildPipBar(float height);
    void BuildSideButtons(float width, float height);
    _QNGUIButton* MakePanelButton(bool right, float height);
    void SetButtonCallbacks(_QNGUIComponent* button);
    void BuildStart();
    void PulsePips(int side);
    void LayOutShade(int side);
    void SlideToolBar(bool up);
    // The pips of the round's position, side 0's count first.
    void UpdatePipsFromRound();

    // Bus events.
    void OnRoundStarted(void* argument);
    void OnCheckersMoved(void* argument);
    void OnMatchEnded(void* argument);
    void OnUsersChanged(void* argument);
    void OnSignedIn(void* argument);
    void OnDisconnected(void* argument);
    void OnStatisticsOpening(void* argument);
    // The start notification's completion.
    void OnStartFinished(void* argument);

    // Side buttons and the shade.
    bool OnSideButtonDown(_QNGUIComponent* sender);
    bool OnSideButtonUpOutside(_QNGUIComponent* sender);
    bool OnSideButtonTapped(_QNGUIComponent* sender);
    bool OnShadeTapped(_QNGUIComponent* sender);
    void OnSideButtonArrived(void* animation);
    void OnSideButtonGone(void* animation);
    void OnContainerHome(void* animation);
    void OnContainerOpened(void* animation);
    void OnToolBarGone(void* animation);
    void OnShadeFaded(void* animation);

    int _mode = 0;
    bool _room = false;
    float _spare = 0.0f;  // width beside the board (and the left panel outside mode 0)
    float _home[2] = {0.0f, 0.0f};
    _QNBoard* _board = nullptr;
    _QNGUIComponent* _container = nullptr;
    _QNBoardLeftPanel* _leftPanel = nullptr;
    _QNBoardRightPanel* _rightPanel = nullptr;
    _QNChatButton* _chatButton = nullptr;
    _QNGUIButton* _menuButton = nullptr;
    _QNGUIButton* _leftButton = nullptr;
    _QNGUIButton* _rightButton = nullptr;
    _QNGUIComponent* _shade = nullptr;
    _QNGUIComponent* _pipBar = nullptr;
    _QNGUIImage* _blueBar = nullptr;
    _QNGUIImage* _redBar = nullptr;
    _QNGUIImage* _pipArrow = nullptr;
    _QNGUITextBox* _blueCount = nullptr;
    _QNGUITextBox* _redCount = nullptr;
    bool _countsShown = false;
    bool _pipOnRight = false;
    std::unique_ptr<_QNIngameMenu> _ingameMenu;  // attached only while open
    _QNPreviewToolBar* _toolBar = nullptr;
    _QNGUIBackgroundTextBox* _spectatorBadge = nullptr;
    _QNStartGameNotification* _start = nullptr;
    _QNFinishGameNotification* _finish = nullptr;
    // Components taken out while one of their own callbacks runs, deleted at the next update.
    std::vector<std::unique_ptr<_QNGUIComponent>> _retired;
    // The pip animation: time left, duration, target and start shares, and the share shown.
    float _pipTimeLeft = 0.0f;
    float _pipDuration = 0.0f;
    float _pipTarget = 0.5f;
    float _pipStart = 0.5f;
    float _pipShare = 0.5f;
    // Touch drags of the panels.
    bool _dragCandidate = false;
    bool _dragging = false;
    int _dragSide = kNoSide;
    float _dragStartX = 0.0f;
    float _dragLastX = 0.0f;
    // The switch away was not the player's choice: an unfinished offline match is saved, not closed.
    bool _unchosenSwitch = false;
};
