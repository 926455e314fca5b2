/*
 * Turns UTF-8 text into placed glyph rectangles, those into triangle vertices, and draws them with
 * OpenGL ES 2. Setters raise flags; the next Update runs RebuildText, which frees the old arrays,
 * lets LayoutText search for a font size through repeated LayoutOnce calls, and then fills
 * positions and colours. BreakTextIntoLines does the placing, both for a box and for the static
 * MeasureText and TruncateText. The vertex arrays follow the order and length of _quads, so they
 * have to be rebuilt after it changes and before the next draw. LoadShader must run before
 * DrawSelf, which draws no glyphs while the plain program is missing.
 */
#include "QNGUITextBox.h"

#include "DeviceClass.h"
#include "QNRenderer.h"
#include "QNShaderRegistry.h"
#include "QNTexture2D.h"
#include "QNTextureManager.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr std::uint32_t kLineFeed = 10;
constexpr std::uint32_t kCarriageReturn = 13;
constexpr std::uint32_t kSpace = 32;
constexpr std::uint32_t kTab = 9;
// A glyph with this code point moves the pen like a tab but gets no quad.
constexpr std::uint32_t kNoQuad = 20;
// Compared exactly, so callers must pass 9999 itself to leave a dimension open.
constexpr float kUnbounded = 9999.0f;

// Six vertices (two triangles) of a rectangle in local space, transformed: c0 c1 c2 c1 c2 c3 with
// corners top-left, bottom-left, top-right, bottom-right.
void PutQuad(_QNVertex* v, const _QNMatrix3& m, float x, float y, float w, float h, const float* uv)
{
    const float xs[4] = {x, x, x + w, x + w};
    const float ys[4] = {y, y + h, y, y + h};
    static const int order[6] = {0, 1, 2, 1, 2, 3};
    for (int k = 0; k < 6; ++k)
    {
        // uv holds four u, v pairs in the same corner order as xs and ys. UpdateVertexColors uses
        // the same vertex order for its corner tints, so the two tables must stay equal.
        int c = order[k];
        TransformPoint(m, xs[c], ys[c], v[k].x, v[k].y);
        v[k].u = uv[c * 2];
        v[k].v = uv[c * 2 + 1];
        v[k].mu = v[k].mv = 0.0f;
    }
}

bool IsScale1x()
{
    return !(DeviceClassFlags & (kDeviceClassScale2x | kDeviceClassScale3x));
}

}  // namespace

// Returned by reference so that a caller can reset it. LayoutOnce adds to it once per attempt, so
// one rebuild that shrinks the text counts several times; MeasureText does not count.
std::uint64_t& _QNGUITextBox::LayoutCount()
{
    static std::uint64_t count = 0;
    return count;
}

_QNGUITextBox::_QNGUITextBox() = default;

_QNGUITextBox::~_QNGUITextBox()
{
    FreeArrays();
}

// Leaves null pointers and a zero count, so it may be called again at once, and UpdateVertices and
// DrawSelf take the null arrays as nothing to do.
void _QNGUITextBox::FreeArrays()
{
    delete[] _glyphVertices;
    delete[] _outlineVertices;
    delete[] _underlineVertices;
    _glyphVertices = _outlineVertices = nullptr;
    _underlineVertices = nullptr;
    _underlineCount = 0;
}

// ---- setters ----

void _QNGUITextBox::SetText(const char* text)
{
    // Null and empty text end in the same state, where GetText returns null. Hidden ranges index
    // glyphs of the text and go with it here; a change to another non-empty text keeps them.
    if (!text || !*text)
    {
        _text.clear();
        _hasText = false;
        _layoutDirty = _fontSizeReset = true;
        _hiddenRanges.clear();
        return;
    }
    // Setting the same text again, for example every frame, costs no new layout.
    if (_hasText && _text == text)
        return;
    _text = text;
    _hasText = true;
    _layoutDirty = _fontSizeReset = true;
}

void _QNGUITextBox::SetFont(_QNFont* font, int size)
{
    if (font == _font && size == _fontSize)
        return;
    _font = font;
    // The current size is set here as well because RebuildText brings it back to the nominal size
    // only when fitting is enabled.
    _fontSize = _currentFontSize = size;
    _layoutDirty = _fontSizeReset = true;
}

