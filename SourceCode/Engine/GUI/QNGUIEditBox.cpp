/*
 * Keeps the typed text apart from the text that is drawn, and draws a cursor over the result.
 * SetText stores the real text and hands the base text box either that text or its masked form;
 * when the base has laid it out, PlaceCursor puts the bar in place from the glyph quads. The
 * cursor is stored as the number of glyphs after it, so it keeps its place before the tail when
 * text is inserted. Update runs the blinking, the time for which a typed character stays readable,
 * and the deferred change callback.
 */
#include "QNGUIEditBox.h"

#include "DeviceClass.h"
#include "QNCallback.h"
#include "QNGUI.h"
#include "QNGUIScaleAnimation.h"

#include <cmath>
#include <cstring>

namespace {

// How long the last character typed in secure mode stays readable.
constexpr float kRevealSeconds = 3.0f;
const char kBullet[] = "\xE2\x80\xA2";

}  // namespace

_QNGUIEditBox::_QNGUIEditBox()
{
    _enabled = true;
    _touchable = true;
    _multiline = false;
    _horizontalAlignment = 0;
    // What is typed keeps its size; the box limits it.
    _fitText = false;
    _cursorBar = new _QNGUIComponent();
    _cursorBar->SetBackgroundColor(219, 58, 58, 255);
    _cursorBar->SetSize((DeviceClassFlags & kDeviceClassTablet) ? 2.0f : 1.0f, 20.0f);
    _cursorBar->_visible = false;
    _cursorBar->_cullOutsideParent = false;
    AddSubview(_cursorBar, -1);
}

_QNGUIEditBox::~_QNGUIEditBox()
{
    // A focused box gives the focus back before it goes.
    if (_focused && g_QNGUI)
        g_QNGUI->ReleaseFocus(this);
    delete _keyboardCallback;
    delete _changeCallback;
}

// The keyboard gets the real text even in secure mode, and the cursor as a count from the end, the
// same measure OnKeyboardCursor brings back.
_QNKeyboardRequest _QNGUIEditBox::GetKeyboardRequest() const
{
    _QNKeyboardRequest request;
    request.maxLength = _maxLength;
    request.text = _hasEditText ? _editText : "";
    request.index = _cursorFromEnd;
    request.inputType = _inputType;
    request.capitalizationType = _capitalizationType;
    request.predictionType = _predictionType;
    request.returnType = _returnType;
    return request;
}

void _QNGUIEditBox::OnKeyboardFrame()
{
    if (_keyboardCallback)
        _keyboardCallback->Invoke(this);
}

_QNGUIEditBox* _QNGUIEditBox::SetMaxLength(int length)
{
    _maxLength = length;
    return this;
}

_QNGUIEditBox* _QNGUIEditBox::SetKeyboardCallback(_QNCallback* callback)
{
    ReplaceOwned(_keyboardCallback, callback);
    return this;
}

_QNGUIEditBox* _QNGUIEditBox::SetChangeCallback(_QNCallback* callback)
{
    ReplaceOwned(_changeCallback, callback);
    return this;
}

void _QNGUIEditBox::SetText(const char* text)
{
    if (_secure)
    {
        // A shorter text counts as a deletion and reveals nothing; otherwise the last character is
        // shown for a while. From \"abc\" to \"abcd\" the d stays readable, from \"abc\" to \"ab\"
        // both characters are masked. The time has to be set before ShowMasked reads it.
        bool deletion = text && _hasEditText && std::strlen(text) < _editText.size();
        _revealTime = deletion ? 0.0f : kRevealSeconds;
    }
    // Null and empty text are the same: GetText returns null for both.
    _hasEditText = text && *text;
    _editText = _hasEditText ? text : "";
    if (_cursorBlinking)
    {
        // Starts the blink again at its fade-in, so the bar does not vanish in the middle of
        // typing.
        _blinkPhase = 1.0f;
        _cursorBar->_visible = true;
    }
    if (_secure && _hasEditText)
        ShowMasked();
    else
        _QNGUITextBox::SetText(text);
    // The callback waits for Update, so several changes between two updates are reported once.
    _textChanged = true;
}

void _QNGUIEditBox::ShowMasked()
{
    std::string shown;
    const char* p = _editText.c_str();
    const char* end = p + _editText.size();
    while (p < end)
    {
        std::uint32_t cp = 0;
        int length = DecodeUtf8(p, end, cp);
        // One bullet stands for each code point, whatever its length in bytes; only the last one
        // can appear in clear, while the reveal time runs.
        if (p + length == end && _revealTime > 0.0f)
            shown.append(p, static_cast<std::size_t>(length));
        else
            shown += kBullet;
        p += length;
    }
    _QNGUITextBox::SetText(shown.c_str());
}

