/*
 * Keeps the text and cursor behind the engine's text inputs and turns SDL events into edits of
 * them. handleEvent maps an event to an editing operation; those that alter the text go through
 * change, which checks the limit, stores the result and reports it, while cursor moves report only
 * the index. The cursor is kept as a count of characters after it and becomes a byte offset
 * through Boundaries when an edit needs one. The instance, the receiver and the docked height are
 * static and carry no lock.
 */
#include "KeyboardController.h"

#include "DeviceClass.h"
#include "MainLoop.h"

#include <SDL.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {

KeyboardController* s_instance = nullptr;
// Kept outside the instance, so it can be set before one exists and survives dispose.
KeyboardController::Receiver s_receiver;
int s_dockedHeight = 0;


void Report(const std::string& text)
{
    if (s_receiver.onText)
        s_receiver.onText(text.empty() ? nullptr : text.c_str());
}

void ReportKey(int code)
{
    if (s_receiver.onKey)
        s_receiver.onKey(code);
}

void ReportCursor(int index)
{
    if (s_receiver.onCursor)
        s_receiver.onCursor(index);
}

// Control characters never enter the one-line field.
std::string Printable(const char* utf8)
{
    std::string out;
    // Bytes from 0x80 up are kept, so multi-byte UTF-8 passes whole. Null gives an empty text.
    for (const char* p = utf8; p && *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F)
            out += *p;
    return out;
}

}  // namespace

void KeyboardController::SetReceiver(Receiver receiver)
{
    s_receiver = std::move(receiver);
}

void KeyboardController::SetDockedHeightForTests(int height)
{
    s_dockedHeight = height;
}

KeyboardController* KeyboardController::sharedInstance()
{
    if (!s_instance)
        s_instance = new KeyboardController();
    return s_instance;
}

KeyboardController* KeyboardController::existingInstance()
{
    return s_instance;
}

void KeyboardController::dispose()
{
    delete s_instance;
    s_instance = nullptr;
}

KeyboardController::~KeyboardController()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsTextInputActive())
        SDL_StopTextInput();
}

// Holds one entry more than there are characters: "aé" gives 0, 1, 3, so character i covers the
// bytes from entry i up to entry i + 1.
std::vector<std::size_t> KeyboardController::Boundaries(const std::string& text)
{
    std::vector<std::size_t> bytes{0};
    if (text.empty())
        return bytes;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it)
    {
        // Without ICU's data every code point counts as a character.
        for (std::size_t i = 1; i <= text.size(); ++i)
            if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                bytes.push_back(i);
        return bytes;
    }
    it->setText(u);
    // UTF-16 offsets to UTF-8 offsets.
    std::size_t byte = 0;
    int32_t unit = 0;
    // ICU counts UTF-16 units, so each cluster is turned back to UTF-8 to learn its size: for an
    // emoji of two units, unit grows by 2 and byte by 4.
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
    {
        std::string piece;
        u.tempSubString(unit, end - unit).toUTF8String(piece);
        byte += piece.size();
        unit = end;
        // Malformed input becomes replacement characters of three bytes each, so the sum can pass
        // the original size; the clamp keeps the offsets inside the text.
        bytes.push_back(std::min(byte, text.size()));
    }
    return bytes;
}

int KeyboardController::CharacterCount(const std::string& text)
{
    return static_cast<int>(Boundaries(text).size()) - 1;
}

std::size_t KeyboardController::cursorByte() const
{
    std::vector<std::size_t> b = Boundaries(_text);
    int count = static_cast<int>(b.size()) - 1;
    // With 5 characters and _index 2 the cursor sits at boundary 3. The clamp keeps the subscript
    // in range whatever _index holds.
    int at = count - std::min(std::max(_index, 0), count);
    return b[at];
}

void KeyboardController::showKeyboard(int textLimit, const char* text, int index, int inputType,
                                      int capitalizationType, int predictionType, int returnType)
{
    _textLimit = textLimit;
    _text = text ? text : "";
    _inputType = inputType;
    _capitalizationType = capitalizationType;
    _predictionType = predictionType;
    _returnType = returnType;
    // The index counts characters after the cursor; one past the text puts the cursor at the end.
    int count = CharacterCount(_text);
    _index = index > 0 && index <= count ? index : 0;
    // Cancels a hide that is still queued, so a hide followed by a show in the same loop turn
    // leaves the keyboard up.
    _hidePending = false;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_StartTextInput();
    // A desktop keyboard covers nothing; the test hook docks one.
    const float height = static_cast<float>(s_dockedHeight);
    // A new height while the keyboard is already shown needs its own report, as setKeyboardVisible
    // stays silent when nothing changes. KeyboardHeight is set before either report, so the
    // receiver can read it.
    if (height != KeyboardHeight)
    {
        KeyboardHeight = height;
        if (_keyboardVisible)
            ReportKey(1);
    }
    setKeyboardVisible(true);
}

void KeyboardController::hideKeyboard()
{
    // From here on handleEvent ignores input, even though the hide itself comes later.
    _hidePending = true;
    auto hide = [] {
        // Looked up when the function runs, not captured, because dispose may have deleted the
        // instance by then.
        KeyboardController* k = s_instance;
        if (!k || !k->_hidePending)
            return;
        k->_hidePending = false;
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_StopTextInput();
        k->setKeyboardVisible(false);
    };
    if (MainLoop* loop = MainLoop::sharedInstance())
        loop->PostToMain(hide);
    else
        hide();
}

