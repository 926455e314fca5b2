#pragma once

#include "QNGUITextBox.h"
#include "QNKeyboardInput.h"

#include <algorithm>
#include <string>

class _QNCallback;

// The single-line text field: its own text, a blinking cursor bar, a placeholder, masking in
// secure mode and a length limit; typed text comes from the platform keyboard through the GUI
// root's focus.
class _QNGUIEditBox : public _QNGUITextBox, public _QNKeyboardInput
{
public:
    _QNGUIEditBox();
    ~_QNGUIEditBox() override;

    void Update(float seconds) override;
    void SetEnabled(bool on) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    void UpdateVertices() override;
    void SetText(const char* text) override;
    void SetFont(_QNFont* font, int size) override;
    void SetFont(const char* name, int size) override;
    void SetHorizontalAlignment(int value) override;
    void SetVerticalAlignment(int value) override;
    void RebuildText() override;

    // The real text (not the masked one), or null.
    const char* GetText() const { return _hasEditText ? _editText.c_str() : nullptr; }
    void SetPlaceholder(const char* text, float r, float g, float b, float a);
    _QNGUIEditBox* SetMaxLength(int length);
    // Take ownership; the callback replaced is deleted.
    _QNGUIEditBox* SetKeyboardCallback(_QNCallback* callback);
    _QNGUIEditBox* SetChangeCallback(_QNCallback* callback);
    void SetCursorPosition(int glyphsAfterCursor);
    void Focus();
    void Unfocus() override;
    void InsertText(const char* text);

    // _QNKeyboardInput
    _QNGUIComponent* GetInputComponent() override { return this; }
    _QNKeyboardRequest GetKeyboardRequest() const override;
    void OnKeyboardFrame() override;
    void OnKeyboardText(const char* text) override { SetText(text); }
    // The drawn bar follows the keyboard's cursor.
    void OnKeyboardCursor(int charactersAfter) override { SetCursorPosition(std::max(0, charactersAfter)); }

    bool IsFocused() const { return _focused; }
    bool IsCursorBlinking() const { return _cursorBlinking; }
    int GetCursorFromEnd() const { return _cursorFromEnd; }
    _QNGUIComponent* GetCursorBar() const { return _cursorBar; }
    _QNGUITextBox* GetPlaceholder() const { return _placeholder; }
    // What the text box shows (the masked text in secure mode).
    const char* GetShownText() const { return _QNGUITextBox::GetText(); }

    int _maxLength = 9999;
    bool _secure = false;
    int _inputType = 0;
    int _capitalizationType = 2;
    int _predictionType = 0;
    int _returnType = 0;

private:
    void ShowMasked();
    void PlaceCursor();
    void StartBlinking();
    void MoveCursorTo(float x, float y);

    bool _cursorBlinking = false;
    int _cursorFromEnd = 0;
    float _blinkPhase = 0.0f;
    _QNGUIComponent* _cursorBar = nullptr;
    _QNGUITextBox* _placeholder = nullptr;
    std::string _editText;
    bool _hasEditText = false;
    float _revealTime = 0.0f;
    bool _focused = false;
    _QNCallback* _keyboardCallback = nullptr;
    _QNCallback* _changeCallback = nullptr;
    bool _textChanged = false;
};