void _QNGUITextBox::SetFont(const char* name, int size)
{
    SetFont(FindFont(name), size);
}

void _QNGUITextBox::SetOutline(bool on)
{
    // The outline is on exactly when its font is set. If the lookup gives null, the state still
    // counts as off and a later call with true looks the font up again.
    if ((_outlineFont != nullptr) == on)
        return;
    _outlineFont = on ? FindFont("3") : nullptr;
    _layoutDirty = true;
}

void _QNGUITextBox::SetOutlineColor(float r, float g, float b, float a)
{
    // Glyph positions do not depend on the colour, so the layout stays valid.
    _outlineColor = {r, g, b, a};
    _colorDirty = true;
}

void _QNGUITextBox::SetLineBreakMode(int mode)
{
    _lineBreakMode = mode;
    _layoutDirty = true;
}

void _QNGUITextBox::SetMultiline(bool on)
{
    _multiline = on;
    _layoutDirty = true;
}

void _QNGUITextBox::SetHorizontalAlignment(int value)
{
    _horizontalAlignment = value;
    _layoutDirty = true;
}

void _QNGUITextBox::SetVerticalAlignment(int value)
{
    _verticalAlignment = value;
    _layoutDirty = true;
}

void _QNGUITextBox::SetSize(float width, float height)
{
    _QNGUIComponent::SetSize(width, height);
    // A new box may have room for larger text, so the search for a size starts over from the
    // nominal one.
    _layoutDirty = _fontSizeReset = true;
}

void _QNGUITextBox::SetBrightness(float value)
{
    // LoadShader picks its program by whether contrast, brightness or saturation is non-zero, so a
    // new value can call for another program. The same holds for the two setters below.
    _shaderPending = true;
    _QNGUIComponent::SetBrightness(value);
}

void _QNGUITextBox::SetContrast(float value)
{
    _shaderPending = true;
    _QNGUIComponent::SetContrast(value);
}

void _QNGUITextBox::SetSaturation(float value)
{
    _shaderPending = true;
    _QNGUIComponent::SetSaturation(value);
}

// ---- layout ----