// Reports nothing to the receiver, unlike an edit that empties the text.
void KeyboardController::cleanKeyboard()
{
    _text.clear();
    _index = 0;
}

void KeyboardController::setKeyboardVisible(bool visible)
{
    if (visible == _keyboardVisible)
        return;
    _keyboardVisible = visible;
    ReportKey(visible ? 1 : 2);
}

bool KeyboardController::change(std::size_t from, std::size_t to, const std::string& replacement,
                                std::size_t cursorAfter)
{
    // Offsets are bytes and have to lie on character boundaries, or the cut would split a
    // character; the callers take them from Boundaries.
    if (from > to || to > _text.size())
        return false;
    std::string next = _text.substr(0, from) + replacement + _text.substr(to);
    // The whole result is counted, since new text can merge with its neighbours: a combining
    // accent after "e" adds no character. A refusal leaves text and cursor untouched.
    if (!next.empty() && CharacterCount(next) > _textLimit)
        return false;
    // The cursor keeps its distance from the end.
    std::string after = next.substr(std::min(cursorAfter, next.size()));
    _text = std::move(next);
    _index = CharacterCount(after);
    Report(_text);
    return true;
}

bool KeyboardController::typeText(const char* utf8)
{
    std::string typed = Printable(utf8);
    // Only ASCII digits stay: "12a3" becomes "123", and a text without digits changes nothing.
    if (_inputType == 2)
    {
        std::string digits;
        for (char c : typed)
            if (c >= '0' && c <= '9')
                digits += c;
        typed = digits;
    }
    if (typed.empty())
        return false;
    std::size_t at = cursorByte();
    return change(at, at, typed, at + typed.size());
}

bool KeyboardController::changeCharacters(int start, int length, const char* replacement)
{
    std::vector<std::size_t> b = Boundaries(_text);
    int count = static_cast<int>(b.size()) - 1;
    // The list has count + 1 entries, so start + length equal to count is still a valid subscript,
    // the end of the text.
    if (start < 0 || length < 0 || start + length > count)
        return false;
    std::string text = replacement ? replacement : "";
    return change(b[start], b[start + length], text, b[start] + text.size());
}

// Going through typeText applies the same filters as typing. A paste over the limit is refused
// whole, not cut.
bool KeyboardController::paste(const char* utf8)
{
    return typeText(utf8);
}

bool KeyboardController::backspace()
{
    std::vector<std::size_t> b = Boundaries(_text);
    std::size_t at = cursorByte();
    // The cursor's boundary and the one before it enclose the character to remove: at the end of
    // "aé" those are bytes 3 and 1. At the start there is nothing before it.
    auto it = std::find(b.begin(), b.end(), at);
    if (it == b.begin() || it == b.end())
        return false;
    std::size_t from = *(it - 1);
    return change(from, at, "", from);
}

bool KeyboardController::deleteForward()
{
    std::vector<std::size_t> b = Boundaries(_text);
    std::size_t at = cursorByte();
    auto it = std::find(b.begin(), b.end(), at);
    if (it == b.end() || it + 1 == b.end())
        return false;
    return change(at, *(it + 1), "", at);
}

// The index counts from the end, so left raises it and right lowers it. The position is reported
// even when the cursor is already at the edge.
void KeyboardController::moveLeft()
{
    if (_index < CharacterCount(_text))
        ++_index;
    ReportCursor(_index);
}

void KeyboardController::moveRight()
{
    if (_index > 0)
        --_index;
    ReportCursor(_index);
}

void KeyboardController::moveHome()
{
    _index = CharacterCount(_text);
    ReportCursor(_index);
}

void KeyboardController::moveEnd()
{
    _index = 0;
    ReportCursor(_index);
}

bool KeyboardController::handleEvent(const SDL_Event& event)
{
    if (!_keyboardVisible || _hidePending)
        return false;
    if (event.type == SDL_TEXTINPUT)
    {
        typeText(event.text.text);
        return true;
    }
    if (event.type == SDL_TEXTEDITING)
        return true;  // composition in progress: the final text comes as text input
    if (event.type != SDL_KEYDOWN)
        return false;
    const SDL_Keycode key = event.key.keysym.sym;
    const bool control = (event.key.keysym.mod & KMOD_CTRL) != 0;
    switch (key)
    {
    // The key counts as used even when the edit was refused, for instance a backspace at the
    // start.
    case SDLK_BACKSPACE: backspace(); return true;
    case SDLK_DELETE: deleteForward(); return true;
    case SDLK_LEFT: moveLeft(); return true;
    case SDLK_RIGHT: moveRight(); return true;
    case SDLK_HOME: moveHome(); return true;
    case SDLK_END: moveEnd(); return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // A held key sends one report, not one per repeat.
        if (!event.key.repeat)
            ReportKey(3);
        return true;
    case SDLK_v:
        if (!control)
            return false;
        if (char* clip = SDL_GetClipboardText())
        {
            paste(clip);
            // SDL hands over a copy that the caller must release with SDL_free.
            SDL_free(clip);
        }
        return true;
    default:
        return false;
    }
}