void _QNGUIEditBox::SetPlaceholder(const char* text, float r, float g, float b, float a)
{
    // The colour is taken only when the placeholder is created; later calls change its text, font
    // and alignment. It starts hidden, and PlaceCursor shows it once the box is empty.
    if (!_placeholder)
    {
        _placeholder = new _QNGUITextBox();
        _placeholder->SetColor(r, g, b, a);
        AddSubview(_placeholder, -1);
        _placeholder->FillParent();
        _placeholder->_visible = false;
    }
    _placeholder->SetFont(_font, _currentFontSize);
    _placeholder->SetText(text);
    _placeholder->SetHorizontalAlignment(_horizontalAlignment);
    _placeholder->SetVerticalAlignment(_verticalAlignment);
}

// This and the setters below pass the change on, because the placeholder only received the values
// of the moment in SetPlaceholder.
void _QNGUIEditBox::SetFont(_QNFont* font, int size)
{
    _QNGUITextBox::SetFont(font, size);
    if (_placeholder)
        _placeholder->SetFont(font, size);
}

void _QNGUIEditBox::SetFont(const char* name, int size)
{
    _QNGUITextBox::SetFont(name, size);
    if (_placeholder)
        _placeholder->SetFont(name, size);
}

void _QNGUIEditBox::SetHorizontalAlignment(int value)
{
    _QNGUITextBox::SetHorizontalAlignment(value);
    if (_placeholder)
        _placeholder->SetHorizontalAlignment(value);
}

void _QNGUIEditBox::SetVerticalAlignment(int value)
{
    _QNGUITextBox::SetVerticalAlignment(value);
    if (_placeholder)
        _placeholder->SetVerticalAlignment(value);
}

void _QNGUIEditBox::StartBlinking()
{
    _cursorBlinking = true;
    _blinkPhase = 1.0f;
    _cursorBar->_visible = true;
}

// With five glyphs, a value of 2 puts the bar after the third. It is placed from the present
// layout at once, and again whenever the vertices are updated.
void _QNGUIEditBox::SetCursorPosition(int glyphsAfterCursor)
{
    _cursorFromEnd = glyphsAfterCursor;
    StartBlinking();
    PlaceCursor();
}

void _QNGUIEditBox::Focus()
{
    _focused = true;
    if (g_QNGUI)
        g_QNGUI->SetFocus(this);
    StartBlinking();
}

void _QNGUIEditBox::Unfocus()
{
    _focused = false;
    if (g_QNGUI)
        g_QNGUI->ReleaseFocus(this);
    _cursorBlinking = false;
    _cursorBar->_visible = false;
    // A character still readable is masked now and does not wait for the timer.
    if (_revealTime > 0.0f)
    {
        _revealTime = 0.0f;
        if (_secure && _hasEditText)
            ShowMasked();
    }
}

void _QNGUIEditBox::SetEnabled(bool on)
{
    _QNGUITextBox::SetEnabled(on);
    // Enabling does not bring the cursor back; it takes a focus, a touch or a new cursor position
    // to start it.
    if (on)
        return;
    _cursorBlinking = false;
    _cursorBar->_visible = false;
    if (_secure)
    {
        _revealTime = 0.0f;
        if (_hasEditText)
            ShowMasked();
    }
}

void _QNGUIEditBox::InsertText(const char* text)
{
    // The font is needed to split the text into glyphs, the unit in which the cursor is counted.
    if (!_font)
        return;
    if (!_hasEditText)
    {
        SetText(text);
        return;
    }
    _QNGlyphList glyphs = _font->GetGlyphs(_editText.c_str());
    if (static_cast<int>(glyphs.size()) >= _maxLength)
        return;
    // Five glyphs with two after the cursor give 3, so X put into \"hello\" makes \"helXlo\". The
    // clamp keeps the index inside the list when _glyphCount, which belongs to the shown text,
    // differs from it. _cursorFromEnd is left alone, so the cursor ends up behind the inserted
    // text.
    int k = std::max(0, std::min(_glyphCount - _cursorFromEnd, static_cast<int>(glyphs.size())));
    std::string joined;
    AppendGlyphIds(glyphs, 0, k, joined);
    joined += text ? text : "";
    AppendGlyphIds(glyphs, k, static_cast<int>(glyphs.size()) - k, joined);
    SetText(joined.c_str());
}

void _QNGUIEditBox::Update(float seconds)
{
    if (_cursorBlinking)
    {
        _blinkPhase -= seconds;
        if (_blinkPhase < 0.0f)
            _blinkPhase += 1.0f;
        // The phase falls from 1 to 0 each second: the bar fades in down to 0.9, stays full down
        // to 0.2, then fades out. Both 0.95 and 0.1 give half opacity, 127.5.
        float alpha = _blinkPhase <= 0.2f ? _blinkPhase / 0.2f * 255.0f
                      : _blinkPhase <= 0.9f ? 255.0f
                                            : (1.0f - _blinkPhase) / 0.1f * 255.0f;
        _cursorBar->SetAlpha(alpha);
    }
    if (_secure && _revealTime != 0.0f)
    {
        _revealTime -= seconds;
        if (_revealTime < 0.0f)
        {
            _revealTime = 0.0f;
            // The time is up: masking again with a reveal time of zero turns the last character
            // into a bullet.
            if (_hasEditText)
                ShowMasked();
        }
    }
    _QNGUITextBox::Update(seconds);
    if (_textChanged)
    {
        // Cleared before the call, so a SetText made inside the callback is reported at the next
        // update.
        _textChanged = false;
        if (_changeCallback)
            _changeCallback->Invoke(this);
    }
}