void _QNGUITextBox::BreakTextIntoLines(std::vector<_QNGlyphQuad>& quads, _QNTextLayout& layout, const char* text)
{
    layout.glyphCount = 0;
    layout.outlineCount = 0;
    layout.overflow = false;
    layout.brokeWord = false;
    const _QNFont* font = layout.font;
    if (!font)
        return;
    const float N = static_cast<float>(font->GetNominalSize());
    // s scales font units to the wanted size, h is the height of a line and L the step to the
    // next. With a nominal size of 32, size 16 and line spacing 4, s is 0.5, h is 16 and L is 18.
    const float s = layout.size / N;
    const float h = s * N;
    const float L = (N + layout.lineSpacing) * s;
    thread_local _QNGlyphList glyphs;
    font->GetGlyphs(text, glyphs);
    const int count = static_cast<int>(glyphs.size());
    layout.glyphCount = count;
    // First and one-past-last quad of each finished line, needed for horizontal alignment.
    thread_local std::vector<std::pair<std::size_t, std::size_t>> lines;
    lines.clear();
    const std::size_t firstQuad = quads.size();
    std::size_t lineStart = firstQuad;
    float x = 0.0f, y = 0.0f;
    const int mode = layout.lineBreakMode;
    for (int gi = 0; gi < count; ++gi)
    {
        const _QNGlyph* g = glyphs[gi];
        const std::uint32_t cp = g->codePoint;
        const float A = s * g->advance;
        const float end = x + A;
        // Tested before the first glyph too, so a box lower than one line overflows with no quads.
        if (y + h > layout.height)
        {
            layout.overflow = true;
            break;
        }
        bool newLine = false;
        if (!layout.multiline)
        {
            // Single-line text stops before the first glyph whose advance passes the right edge.
            // Line feeds do not break it.
            if (end > layout.width)
            {
                layout.overflow = true;
                break;
            }
        }
        else if (mode == kLineBreakGlyphAlways && end > layout.width)
        {
            newLine = true;
        }
        else if (cp == kLineFeed)
        {
            newLine = true;
        }
        else
        {
            if ((mode == kLineBreakWord || mode == kLineBreakWordOrStop) && cp == kSpace)
            {
                // Looks ahead from the space over the whole next word. With width 100, the pen at
                // 70, a space of 5 and a word of 30, the sum is 105, so the line breaks here and
                // the word starts the next one.
                float w = A;
                for (int k = gi + 1; k < count; ++k)
                {
                    std::uint32_t c = glyphs[k]->codePoint;
                    if (c == kLineFeed || c == kCarriageReturn || c == kSpace)
                        break;
                    w += s * glyphs[k]->advance;
                }
                if (x + w > layout.width)
                    newLine = true;
            }
            if (!newLine && end > layout.width)
            {
                if (mode == kLineBreakWordOrStop)
                {
                    // Stopping reports an overflow, which makes LayoutText try a smaller size
                    // instead of splitting the word.
                    layout.overflow = true;
                    break;
                }
                // Word wrap gets here only inside a word wider than the line.
                if (mode == kLineBreakWord && cp != kSpace)
                    layout.brokeWord = true;
                newLine = true;
            }
        }
        if (newLine)
        {
            // Blank lines are not recorded, because alignment reads the last quad of each line;
            // they still move y down.
            if (quads.size() > lineStart)
                lines.emplace_back(lineStart, quads.size());
            lineStart = quads.size();
            y += L;
            // A line feed at the very end is tested as well. With height 30, h 16 and L 18, the
            // second line would end at 34, so the text overflows even if nothing follows.
            if (y + h > layout.height)
            {
                layout.overflow = true;
                break;
            }
            x = 0.0f;
            // The break uses up a line feed or space. Another glyph goes on to be placed at the
            // start of the new line without a second width test, so one wider than the box still
            // gets its place and the loop moves on.
            if (cp == kLineFeed || cp == kSpace)
                continue;
        }
        // Place.
        if (g->size[0] <= 0.0f)
            continue;
        if (cp != kTab && cp != kNoQuad)
        {
            _QNGlyphQuad q;
            q.glyph = g;
            // Index in the text's glyph list, not in quads, since some glyphs get no quad. Hidden
            // ranges are matched against it.
            q.glyphIndex = gi;
            // The cell spans the advance and the line height and serves measuring, alignment and
            // underline; x, y, w and h below are the rectangle of the glyph's picture, which may
            // reach outside the cell.
            q.cellLeft = x;
            q.cellTop = y;
            q.cellRight = x + A;
            q.cellBottom = y + h;
            q.x = x + s * g->drawOffset[0];
            q.y = y + s * g->drawOffset[1];
            q.w = s * g->size[0];
            q.h = s * g->size[1];
            if (layout.outlineFont && !g->emoji)
            {
                // The outline glyph shares the pen position and the text font's scale, so both
                // pictures line up. outlineCount must equal the number of quads with an outline,
                // because it sizes the outline vertex array.
                if (const _QNGlyph* o = layout.outlineFont->FindGlyph(cp); o && o->hasId)
                {
                    q.outline = o;
                    q.outlineX = x + s * o->drawOffset[0];
                    q.outlineY = y + s * o->drawOffset[1];
                    q.outlineW = s * o->size[0];
                    q.outlineH = s * o->size[1];
                    ++layout.outlineCount;
                }
            }
            quads.push_back(q);
            // Taken before alignment moves anything, and without the letter spacing after the last
            // glyph.
            layout.measured[0] = std::max(layout.measured[0], x + A);
            layout.measured[1] = std::max(layout.measured[1], y + h);
        }
        x += s * (g->advance + layout.letterSpacing);
    }
    if (quads.size() == firstQuad)
        return;
    if (layout.horizontalAlignment != 0)
    {
        // The loop records a line when it breaks, so the last line is still open here.
        if (quads.size() > lineStart)
            lines.emplace_back(lineStart, quads.size());
        for (const auto& [first, last] : lines)
        {
            // Alignment 1 centres and other non-zero values align right. With width 100 and a line
            // ending at 63, the space left is 37; centring halves it to 18.5, and truncation moves
            // the line by 18, keeping shifts whole.
            float dx = layout.width - quads[last - 1].cellRight;
            if (layout.horizontalAlignment == 1)
                dx *= 0.5f;
            dx = std::trunc(dx);
            if (dx == 0.0f)
                continue;
            for (std::size_t k = first; k < last; ++k)
            {
                quads[k].cellLeft += dx;
                quads[k].cellRight += dx;
                quads[k].x += dx;
                quads[k].outlineX += dx;
            }
        }
    }
    if (layout.verticalAlignment == 1 || layout.verticalAlignment == 2)
    {
        // Height from the top of the first quad to the bottom of the last. Value 1 centres and 2
        // aligns to the bottom: with height 50 and 34 used, the shift is 8 or 16.
        float used = quads.back().cellBottom - quads[firstQuad].cellTop;
        float dy = layout.verticalAlignment == 2 ? layout.height - used : layout.height * 0.5f - used * 0.5f;
        dy = std::trunc(dy);
        if (dy != 0.0f)
            for (std::size_t k = firstQuad; k < quads.size(); ++k)
            {
                quads[k].cellTop += dy;
                quads[k].cellBottom += dy;
                quads[k].y += dy;
                quads[k].outlineY += dy;
            }
    }
}

