#pragma once

#include "QNBaseAlertWindow.h"

class _QNCheckBox;
class _QNGUIImage;
class _QNGUISlider;
class _QNGUIVBox;
class _QNLinkAccount;
class _QNNetworkPacket;

// The settings window (window type 20): volumes, chat notifications, automatic sign-in, the wooden
// board, the in-game layout and the language; and, for a signed-in player, the account tab. Changes
// go into the options at once; the options file is written once, when the window has closed.
class _QNOptions : public _QNBaseAlertWindow
{
public:
    enum Tab : int
    {
        kTabGeneral = 0,
        kTabAccount = 1,
    };
    // Tags of the rows' controls, to find them.
    enum Control : int
    {
        kSoundSlider = 101,
        kMusicSlider,
        kChatNotificationBox,
        kAutoLoginBox,
        kWoodenBoardBox,
        kLayoutButtons,
        kLanguageButton,
    };

    _QNOptions();

    // The window factory's entry for type 20 (the packet is not used).
    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    // The in-game layout can be chosen only where the board has room for its side panels.
    static bool HasRoomForSidePanels();
    // Called instead of the platform's engine restart after a language change (tests, headless).
    using RestartHook = void (*)();
    static void SetRestartHook(RestartHook hook);

    void BuildUI() override;
    void OnShown() override;
    void OnClosed() override;
    _QNGUIComponent* AddPage(int id) override;
    void ShowCurrentPage() override;

    _QNGUIVBox* GetGeneralBox() const { return _generalBox; }
    // The account tab's panel; null while nobody is signed in.
    _QNLinkAccount* GetLinkAccount() const { return _linkAccount; }
    _QNGUIComponent* FindControl(int tag) const;

private:
    void AddRow(_QNGUIVBox* box, const char* label, _QNGUIComponent* control, const char* description, float offset);
    _QNGUISlider* MakeSlider(int tag, int percent);
    _QNCheckBox* MakeCheckBox(int tag, bool checked, void (_QNOptions::*changed)(void*));
    _QNGUIComponent* MakeLayoutButtons();
    _QNGUIComponent* MakeLanguageButton();

    void OnSliderChanged(void* slider);
    void OnChatNotificationChanged(void* box);
    void OnAutoLoginChanged(void* box);
    void OnWoodenBoardChanged(void* box);
    bool OnLayoutTapped(_QNGUIComponent* sender);
    bool OnBackTapped(_QNGUIComponent* sender);
    bool OnLanguageTapped(_QNGUIComponent* sender);
    bool OnLanguageChosen(_QNGUIComponent* sender);
    void ShowLayout(int mode);

    _QNGUIVBox* _generalBox = nullptr;        // a child of page 0
    _QNGUIComponent* _layoutButtons = nullptr;  // a child of the box, when present
    _QNGUIComponent* _languageButton = nullptr;
    _QNLinkAccount* _linkAccount = nullptr;  // a child of page 1, when present
};
