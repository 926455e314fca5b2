#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <memory>
#include <string>

class _QNBackButton;
class _QNGUIImage;

// The pause menu of the board screen: a dimmed layer over the screen with a framed column of green
// buttons that pops out of the menu button. It continues, restarts a game on this device, gives up
// the round or leaves the match; what destroys progress asks first. The board screen owns one for
// its whole life and attaches it only while it is open.
class _QNIngameMenu : public _QNGUIComponent
{
public:
    // The entries, in the order they appear.
    enum Entry : int { kContinue = 0, kRestart = 1, kLoseRound = 2, kExitToMenu = 3, kLeaveGame = 4 };
    static constexpr float kSurrenderWait = 60.0f;
    static constexpr std::uint64_t kAlertFlags = 644;  // large, unique, 0x200

    _QNIngameMenu();
    ~_QNIngameMenu() override;

    // Pops the menu out of the point (the centre of the menu button) with entries for the match
    // as it stands now.
    void Open(float x, float y);
    void Close();
    // The action of "Continue", of the back button and of the close key.
    void Continue();
    // The close key continues; every key is taken while the menu is attached.
    bool OnKeyPress(int keyCode) override;

    bool IsClosing() const { return _closing; }
    // The list's entry buttons (their tags are the entries), null before the first opening.
    _QNGUIComponent* GetList() const { return _list; }
    _QNGUIComponent* GetContent() const { return _content; }
    _QNGUIComponent* GetDimBackground() const { return _dim; }
    _QNBackButton* GetBackButton() const { return _backButton; }
    const _QNTimer& GetSurrenderTimer() const { return _surrenderTimer; }

    // The stake texts of the confirmations for the current match (empty without a match and round).
    static std::string RoundConfirmationText();
    static std::string LeaveConfirmationText();
    // The intent that leaves the board for the menu and its lobby: 0x803 online, else 0x802.
    static std::uint64_t ExitIntentCode();

private:
    void SlideBackButton(bool show);
    void RebuildList();
    bool OnEntryTapped(_QNGUIComponent* sender);
    bool OnBackTapped(_QNGUIComponent* sender);
    void OnClosed(void* animation);
    void ConfirmLoseRound();
    void ConfirmLeave();
    void Exit();
    void OnSurrenderTimer(void* unused);
    static void PostExitIntent();

    _QNGUIComponent* _dim = nullptr;
    _QNGUIComponent* _content = nullptr;
    _QNBackButton* _backButton = nullptr;
    _QNGUIImage* _frame = nullptr;
    _QNGUIComponent* _list = nullptr;
    bool _closing = false;
    float _origin[2] = {0.0f, 0.0f};
    _QNTimer _surrenderTimer;
    // Answers of queued alerts may come after the menu is gone: they reach it through this.
    std::shared_ptr<_QNIngameMenu*> _self;
};
