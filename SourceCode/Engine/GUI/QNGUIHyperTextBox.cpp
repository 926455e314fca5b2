/*
 * Shows text with tappable links by cutting the markup out and drawing each link's shown part in
 * an overlay text box laid over the main one. SetText parses the markup into _links, hides the
 * shown parts in the box itself and gives each overlay the same plain text with the rest hidden. A
 * touch goes through FindLinkAt to an index in _links; touch down stores the overlay in
 * _pressedLink, and touch up follows that link's target. Link positions count glyphs of the font,
 * not bytes.
 */
#include "QNGUIHyperTextBox.h"

#include "QNCallback.h"
#include "QNGUILinkTextBox.h"

#include <cmath>

_QNGUIHyperTextBox::_QNGUIHyperTextBox()
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
}

_QNGUIHyperTextBox::~_QNGUIHyperTextBox()
{
    delete _linkCallback;
}

void _QNGUIHyperTextBox::SetLinkCallback(_QNCallback* callback)
{
    ReplaceOwned(_linkCallback, callback);
}

// Walks the text glyph by glyph, so the result depends on how the font splits it. In "Hi {ab}me#!"
// the braces are glyphs 3 and 6 and the "#" is glyph 9: the target starts at 4 with length 2, the
// shown part starts at 7 with length 2, and the plain text is "Hi me!".
std::vector<_QNHyperLink> _QNGUIHyperTextBox::ParseLinks(const char* text, const _QNFont* font, std::string& plain)
{
    std::vector<_QNHyperLink> links;
    plain.clear();
    if (!text || !font)
        return links;
    _QNGlyphList glyphs = font->GetGlyphs(text);
    const int count = static_cast<int>(glyphs.size());
    int open = -1, close = -1;
    std::vector<std::pair<int, int>> cut;  // glyph ranges [open, close] and the closing "#"
    for (int i = 0; i < count; ++i)
    {
        const std::string& id = glyphs[i]->id;
        if (id == "{")
            open = i;
        else if (id == "}" && open >= 0)
            close = i;
        else if (id == "#" && close >= 2)
        {
            _QNHyperLink link;
            link.targetStart = open + 1;
            link.targetLength = close - open - 1;
            AppendGlyphIds(glyphs, open + 1, close - open - 1, link.target);
            link.shownStart = close + 1;  // in marked-up glyphs for now
            link.shownLength = i - close - 1;
            links.push_back(link);
            cut.emplace_back(open, close);
            cut.emplace_back(i, i);
            open = close = -1;
        }
    }
    if (links.empty())
    {
        AppendGlyphIds(glyphs, 0, count, plain);
        return links;
    }
    // The plain text keeps every glyph outside the cut ranges; shown parts move to plain indices.
    std::vector<int> plainIndex(count + 1, 0);
    int kept = 0;
    std::size_t c = 0;
    for (int i = 0; i < count; ++i)
    {
        plainIndex[i] = kept;
        while (c < cut.size() && cut[c].second < i)
            ++c;
        bool removed = c < cut.size() && cut[c].first <= i && i <= cut[c].second;
        if (!removed)
        {
            plain += glyphs[i]->id;
            ++kept;
        }
    }
    plainIndex[count] = kept;
    // In the example above shownStart goes from 7 to 3, since the four glyphs "{ab}" were cut
    // before it; the length stays, as the cut ranges lie outside the shown part.
    for (_QNHyperLink& link : links)
        link.shownStart = plainIndex[link.shownStart];
    return links;
}

QNOwnedText _QNGUIHyperTextBox::GetPlainText(const char* text, const _QNFont* font)
{
    if (!text || !font)
        return nullptr;
    std::string plain;
    ParseLinks(text, font, plain);
    return plain.empty() ? nullptr : CopyText(plain.c_str(), plain.size());
}