_QNTextLayout _QNGUITextBox::LayoutSettings() const
{
    _QNTextLayout layout;
    layout.font = _font;
    layout.outlineFont = _outlineFont;
    // The current size, not the nominal one, so LayoutText can try sizes by changing one member.
    layout.size = _currentFontSize;
    layout.width = _size[0];
    layout.height = _size[1];
    layout.lineSpacing = _lineSpacing;
    layout.letterSpacing = _letterSpacing;
    layout.lineBreakMode = _lineBreakMode;
    layout.multiline = _multiline;
    layout.horizontalAlignment = _horizontalAlignment;
    layout.verticalAlignment = _verticalAlignment;
    return layout;
}

int _QNGUITextBox::FitMinimumSize() const
{
    // The cap at the nominal size keeps a larger owner's minimum from enlarging the text. The 60%
    // below is rounded up in integers: 20 gives 64 / 5 = 12, and 13 gives 43 / 5 = 8.
    if (_minFontSize > 1)
        return std::min(_minFontSize, _fontSize);
    return std::max(1, (_fontSize * 3 + 4) / 5);
}

// Replaces the result of the previous attempt, so _quads and _textSize belong to the latest call.
// The wrapped settings go into the local record and leave the box's own mode as it was.
bool _QNGUITextBox::LayoutOnce(bool wrapped)
{
    ++LayoutCount();
    _quads.clear();
    _glyphCount = 0;
    _outlineQuadCount = 0;
    _textSize[0] = _textSize[1] = 0.0f;
    _QNTextLayout layout = LayoutSettings();
    if (wrapped)
    {
        layout.multiline = true;
        layout.lineBreakMode = kLineBreakWordOrStop;
    }
    BreakTextIntoLines(_quads, layout, GetText());
    _glyphCount = layout.glyphCount;
    _outlineQuadCount = layout.outlineCount;
    _textSize[0] = layout.measured[0];
    _textSize[1] = layout.measured[1];
    return !layout.overflow && !layout.brokeWord;
}

void _QNGUITextBox::LayoutText()
{
    _textFits = LayoutOnce(false);
    // A _minFontSize of 0 turns fitting off even when one of the two flags is set.
    if (_textFits || !GetText() || _minFontSize == 0 || !(_autoShrink || _fitText))
        return;
    const int minimum = FitMinimumSize();
    // A little smaller first: most longer texts fit so, and the box keeps its look.
    const int slightly = std::max(minimum, (_fontSize * 4 + 4) / 5);
    while (_currentFontSize > slightly)
    {
        --_currentFontSize;
        if ((_textFits = LayoutOnce(false)))
            return;
    }
    // Else the larger of: the size at which the text fits as it is laid out, and the size at
    // which a single-line box of a set height holds it on more lines broken at spaces.
    int asLaidOut = 0;
    for (int size = _currentFontSize - 1; size >= minimum && asLaidOut == 0; --size)
    {
        _currentFontSize = size;
        if (LayoutOnce(false))
            asLaidOut = size;
    }
    int wrapped = 0;
    if (_fitText && !_multiline && _size[1] < kUnbounded)
        for (int size = _fontSize; size > std::max(asLaidOut, minimum - 1) && wrapped == 0; --size)
        {
            _currentFontSize = size;
            // The box must hold two lines of this size; testing that first saves a layout that
            // could not help.
            if (_size[1] >= 2.0f * static_cast<float>(size) && LayoutOnce(true))
                wrapped = size;
        }
    // What still does not fit is drawn at the minimum as far as it goes, and known not to.
    _currentFontSize = wrapped != 0 ? wrapped : asLaidOut != 0 ? asLaidOut : std::min(_currentFontSize, minimum);
    // Needed even when the size was found above, because _quads holds the last attempt. If 14
    // fitted and wrapping then failed down to 15, the quads are still those of size 15.
    _textFits = LayoutOnce(wrapped != 0);
}

