#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;
class _QNTexture2D;
class _QNTextureAtlas;
class _QNFont;

// One node of a font's glyph tree: the glyph of a code point or of a sequence of code points
// (emoji with joiners), with its metrics in points at the font's nominal size.
struct _QNGlyph
{
    std::map<std::uint32_t, _QNGlyph*> children;  // sequences that go on with that code point
    std::string id;        // UTF-8 of the whole sequence; empty for a node that is only a prefix
    bool hasId = false;
    std::uint32_t codePoint = 0;
    bool emoji = false;          // defined by the emoji font: no outline behind it, its own colours
    bool fixedSkinTone = false;  // a skin-tone modifier after it is dropped
    float drawOffset[2] = {0, 0};
    float size[2] = {0, 0};
    float cell[2] = {0, 0};
    float cellOffset[2] = {0, 0};
    float advance = 0;
    float texCoords[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // (u, v) of top-left, bottom-left, top-right, bottom-right
    const _QNFont* owner = nullptr;  // the font that made (and deletes) the node
};

using _QNGlyphList = std::vector<const _QNGlyph*>;

// A sprite font: code points and sequences to glyphs of one atlas page.
class _QNFont
{
public:
    static constexpr int kNominalSize = 34;

    // The font holds the page (like an image does), so a reload of its atlas never frees it.
    _QNFont(_QNTexture2D* texture, _QNTextureAtlas* atlas);
    ~_QNFont();
    _QNFont(const _QNFont&) = delete;
    _QNFont& operator=(const _QNFont&) = delete;

    // One "font" element of the glyph document.
    void Load(const TiXmlElement& element);
    // Shares the other font's glyphs it lacks (and the continuations of those it has); the fallback
    // becomes U+274C when there is one.
    void Merge(const _QNFont& other);

    _QNGlyphList GetGlyphs(const char* text) const;
    void GetGlyphs(const char* text, _QNGlyphList& out) const;
    const _QNGlyph* GetGlyph(std::uint32_t codePoint) const;
    // Only the top-level node of the code point (no fallback).
    const _QNGlyph* FindGlyph(std::uint32_t codePoint) const;
    bool CanRender(const char* text) const;

    const std::string& GetName() const { return _name; }
    _QNTexture2D* GetTexture() const { return _texture; }
    _QNTextureAtlas* GetAtlas() const { return _atlas; }
    int GetNominalSize() const { return _nominalSize; }
    const _QNGlyph* GetFallback() const { return _fallback; }
    // Nodes this font made (those it shares from another font are not counted).
    std::size_t OwnedNodeCount() const { return _owned.size(); }

    // Adds a glyph built by hand (tests, tools): metrics in points, texture corners as given.
    _QNGlyph* InsertGlyphPath(const std::vector<std::uint32_t>& codePoints);
    void SetName(const std::string& name) { _name = name; }

private:
    _QNGlyph* NewNode(std::uint32_t codePoint);

    std::map<std::uint32_t, _QNGlyph*> _glyphs;
    const _QNGlyph* _fallback = nullptr;
    _QNTexture2D* _texture = nullptr;
    _QNTextureAtlas* _atlas = nullptr;
    int _nominalSize = kNominalSize;
    std::string _name;
    std::vector<std::unique_ptr<_QNGlyph>> _owned;
};

// The registry of fonts by name.
void LoadFonts();
// The fonts of a glyph document whose pages are in the texture manager's atlases, their textures
// found at `location`; "5" merged into "1" and "2". What LoadFonts does once it has the document.
void LoadFontsFrom(const TiXmlElement& document, int location);
void UnloadFonts();
_QNFont* FindFont(const char* name);

// Appends the ids of `count` glyphs from `first` to the text.
void AppendGlyphIds(const _QNGlyphList& glyphs, int first, int count, std::string& text);