void _QNGUIHyperTextBox::SetText(const char* text)
{
    // _pressedLink and the overlay pointers in _links refer to subviews, so both are cleared
    // before RemoveAllSubviews takes those away.
    _pressedLink = nullptr;
    _links.clear();
    if (text && *text)
    {
        _rawText = text;
        _hasRaw = true;
    }
    RemoveAllSubviews(true);
    ClearHiddenRanges();
    if (!text)
    {
        _QNGUITextBox::SetText(nullptr);
        return;
    }
    std::string plain;
    _links = ParseLinks(text, _font, plain);
    // Also reached without a font, when ParseLinks finds nothing; the text is then shown as
    // written.
    if (_links.empty())
    {
        _QNGUITextBox::SetText(text);
        return;
    }
    for (_QNHyperLink& link : _links)
    {
        // A link such as "{ab}#" shows no glyph and gets no overlay, so OnTouchDown cannot press
        // it.
        if (link.shownLength <= 0)
            continue;
        const float start = static_cast<float>(link.shownStart), end = static_cast<float>(link.shownStart + link.shownLength);
        // For "Hi me!" with the link on "me" the box hides 3 to 5 and the overlay hides 0 to 3 and
        // 5 to 6, so together they show each glyph once.
        AddHiddenRange(start, end);
        auto* overlay = new _QNGUITextBox();
        if (_linksInFont2)
            overlay->SetFont("2", _fontSize);
        else
            overlay->SetFont(_font, _fontSize);
        overlay->SetLineBreakMode(_lineBreakMode);
        overlay->SetMultiline(_multiline);
        overlay->SetHorizontalAlignment(_horizontalAlignment);
        overlay->SetVerticalAlignment(_verticalAlignment);
        overlay->SetOutline(_outlineFont != nullptr);
        overlay->SetOutlineColor(_outlineColor.r, _outlineColor.g, _outlineColor.b, _outlineColor.a);
        overlay->_underline = _underline;
        overlay->_lineSpacing = _lineSpacing;
        overlay->_letterSpacing = _letterSpacing;
        // Fitted as the box is, so the link's glyphs land where the box leaves them out.
        overlay->_minFontSize = _minFontSize;
        overlay->SetInheritColor(false);
        overlay->SetColor(_linkColor.r, _linkColor.g, _linkColor.b, _linkColor.a);
        AddSubview(overlay, -1);
        overlay->FillParent();
        overlay->AddHiddenRange(0, start);
        overlay->AddHiddenRange(end, static_cast<float>(plain.size()));
        overlay->SetText(plain.c_str());
        link.overlay = overlay;
    }
    _QNGUITextBox::SetText(plain.c_str());
}

int _QNGUIHyperTextBox::FindLinkAt(float x, float y) const
{
    if (!_hasRaw || !_hasText || !_font)
        return -1;
    std::vector<_QNGlyphQuad> quads;
    _QNTextLayout layout = LayoutSettings();
    layout.outlineFont = nullptr;
    BreakTextIntoLines(quads, layout, _text.c_str());
    for (std::size_t i = 0; i < quads.size(); ++i)
    {
        const _QNGlyphQuad& q = quads[i];
        if (x < q.cellLeft || x > q.cellRight || y < q.cellTop || y > q.cellBottom)
            continue;
        // The right half of a cell counts as the next glyph, like placing a text caret: in a cell
        // 10 wide, an x offset of 5 still means this glyph and 6 the next.
        std::size_t k = i;
        if (x - q.cellLeft > std::trunc((q.cellRight - q.cellLeft) * 0.5f))
            ++k;
        if (k >= quads.size())
            return -1;
        int index = quads[k].glyphIndex;
        if (index >= layout.glyphCount)
            return -1;
        // The glyph after a link (where the right half of its last glyph leads) is no part of it.
        for (std::size_t l = 0; l < _links.size(); ++l)
            if (_links[l].shownStart <= index && index < _links[l].shownStart + _links[l].shownLength)
                return static_cast<int>(l);
        return -1;
    }
    return -1;
}

void _QNGUIHyperTextBox::Release()
{
    if (!_pressedLink)
        return;
    _pressedLink->SetColor(_linkColor.r, _linkColor.g, _linkColor.b, _linkColor.a);
    _pressedLink = nullptr;
}

bool _QNGUIHyperTextBox::OnTouchDown(_QNInputManager::Touch* touch)
{
    _QNGUITextBox::OnTouchDown(touch);
    if (!touch)
        return false;
    int index = FindLinkAt(std::trunc(touch->startX) - _quad[0].x, std::trunc(touch->startY) - _quad[0].y);
    if (index < 0 || !_links[index].overlay)
        return false;
    _pressedLink = _links[index].overlay;
    _pressedLink->SetColor(_pressedLinkColor.r, _pressedLinkColor.g, _pressedLinkColor.b, _pressedLinkColor.a);
    // The link's index travels in the overlay's tag, for the comparison while moving and the
    // lookup on touch up.
    _pressedLink->_tag = index;
    return true;
}

bool _QNGUIHyperTextBox::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    // Sliding off the pressed link cancels it, and sliding back does not press it again, since
    // _pressedLink is set in OnTouchDown alone.
    if (_pressedLink && touch &&
        FindLinkAt(std::trunc(touch->x) - _quad[0].x, std::trunc(touch->y) - _quad[0].y) != _pressedLink->_tag)
        Release();
    return _QNGUITextBox::OnTouchMovedInside(touch);
}

bool _QNGUIHyperTextBox::OnTouchMovedOutside(_QNInputManager::Touch* touch)
{
    Release();
    return _QNGUITextBox::OnTouchMovedOutside(touch);
}

bool _QNGUIHyperTextBox::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    _QNGUITextBox::OnTouchUpInside(touch);
    if (!_pressedLink)
        return false;
    int index = _pressedLink->_tag;
    if (_hasRaw && index >= 0 && index < static_cast<int>(_links.size()))
    {
        // Copied, so the string outlives a SetText made while the target is being followed.
        const std::string target = _links[index].target;
        if (!target.empty() && target[0] == '#')
        {
            if (_linkCallback)
                _linkCallback->Invoke(this);
        }
        else
        {
            _QNGUILinkTextBox::OpenTarget(target.c_str());
        }
    }
    // Does nothing if the callback has set a new text, because SetText has already cleared
    // _pressedLink.
    Release();
    return true;
}