void _QNGUITextBox::RebuildText()
{
    _layoutDirty = false;
    // Going back to the nominal size before fitting lets a shorter text grow again after a longer
    // one was shrunk.
    if (_fontSizeReset)
    {
        _fontSizeReset = false;
        if ((_autoShrink || _fitText) && _minFontSize != 0)
            _currentFontSize = _fontSize;
    }
    // Freed before the early returns below, so a text without quads leaves no old picture to draw.
    FreeArrays();
    LayoutText();
    if (_quads.empty())
        return;
    if (!_hiddenRanges.empty())
    {
        // Hiding comes after the layout, so the other glyphs keep their places and _textSize still
        // includes the hidden ones. A range is half-open: 2 to 5 hides glyphs 2, 3 and 4.
        // Returning at the first match counts a glyph once even where ranges overlap.
        auto hidden = [this](const _QNGlyphQuad& q) {
            for (const auto& [start, end] : _hiddenRanges)
                if (start <= q.glyphIndex && q.glyphIndex < end)
                {
                    --_glyphCount;
                    if (q.outline)
                        --_outlineQuadCount;
                    return true;
                }
            return false;
        };
        _quads.erase(std::remove_if(_quads.begin(), _quads.end(), hidden), _quads.end());
        if (_quads.empty())
            return;
    }
    _glyphVertices = new _QNVertex[_quads.size() * 6]();
    // Sized by the quads that have an outline, not by all quads, so this array is packed.
    if (_outlineFont && _outlineFont->GetTexture() && _outlineQuadCount > 0)
        _outlineVertices = new _QNVertex[static_cast<std::size_t>(_outlineQuadCount) * 6]();
    // Both flags are cleared because positions and colours are filled right here.
    _verticesDirty = false;
    _colorDirty = false;
    UpdateVertices();
    UpdateColor();
}

void _QNGUITextBox::Update(float seconds)
{
    // Laid out first, so the component's own update works with arrays that match the current text.
    if (_layoutDirty)
        RebuildText();
    _QNGUIComponent::Update(seconds);
}

std::pair<float, float> _QNGUITextBox::FitToWidth(float width)
{
    _currentFontSize = _fontSize;
    _autoShrink = false;
    // Written directly for a trial layout with open height; SetSize then stores the measured size
    // and marks the layout dirty, so the next Update builds the arrays for it.
    _size[0] = width;
    _size[1] = kUnbounded;
    LayoutText();
    // Rounded up, since a box even slightly smaller than the measured text would overflow in the
    // next layout.
    SetSize(std::ceil(_textSize[0]), std::ceil(_textSize[1]));
    return {_size[0], _size[1]};
}

std::pair<float, float> _QNGUITextBox::FitToBox(float width, float height)
{
    _currentFontSize = _fontSize;
    _autoShrink = true;
    _size[0] = width;
    _size[1] = height;
    LayoutText();
    SetSize(width == kUnbounded ? std::ceil(_textSize[0]) : width, height == kUnbounded ? std::ceil(_textSize[1]) : height);
    // The size reset would undo the shrink this fit has just chosen.
    _fontSizeReset = false;
    return {_size[0], _size[1]};
}

void _QNGUITextBox::MeasureText(_QNTextMetrics& metrics, const char* text, const _QNFont* font, int size,
                                int lineBreakMode, bool multiline, float width, float height, float lineSpacing,
                                float letterSpacing)
{
    // The metrics stay as they were for a null text or font.
    if (!text || !font)
        return;
    thread_local std::vector<_QNGlyphQuad> quads;
    quads.clear();
    // Alignment and outline keep their defaults, as neither changes the measured size.
    _QNTextLayout layout;
    layout.font = font;
    layout.size = size;
    layout.width = width;
    layout.height = height;
    layout.lineSpacing = lineSpacing;
    layout.letterSpacing = letterSpacing;
    layout.lineBreakMode = lineBreakMode;
    layout.multiline = multiline;
    BreakTextIntoLines(quads, layout, text);
    metrics.width = std::max(metrics.width, std::ceil(layout.measured[0]));
    metrics.height = std::max(metrics.height, std::ceil(layout.measured[1]));
    metrics.glyphCount = layout.glyphCount;
    metrics.quadCount = static_cast<std::int64_t>(quads.size());
    metrics.overflow = layout.overflow;
}