void _QNGUIEditBox::RebuildText()
{
    _QNGUITextBox::RebuildText();
    // Without quads the cursor is placed here, which also lets the placeholder appear; otherwise
    // UpdateVertices places it from the new cells.
    if (_quads.empty())
        PlaceCursor();
}

void _QNGUIEditBox::UpdateVertices()
{
    _QNGUITextBox::UpdateVertices();
    PlaceCursor();
}

void _QNGUIEditBox::PlaceCursor()
{
    _cursorBar->SetSize(_cursorBar->GetWidth(), static_cast<float>(_currentFontSize));
    // The index of the glyph the cursor stands before; equal to _glyphCount, it stands at the end.
    const int k = _glyphCount - _cursorFromEnd;
    float x = 0.0f, y = 0.0f;
    if (k <= 0 || _quads.empty())
    {
        if (_cursorFromEnd == 0 && _placeholder && !_hasEditText)
        {
            _placeholder->_visible = true;
            // A zero step brings the placeholder up to date in this pass without moving its time
            // on.
            _placeholder->Update(0.0f);
        }
    }
    else
    {
        if (k < _glyphCount)
        {
            // A glyph may have no quad, so the search goes back to the last quad not after k. With
            // quads for glyphs 0, 1 and 3, a k of 2 finds glyph 1 and uses its right edge, while a
            // k of 3 finds its own quad and uses the left edge.
            int i = std::min(k, static_cast<int>(_quads.size()) - 1);
            while (i > 0 && _quads[i].glyphIndex > k)
                --i;
            const _QNGlyphQuad& q = _quads[i];
            x = q.glyphIndex < k ? q.cellRight : q.cellLeft;
            y = q.cellTop;
        }
        else
        {
            x = _quads.back().cellRight;
            y = _quads.back().cellTop;
        }
        x -= 1.0f;
        // On a single line the bar ignores the height of the glyph cell; its y comes from the
        // alignment below.
        if (!_multiline)
            y = 0.0f;
        if (_placeholder)
            _placeholder->_visible = false;
    }
    // Centres the bar: a box 31 high and a bar of 20 give 5.5.
    if (_verticalAlignment == 1 && !_multiline)
        y = std::trunc(_size[1] - _cursorBar->GetHeight()) * 0.5f;
    _cursorBar->SetPosition(x, y);
}

void _QNGUIEditBox::MoveCursorTo(float px, float py)
{
    // The end of the text is the answer when no quad lies on the touched row.
    int k = _glyphCount;
    float best = 9999.0f;
    int bestIndex = -1;
    for (std::size_t i = 0; i < _quads.size(); ++i)
    {
        const _QNGlyphQuad& q = _quads[i];
        // Only quads whose row contains the touch compete, so a nearer glyph on another line
        // cannot win.
        if (py < q.cellTop || py > q.cellBottom)
            continue;
        float cx = std::trunc((q.cellLeft + q.cellRight) * 0.5f), cy = std::trunc((q.cellTop + q.cellBottom) * 0.5f);
        float d = std::hypot(px - cx, py - cy);
        if (d < best)
        {
            best = d;
            bestIndex = static_cast<int>(i);
        }
    }
    if (bestIndex >= 0)
    {
        const _QNGlyphQuad& q = _quads[bestIndex];
        float cx = std::trunc((q.cellLeft + q.cellRight) * 0.5f);
        if (px <= cx)
            k = q.glyphIndex;
        else
            k = bestIndex + 1 < static_cast<int>(_quads.size()) ? _quads[bestIndex + 1].glyphIndex : _glyphCount;
    }
    _cursorFromEnd = _glyphCount - k;
    _cursorBar->_visible = true;
    PlaceCursor();
}

bool _QNGUIEditBox::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    // The bar appears four times its size and shrinks to normal in 0.15 seconds, which draws the
    // eye to the new place.
    _cursorBar->SetScale(4.0f);
    if (_QNGUIScaleAnimation* animation = _cursorBar->ScaleTo(nullptr, 1.0f, 0.15f))
        animation->_easing = kEasingOut;
    // Without a touch the cursor keeps its place, and the box still takes the focus.
    if (touch)
    {
        // The touch in the box's local space (an unrotated, unscaled box).
        MoveCursorTo(touch->x - _quad[0].x, touch->y - _quad[0].y);
    }
    _focused = true;
    if (g_QNGUI)
        g_QNGUI->SetFocus(this);
    StartBlinking();
    return _QNGUITextBox::OnTouchUpInside(touch);
}
