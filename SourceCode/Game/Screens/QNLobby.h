#pragma once

#include "QNGUIComponent.h"

class _QNBackButton;
class _QNBaseLobbyPage;
class _QNBonusMoney;
class _QNGUIButton;
class _QNGUIImage;
class _QNGUITextBox;
class _QNNetworkPacket;

// The lobby the menu opens: a top panel with the online and training section buttons, a framed
// page area with a column of page tabs, five pages and a back button. While it is shown and a
// player is signed in, the client is entered in the server's lobby (30 in, 31 state, 33 updates,
// 32 out).
class _QNLobby : public _QNGUIComponent
{
public:
    enum Page : int
    {
        kQuick = 0,
        kFriends = 1,
        kTournaments = 2,
        kComputer = 3,
        kTwoPlayers = 4,
        kPageCount = 5,
    };
    enum Packet : int
    {
        kPacketEnter = 30,
        kPacketState = 31,
        kPacketLeave = 32,
        kPacketUpdates = 33,
    };
    static constexpr int kBadgeTag = 333;
    static constexpr int kSparklesTag = 1000;
    static constexpr int kFlakesTag = 1001;
    static constexpr float kSlide = 0.35f;
    static constexpr float kFade = 0.15f;

    _QNLobby();
    ~_QNLobby() override;

    void Show();
    void Leave();
    bool OnKeyPress(int keyCode) override;

    bool SelectPage(_QNGUIComponent* tab);
    bool OnSectionTapped(_QNGUIComponent* button);
    bool OnBack(_QNGUIComponent* sender);
    void OnSignedIn(void* argument);
    void OnDisconnected(void* argument);
    bool OnLobbyState(_QNNetworkPacket* packet);
    bool OnLobbyUpdates(_QNNetworkPacket* packet);
    void SendLeave();

    void SetTabBadge(int tab, int count);

    // The lobby page kept in the options (0 without them).
    static int CurrentPage();

    _QNBaseLobbyPage* GetPage(int page) const { return _pages[page]; }
    _QNGUIButton* GetTab(int page) const { return _tabs[page]; }
    _QNGUIButton* GetOnlineSection() const { return _onlineSection; }
    _QNGUIButton* GetTrainingSection() const { return _trainingSection; }
    _QNGUIComponent* GetLoginPanel() const { return _loginPanel; }
    _QNGUIComponent* GetPageHolder() const { return _pageHolder; }
    _QNGUIComponent* GetTopPanel() const { return _topPanel; }
    _QNBonusMoney* GetBonusMoney() const { return _bonusMoney; }
    _QNGUIComponent* GetFrame() const { return _frame; }
    _QNBackButton* GetBackButton() const { return _backButton; }
    bool IsEntered() const { return _entered; }

private:
    void MakeSection(_QNGUIButton* button, const char* title, const char* icon, float x);
    void SetSectionLook(_QNGUIButton* button, bool active);
    void MakePageTab(int page);
    void MakePage(int page);
    void SetTabLook(bool active, _QNGUIButton* tab);
    void SlideTopPanel();
    void UpdateSections();
    void ArrangeTabs();
    void SwitchPages(bool force);
    void ShowLoginPanel(bool show);
    bool OnLoginTapped(_QNGUIComponent* sender);
    void OnLeft(void* animation);
    void RemovePacketHandlers();

    _QNGUIComponent* _frame;
    _QNGUIComponent* _pageHolder;
    _QNBackButton* _backButton;
    _QNGUIComponent* _topPanel;
    _QNBonusMoney* _bonusMoney;
    _QNGUIButton* _onlineSection;
    _QNGUIButton* _trainingSection;
    _QNGUIButton* _tabs[kPageCount] = {};
    _QNBaseLobbyPage* _pages[kPageCount] = {};  // owned, attached only while shown
    _QNGUIComponent* _loginPanel = nullptr;
    bool _entered = false;
};