QNOwnedText _QNGUITextBox::TruncateText(const char* text, const _QNFont* font, int size, int lineBreakMode,
                                        bool multiline, const char* suffix, float width, float height,
                                        float lineSpacing, float letterSpacing)
{
    if (!text || !font)
        return nullptr;
    _QNTextMetrics metrics;
    MeasureText(metrics, text, font, size, lineBreakMode, multiline, width, height, lineSpacing, letterSpacing);
    if (!metrics.overflow)
        return *text ? CopyText(text, std::strlen(text)) : nullptr;
    // Makes room for the suffix: with 10 placed quads and a suffix of three code points, 7 code
    // points of the text are kept. If nothing is left, the result is the suffix alone.
    std::int64_t n = metrics.quadCount;
    if (suffix)
        n -= Utf8Length(suffix);
    std::string out;
    if (n > 0)
    {
        QNOwnedText head = Utf8Substring(text, 0, static_cast<int>(std::min<std::int64_t>(n, Utf8Length(text))));
        if (head)
            out = head.get();
    }
    if (suffix)
        out += suffix;
    return out.empty() ? nullptr : CopyText(out.c_str(), out.size());
}

// ---- drawing ----

void _QNGUITextBox::UpdateVertices()
{
    _QNGUIComponent::UpdateVertices();
    if (!_glyphVertices)
        return;
    _QNVertex* v = _glyphVertices;
    _QNVertex* o = _outlineVertices;
    for (const _QNGlyphQuad& q : _quads)
    {
        PutQuad(v, _matrix, q.x, q.y, q.w, q.h, q.glyph->texCoords);
        v += 6;
        // The outline pointer moves on only for quads that have one, matching the packed array
        // that DrawSelf draws by _outlineQuadCount.
        if (o && q.outline)
        {
            PutQuad(o, _matrix, q.outlineX, q.outlineY, q.outlineW, q.outlineH, q.outline->texCoords);
            o += 6;
        }
    }
    if (!_underline)
        return;
    // One segment per line: a quad lower than the segment's starts the next one.
    std::vector<std::pair<float, float>> spans;  // left, right
    std::vector<float> bottoms;
    for (const _QNGlyphQuad& q : _quads)
    {
        // Cells of one line share their bottom and the quads run from top to bottom, so a larger
        // value means a new line. The span covers gaps left by hidden glyphs inside a line, but
        // not those at its ends.
        if (bottoms.empty() || q.cellBottom > bottoms.back())
        {
            spans.emplace_back(q.cellLeft, q.cellRight);
            bottoms.push_back(q.cellBottom);
            continue;
        }
        spans.back().first = std::min(spans.back().first, q.cellLeft);
        spans.back().second = std::max(spans.back().second, q.cellRight);
    }
    // The underline grows with the text. At size 24 and thickness 1 the unit is 2, so it runs from
    // 2 above the cell's bottom to the bottom itself.
    float unit = std::max(1.0f, _currentFontSize / 12.0f);
    float offset = -unit, thickness = _underlineThickness * unit;
    if (IsScale1x())
    {
        // Whole values for devices without a scale flag: at size 18, the offset -1.5 becomes -2
        // and the thickness 1.5 becomes 1.
        offset = std::floor(offset);
        thickness = std::floor(thickness);
    }
    // The array is reused while the number of lines stays the same. Each line takes 12 floats, six
    // vertices of x and y.
    if (!_underlineVertices || _underlineCount != static_cast<int>(spans.size()))
    {
        delete[] _underlineVertices;
        _underlineVertices = new float[spans.size() * 12];
    }
    _underlineCount = static_cast<int>(spans.size());
    static const int order[6] = {0, 1, 2, 1, 2, 3};
    for (std::size_t i = 0; i < spans.size(); ++i)
    {
        float y = bottoms[i] + offset;
        const float xs[4] = {spans[i].first, spans[i].first, spans[i].second, spans[i].second};
        const float ys[4] = {y, y + thickness, y, y + thickness};
        for (int k = 0; k < 6; ++k)
            TransformPoint(_matrix, xs[order[k]], ys[order[k]], _underlineVertices[i * 12 + k * 2],
                           _underlineVertices[i * 12 + k * 2 + 1]);
    }
}

