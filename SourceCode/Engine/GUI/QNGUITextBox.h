#pragma once

#include "QNFont.h"
#include "QNGUIComponent.h"
#include "QNText.h"

#include <cstdint>
#include <utility>
#include <vector>

// How a multi-line text breaks: 0 and 1 before the glyph that does not fit, 2 at the space before
// a word that does not fit (word wrap), 3 word wrap that stops instead of breaking inside a word.
enum _QNLineBreakMode : int
{
    kLineBreakGlyph = 0,
    kLineBreakGlyphAlways = 1,
    kLineBreakWord = 2,
    kLineBreakWordOrStop = 3,
};

// One placed glyph, in the text box's local space (points).
struct _QNGlyphQuad
{
    const _QNGlyph* glyph = nullptr;
    const _QNGlyph* outline = nullptr;
    int glyphIndex = 0;
    float cellLeft = 0, cellTop = 0, cellRight = 0, cellBottom = 0;
    float x = 0, y = 0, w = 0, h = 0;
    float outlineX = 0, outlineY = 0, outlineW = 0, outlineH = 0;
    float tints[4][3] = {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
};

struct _QNTextMetrics
{
    float width = 0;
    float height = 0;
    int glyphCount = 0;
    std::int64_t quadCount = 0;
    bool overflow = false;
};

// What one layout is given and what it gives back besides the quads.
struct _QNTextLayout
{
    const _QNFont* font = nullptr;
    const _QNFont* outlineFont = nullptr;
    int size = 0;
    float width = 0, height = 0;
    float lineSpacing = 0, letterSpacing = 0;
    int lineBreakMode = kLineBreakWord;
    bool multiline = false;
    int horizontalAlignment = 0;
    int verticalAlignment = 0;
    // results
    int glyphCount = 0;
    int outlineCount = 0;
    float measured[2] = {0, 0};
    bool overflow = false;
    // Word wrap (mode 2) had to break a line inside a word that is wider than the box.
    bool brokeWord = false;
};

// A UTF-8 text drawn with a sprite font inside the component's rectangle: size, colour, outline,
// underline, word wrap, alignment, shrinking until it fits and hidden glyph ranges. Setters only
// mark the layout dirty; the next update of the visible box lays it out once.
// A text longer than its box (a translation longer than the English one) is fitted rather than cut:
// the size shrinks a little, then a single-line box tall enough for more lines wraps at word
// breaks, then the size shrinks down to the minimum; what still does not fit is recorded
// (TextFits), so tests can find it.
class _QNGUITextBox : public _QNGUIComponent
{
public:
    _QNGUITextBox();
    ~_QNGUITextBox() override;

    void Update(float seconds) override;
    void SetSize(float width, float height) override;
    void SetBrightness(float value) override;
    void SetContrast(float value) override;
    void SetSaturation(float value) override;
    void DrawSelf() override;
    void UpdateVertices() override;
    void UpdateVertexColors() override;
    void LoadShader() override;

    virtual void SetText(const char* text);
    virtual void SetFont(_QNFont* font, int size);
    virtual void SetFont(const char* name, int size);
    virtual void SetHorizontalAlignment(int value);
    virtual void SetVerticalAlignment(int value);
    virtual void RebuildText();

    void SetOutline(bool on);
    void SetOutlineColor(float r, float g, float b, float a);
    void SetLineBreakMode(int mode);
    void SetMultiline(bool on);
    void AddHiddenRange(float start, float end) { _hiddenRanges.emplace_back(start, end); }
    void ClearHiddenRanges() { _hiddenRanges.clear(); }

    // Sets the width, lays out without shrinking and takes the measured size (rounded up).
    std::pair<float, float> FitToWidth(float width);
    // Lays out shrinking into the box; a dimension given as 9999 takes the measured value.
    std::pair<float, float> FitToBox(float width, float height);

