#pragma once

#include <cstdint>
#include <string>

class _QNGUIComponent;

// What the platform keyboard is shown with: the input's limit, its text (empty when it has none),
// the cursor counted in glyphs from the end, and four settings that only the platform reads.
struct _QNKeyboardRequest
{
    std::int32_t maxLength = 9999;
    std::string text;
    std::int32_t index = 0;
    std::int32_t inputType = 0;
    std::int32_t capitalizationType = 2;
    std::int32_t predictionType = 0;
    std::int32_t returnType = 0;
};

// The text input that may hold the GUI root's keyboard focus (the edit box is one): the few calls
// the root makes on it. An input that dies while it holds the focus leaves it without being
// called again.
class _QNKeyboardInput
{
public:
    virtual ~_QNKeyboardInput();

    // The component the input is, for the enabled test and the key-press focus rule.
    virtual _QNGUIComponent* GetInputComponent() = 0;
    virtual _QNKeyboardRequest GetKeyboardRequest() const = 0;
    // The root took the focus away (another input took it, or the root dropped it).
    virtual void Unfocus() = 0;
    // Key 1: the keyboard was shown or changed its frame.
    virtual void OnKeyboardFrame() = 0;
    // The keyboard's whole new text; null when it was cleared.
    virtual void OnKeyboardText(const char* text) = 0;
    // The keyboard's cursor moved (characters after it); inputs without a cursor ignore it.
    virtual void OnKeyboardCursor(int charactersAfter) { (void)charactersAfter; }
};

// The platform keyboard as the input manager drives it. The platform's keyboard controller stands
// behind it in the game (the engine root installs it); tests install recording fakes.
class _QNKeyboard
{
public:
    virtual ~_QNKeyboard() = default;

    virtual void ShowKeyboard(const _QNKeyboardRequest& request) = 0;
    virtual void HideKeyboard() = 0;
    virtual void CleanKeyboard() = 0;
    // The input manager is going: the controller may release what it holds.
    virtual void Dispose() = 0;
};