void _QNGUITextBox::UpdateVertexColors()
{
    _QNGUIComponent::UpdateVertexColors();
    // Colours are multiplied by alpha before they are stored, so red 255 at alpha 128 is stored as
    // about 0.5.
    const float a = _color.a / 255.0f;
    if (_glyphVertices)
    {
        _QNVertex* v = _glyphVertices;
        static const int order[6] = {0, 1, 2, 1, 2, 3};
        for (const _QNGlyphQuad& q : _quads)
        {
            for (int k = 0; k < 6; ++k, ++v)
            {
                if (q.glyph->emoji)
                {
                    // Its own colours, at the text's alpha.
                    v->r = v->g = v->b = v->a = a;
                    continue;
                }
                const float* tint = q.tints[order[k]];
                v->r = _color.r / 255.0f * a * tint[0] / 255.0f;
                v->g = _color.g / 255.0f * a * tint[1] / 255.0f;
                v->b = _color.b / 255.0f * a * tint[2] / 255.0f;
                v->a = a;
            }
        }
    }
    if (_outlineVertices)
    {
        // The outline fades with the text: 128 in both alphas gives about 0.25.
        float oa = _outlineColor.a / 255.0f * a;
        for (int i = 0; i < _outlineQuadCount * 6; ++i)
        {
            _QNVertex& v = _outlineVertices[i];
            v.r = _outlineColor.r / 255.0f * oa;
            v.g = _outlineColor.g / 255.0f * oa;
            v.b = _outlineColor.b / 255.0f * oa;
            v.a = oa;
        }
    }
}

void _QNGUITextBox::LoadShader()
{
    _QNGUIComponent::LoadShader();
    _textKey = (GetTotalContrast() != 0.0f || GetTotalBrightness() != 0.0f || GetTotalSaturation() != 0.0f)
                   ? kShaderSimple + kFeatureColorAdjust
                   : kShaderSimple;
    // The key may have changed, so both cached lookups are void. The plain program is looked up at
    // once because DrawSelf tests it before drawing; the coverage one waits until a page needs it.
    _textProgramKnown[0] = _textProgramKnown[1] = false;
    TextProgram(false);
    // Looked up always: an owner may turn the underline on after the first update.
    const ShaderLocation colorCodes[4] = {kLocProgram, kLocPosition, kLocColor, kLocMatrix};
    for (int i = 0; i < 4; ++i)
        _underlineProgram[i] = GetShaderLocation(kShaderColor, colorCodes[i]);
}

const std::int32_t* _QNGUITextBox::TextProgram(bool coverage)
{
    std::int32_t* program = _textProgram[coverage ? 1 : 0];
    // Before LoadShader the key is negative and the locations stay at -1. The adjust location is
    // set to -1 for the simple program, which makes DrawSelf skip that uniform.
    if (!_textProgramKnown[coverage ? 1 : 0] && _textKey >= 0)
    {
        const ShaderKey key = _textKey + (coverage ? kFeatureCoverage : 0);
        const ShaderLocation codes[7] = {kLocProgram, kLocPosition, kLocTexCoord, kLocColor, kLocTexture, kLocMatrix, kLocCBS};
        for (int i = 0; i < 7; ++i)
            program[i] = (i == 6 && _textKey == kShaderSimple) ? -1 : GetShaderLocation(key, codes[i]);
        _textProgramKnown[coverage ? 1 : 0] = true;
    }
    return program;
}

