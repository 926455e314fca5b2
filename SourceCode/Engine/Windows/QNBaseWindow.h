#pragma once

#include "QNGUIComponent.h"

class _QNGUIButton;
class _QNGUIImage;
class _QNNetworkPacket;

// Window types: the keys of the window factory and the window stack.
enum _QNWindowType : int
{
    kWindowAll = -1,  // CloseWindow: the oldest; DestroyWindow: every one
    kWindowProfile = 7,
    kWindowTransferMoney = 8,
    kWindowResetStatistics = 9,
    kWindowInternetPrefs = 10,
    kWindowTournamentInfo = 12,
    kWindowTournamentSchedule = 13,
    kWindowBluetoothTable = 17,
    kWindowBlackList = 19,
    kWindowOptions = 20,
    kWindowChallenge = 21,
};

// A screen-sized dialog: a dim layer that closes it when tapped, and over it a frame carrying the
// background, the content panel and the title. Windows opened by type live in the GUI manager's
// window stack; others (alert views, the waiting and statistics windows) keep type 0.
class _QNBaseWindow : public _QNGUIComponent
{
public:
    // Windows are made by the features that own them: each registers its type's factory, which
    // takes the opening packet (or deletes it when the window takes none).
    using WindowFactory = _QNBaseWindow* (*)(_QNNetworkPacket* packet);
    static void SetWindowFactory(int type, WindowFactory factory);
    static bool IsWindowType(int type);
    // The window of the type, built; null (the packet deleted) for any other type.
    static _QNBaseWindow* Create(int type, _QNNetworkPacket* packet);

    _QNBaseWindow();

    virtual void BuildUI();
    virtual void Show() {}
    virtual void Close() { _closing = true; }
    virtual void Detach() {}
    // An embedded window clicks its back button; any other asks the manager to close its type.
    virtual void OnCloseButton();
    // Moves the frame up so that the text input stays above the keyboard; null moves it back.
    virtual void MoveAboveKeyboard(_QNGUIComponent* input);
    virtual void AddContent(_QNGUIComponent* component);
    virtual void SetStackIndex(int index) { (void)index; }
    virtual void SetTitle(const char* text) { (void)text; }
    virtual void OnWillShow() {}
    virtual void OnWillClose() {}

    // Gestures never pass through a window.
    bool OnGesture(int state, float x, float y, float translationX, float translationY) override;

    _QNBaseWindow* SetBackButtonVisible(bool visible);
    _QNBaseWindow* SetCloseButtonVisible(bool visible);
    _QNBaseWindow* SetCloseButtonTouchable(bool touchable);

    int GetType() const { return _type; }
    bool IsClosing() const { return _closing; }
    _QNGUIComponent* GetFrame() const { return _frame; }
    _QNGUIComponent* GetContent() const { return _content; }
    _QNGUIImage* GetBackground() const { return _background; }
    _QNGUIButton* GetCloseButton() const { return _closeButton; }
    _QNGUIComponent* GetBackButton() const { return _backButton; }
    // The title's text box, once a title was set.
    _QNGUIComponent* GetTitle() const { return _title; }
    const float* GetTargetPosition() const { return _targetPosition; }

    std::int32_t _type = 0;
    bool _embedded = false;

protected:
    static bool IsTablet();
    static bool IsAnimating(const _QNGUIComponent* component);
    static void PlayWindowSound(const char* name);
    // Hides the busy indicator (the frame's child tagged 999), when there is one, and fades the
    // content back in unless told not to.
    void HideBusyIndicator(bool fadeContentIn);

    static constexpr int kBusyTag = 999;
    static constexpr float kFadeSeconds = 0.15f;

    bool _closing = false;
    float _targetPosition[2] = {0.0f, 0.0f};
    _QNGUIComponent* _frame = nullptr;       // children, made by BuildUI
    _QNGUIComponent* _content = nullptr;
    _QNGUIImage* _background = nullptr;
    _QNGUIButton* _closeButton = nullptr;    // the dim layer
    _QNGUIComponent* _backButton = nullptr;
    _QNGUIComponent* _title = nullptr;
};
