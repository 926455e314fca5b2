#pragma once

#include "QNMessageAlert.h"

#include <string>

class _QNTextInput;

// The last confirmation before the player's account is deleted: the confirm button works only
// while the field holds one of the delete words; confirming sends packet 20.
class _QNAccountSuspensionAlert : public _QNMessageAlert
{
public:
    static constexpr std::uint64_t kFlag = 0x80000;
    static constexpr int kPacketDeleteAccount = 20;

    explicit _QNAccountSuspensionAlert(_QNBaseAlertObject* model);

    void BuildUI() override;

    // The view factory of the alert queue for the flag.
    static _QNBaseAlert* Create(_QNBaseAlertObject* model) { return new _QNAccountSuspensionAlert(model); }
    // Whether the text is one of the words, compared by Unicode case folding, code point by code
    // point (a Cyrillic word typed in another case matches).
    static bool MatchesWord(const char* text, std::initializer_list<const char*> words);

    bool IsWordMatched() const { return _matched; }
    _QNTextInput* GetWordInput() const { return _wordInput; }

private:
    void OnAnswer(void* button);
    bool OnConfirmTapped(_QNGUIComponent* sender);
    void OnWordChanged(void* editBox);
    void OnWordKeyboard(void* editBox);
    bool OnWordKey(int32_t keyCode, _QNGUIComponent* sender);

    _QNTextInput* _wordInput = nullptr;
    bool _matched = false;
};