    static void BreakTextIntoLines(std::vector<_QNGlyphQuad>& quads, _QNTextLayout& layout, const char* text);
    // Width and height are kept as maxima over what the record holds; 9999 is unbounded.
    static void MeasureText(_QNTextMetrics& metrics, const char* text, const _QNFont* font, int size, int lineBreakMode,
                            bool multiline, float width, float height, float lineSpacing, float letterSpacing);
    // The text when it fits; else the code points of the placed glyphs less the suffix's, then the
    // suffix. Null for a null text or font, and for an empty result.
    static QNOwnedText TruncateText(const char* text, const _QNFont* font, int size, int lineBreakMode, bool multiline,
                                    const char* suffix, float width, float height, float lineSpacing,
                                    float letterSpacing);

    const char* GetText() const { return _hasText ? _text.c_str() : nullptr; }
    _QNFont* GetFont() const { return _font; }
    _QNFont* GetOutlineFont() const { return _outlineFont; }
    int GetFontSize() const { return _fontSize; }
    int GetCurrentFontSize() const { return _currentFontSize; }
    int GetHorizontalAlignment() const { return _horizontalAlignment; }
    int GetVerticalAlignment() const { return _verticalAlignment; }
    int GetLineBreakMode() const { return _lineBreakMode; }
    bool IsMultiline() const { return _multiline; }
    bool IsLayoutDirty() const { return _layoutDirty; }
    const std::vector<_QNGlyphQuad>& GetQuads() const { return _quads; }
    const _QNColor& GetOutlineColor() const { return _outlineColor; }
    int GetUnderlineCount() const { return _underlineCount; }
    const float* GetUnderlineVertices() const { return _underlineVertices; }
    const std::vector<std::pair<float, float>>& GetHiddenRanges() const { return _hiddenRanges; }
    // Layouts run since start (for tests and benchmarks).
    static std::uint64_t& LayoutCount();
    // Whether the last layout placed the whole text inside the box without breaking a word.
    bool TextFits() const { return _textFits; }
    // The smallest size fitting goes down to: the owner's minimum when set (above 1), else 60% of
    // the nominal size.
    int FitMinimumSize() const;

    // Set directly by owners.
    int _minFontSize = 1;
    bool _autoShrink = false;
    // A text that does not fit is fitted even without _autoShrink (an edit box keeps what is typed
    // at its size).
    bool _fitText = true;
    bool _underline = false;
    float _underlineThickness = 1.0f;
    float _lineSpacing = 0.0f;
    float _letterSpacing = 0.0f;
    // Read directly.
    float _textSize[2] = {0, 0};
    int _glyphCount = 0;

protected:
    // The text layout (the component's own Layout stays reachable), fitted while it overflows.
    void LayoutText();
    // One layout at the current size; single-line boxes may be laid out wrapped. True when it fits.
    bool LayoutOnce(bool wrapped);
    // What a layout of this box's text is given: its fonts, current size, size and settings.
    _QNTextLayout LayoutSettings() const;
    void FreeArrays();

    bool _layoutDirty = false;
    bool _fontSizeReset = false;
    bool _textFits = true;
    _QNVertex* _glyphVertices = nullptr;
    _QNVertex* _outlineVertices = nullptr;
    _QNColor _outlineColor{0, 0, 0, 255};
    int _outlineQuadCount = 0;
    // Program, position, tex coord, colour, sampler, matrix, adjust: for colour pages, and for
    // coverage-only pages (looked up when first drawn, so a program no box needs is never built).
    std::int32_t _textProgram[2][7] = {{-1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1}};
    bool _textProgramKnown[2] = {false, false};
    std::int32_t _textKey = -1;
    const std::int32_t* TextProgram(bool coverage);
    std::int32_t _underlineProgram[4] = {-1, -1, -1, -1};  // program, position, colour, matrix
    std::string _text;
    bool _hasText = false;
    int _lineBreakMode = kLineBreakWord;
    bool _multiline = false;
    _QNFont* _font = nullptr;
    _QNFont* _outlineFont = nullptr;
    int _fontSize = 0;
    int _currentFontSize = 1;
    int _horizontalAlignment = 0;
    int _verticalAlignment = 0;
    std::vector<_QNGlyphQuad> _quads;
    float* _underlineVertices = nullptr;
    int _underlineCount = 0;
    std::vector<std::pair<float, float>> _hiddenRanges;
};
