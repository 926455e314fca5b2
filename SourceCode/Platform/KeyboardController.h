#pragma once

#include <functional>
#include <string>
#include <vector>

union SDL_Event;

// The keyboard of the engine's text inputs: SDL text input with a hidden field of our own (its
// text and a cursor counted in characters from the end). Every accepted change of the field goes
// to the engine as the whole new text (null when empty); keys go as the engine's key codes: 1 the
// keyboard was shown, 2 hidden, 3 return. A desktop keyboard is not docked over the view, so the
// measured KeyboardHeight is 0. The field's text is never logged (it may be a password).
class KeyboardController
{
public:
    // Where reports go (the engine's input manager); empty functions drop them.
    struct Receiver
    {
        std::function<void(const char* text)> onText;
        std::function<void(int code)> onKey;
        // The cursor moved without a change of text (arrows, Home, End): characters after it.
        std::function<void(int index)> onCursor;
    };
    static void SetReceiver(Receiver receiver);

    static KeyboardController* sharedInstance();
    // Stops text input; a later sharedInstance makes a new field.
    static void dispose();
    static KeyboardController* existingInstance();

    // Shows the keyboard for a field: limit in characters, text (null is empty), index = characters
    // after the cursor, and the platform settings (input type 2 takes digits only; the others are
    // only kept).
    void showKeyboard(int textLimit, const char* text, int index, int inputType, int capitalizationType,
                      int predictionType, int returnType);
    // On the next loop turn (or at once without a main loop).
    void hideKeyboard();
    void cleanKeyboard();

    // An SDL event while the keyboard is shown; true when the field used it.
    bool handleEvent(const SDL_Event& event);
    // The field's editing operations (what the SDL events come to).
    bool typeText(const char* utf8);
    bool backspace();
    bool deleteForward();
    void moveLeft();
    void moveRight();
    void moveHome();
    void moveEnd();
    bool paste(const char* utf8);
    // The change rule itself: characters [start, start + length) replaced by the text, the cursor
    // after it; refused past the end or over the limit.
    bool changeCharacters(int start, int length, const char* replacement);

    const std::string& text() const { return _text; }
    int index() const { return _index; }
    int textLimit() const { return _textLimit; }
    int inputType() const { return _inputType; }
    int capitalizationType() const { return _capitalizationType; }
    int predictionType() const { return _predictionType; }
    int returnType() const { return _returnType; }
    bool isKeyboardVisible() const { return _keyboardVisible; }

    // Characters (grapheme clusters) of a UTF-8 text.
    static int CharacterCount(const std::string& text);
    // Byte offsets of the character boundaries, from 0 to the text's size.
    static std::vector<std::size_t> Boundaries(const std::string& text);

    // A keyboard docked over the bottom of the view (tests): its height in logical units while shown.
    static void SetDockedHeightForTests(int height);

private:
    KeyboardController() = default;
    ~KeyboardController();
    // The change rule: the range replaced by the text; refused past the end or over the limit.
    bool change(std::size_t from, std::size_t to, const std::string& replacement, std::size_t cursorAfter);
    void setKeyboardVisible(bool visible);
    std::size_t cursorByte() const;

    std::string _text;
    int _index = 0;
    int _textLimit = 0;
    int _inputType = 0;
    int _capitalizationType = 0;
    int _predictionType = 0;
    int _returnType = 0;
    bool _keyboardVisible = false;
    bool _hidePending = false;
};