void _QNGUITextBox::DrawSelf()
{
    _QNGUIComponent::DrawSelf();
    if (_font && _glyphVertices && _font->GetTexture() && _textProgram[0][0] >= 0)
    {
        _QNGLStateCache& gl = _QNRenderer::GLState();
        const GLsizei stride = sizeof(_QNVertex);
        // Pages of one channel (the glyph pages) take the coverage program, colour pages (emoji) the
        // plain one; each switch points that program's arrays at the vertices again.
        const std::int32_t* current = nullptr;
        const _QNVertex* pointed = nullptr;
        // Prepares program, vertex arrays and texture for one draw call, and skips what is already
        // set. It returns false if the program is missing, and then nothing may be drawn.
        auto use = [&](const _QNTexture2D* page, const _QNVertex* vertices) {
            // Its format is known once it is decoded, which asking for its name does.
            const bool coverage = page != nullptr && page->GetName() != 0 && page->GetFormat() == kPixelFormatA8;
            const std::int32_t* program = TextProgram(coverage);
            if (program[0] < 0)
                return false;
            if (program != current)
            {
                current = program;
                // Attribute locations can differ between programs, so the arrays have to be
                // pointed at again.
                pointed = nullptr;
                gl.UseProgram(static_cast<GLuint>(program[0]));
                gl.UniformMatrix4(program[5], _QNRenderer::ProjectionMatrix);
                if (program[6] >= 0)
                    gl.Uniform3f(program[6], GetTotalContrast(), GetTotalBrightness(), GetTotalSaturation());
                gl.Uniform1i(program[4], 0);
            }
            if (vertices != pointed)
            {
                pointed = vertices;
                // The arrays lie in client memory and must stay alive until the draw call. The
                // offsets count floats, as base is a float pointer.
                const float* base = &vertices[0].x;
                glVertexAttribPointer(program[1], 2, GL_FLOAT, GL_FALSE, stride, base + kVertexPosition);
                glVertexAttribPointer(program[2], 2, GL_FLOAT, GL_FALSE, stride, base + kVertexTexCoord);
                glVertexAttribPointer(program[3], 4, GL_FLOAT, GL_FALSE, stride, base + kVertexColor);
                gl.UseArrays(_QNGLStateCache::ArrayBit(program[1]) | _QNGLStateCache::ArrayBit(program[2]) |
                             _QNGLStateCache::ArrayBit(program[3]));
            }
            g_QNTextureManager->BindTexture(page);
            return true;
        };
        gl.ActiveTexture(0);
        // The outline is drawn first so that the glyphs lie over it. use comes last in the
        // condition because it changes GL state.
        if (_outlineVertices && _outlineFont && _outlineFont->GetTexture() &&
            use(_outlineFont->GetTexture(), _outlineVertices))
        {
            glDrawArrays(GL_TRIANGLES, 0, 6 * _outlineQuadCount);
            ++DrawCalls();
        }
        // In text order, one call per run of glyphs on one page: merged emoji are on their own.
        auto pageOf = [this](const _QNGlyphQuad& q) {
            // A glyph with an owner is on that font's page, not on the page of the box's font.
            return q.glyph->owner ? q.glyph->owner->GetTexture() : _font->GetTexture();
        };
        // Pages A, A, B, A give three calls, starting at vertices 0, 12 and 18. Starting the next
        // run at end also moves past a run whose program is missing.
        for (std::size_t first = 0, end = 0; first < _quads.size(); first = end)
        {
            const _QNTexture2D* page = pageOf(_quads[first]);
            for (end = first + 1; end < _quads.size() && pageOf(_quads[end]) == page;)
                ++end;
            if (!use(page, _glyphVertices))
                continue;
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(6 * first), static_cast<GLsizei>(6 * (end - first)));
            ++DrawCalls();
        }
    }
    // Tested by flag as well as by array, since the array can remain after the underline is turned
    // off.
    if (_underlineVertices && _underlineCount > 0 && _underline && _underlineProgram[0] >= 0)
    {
        _QNGLStateCache& gl = _QNRenderer::GLState();
        gl.UseProgram(static_cast<GLuint>(_underlineProgram[0]));
        glVertexAttribPointer(_underlineProgram[1], 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), _underlineVertices);
        gl.UseArrays(_QNGLStateCache::ArrayBit(_underlineProgram[1]));
        float a = _color.a / 255.0f;
        // The underline array holds positions only. This constant colour applies while the colour
        // array is off, which is why UseArrays gets just the position bit; a colour change needs
        // no new underline vertices.
        glVertexAttrib4f(_underlineProgram[2], _color.r / 255.0f * a, _color.g / 255.0f * a, _color.b / 255.0f * a, a);
        gl.UniformMatrix4(_underlineProgram[3], _QNRenderer::ProjectionMatrix);
        glDrawArrays(GL_TRIANGLES, 0, 6 * _underlineCount);
        ++DrawCalls();
    }
}
