#pragma once

#include "QNBaseScrollWindow.h"

#include <cstdint>

class _QNGUIButton;
class _QNGUIComponent;
class _QNTextInput;

// Window 9: wipes the signed-in player's online statistics for a price. Six lines explain it, the
// player types a confirmation word, and "next" (enabled only while the word is accepted) asks the
// server (packet 86); the server's answer 87 is handled globally and closes this window.
class _QNResetStatistics : public _QNBaseScrollWindow
{
public:
    static constexpr int32_t kPrice = 2000;
    static constexpr int32_t kPacketReset = 86;
    static constexpr int kRows = 6;

    _QNResetStatistics();
    ~_QNResetStatistics() override;

    // The window factory's maker (no opening packet); the manager builds the window.
    static _QNBaseWindow* Create(_QNNetworkPacket* packet);

    void BuildUI() override;
    // Takes the focus from the word input (the keyboard hides).
    void OnWillClose() override;

    // The text matches "ResetWord", "ResetWord1" or "ResetWord2" with ASCII letters compared
    // without case, and has the byte length of "ResetWord".
    static bool IsAccepted(const char* text);

    _QNGUIButton* GetNextButton() const { return _nextButton; }
    _QNTextInput* GetWordInput() const { return _wordInput; }
    _QNGUIComponent* GetTextList() const { return _textList; }

private:
    bool OnNextTap(_QNGUIComponent* sender);
    void OnWordChanged(void* sender);
    void OnKeyboardMoved(void* sender);
    bool OnInputKey(int32_t keyCode, _QNGUIComponent* sender);
    void OnAlertShown(void* alert);

    _QNGUIButton* _nextButton = nullptr;
    _QNGUIComponent* _textList = nullptr;
    _QNTextInput* _wordInput = nullptr;
};
