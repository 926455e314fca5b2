/*
 * Builds sprite fonts from an XML glyph document and turns UTF-8 text into lists of glyphs. Each
 * font keeps a tree keyed by code point, in which a sequence such as a joined emoji is a path and
 * the nodes with an id can be drawn. LoadFontsFrom fills the registry and then merges font "5"
 * into "1" and "2", so fonts share nodes that still belong to the font that made them. GetGlyphs
 * walks the tree for the longest match. Shared nodes live only as long as their owner, so merged
 * fonts have to be unloaded together.
 */
#include "QNFont.h"

#include "DeviceClass.h"
#include "QNFileManager.h"
#include "QNResourceManager.h"
#include "QNPackList.h"
#include "QNResourcePack.h"
#include "QNSkinTone.h"
#include "QNText.h"
#include "QNTexture2D.h"
#include "QNTextureAtlas.h"
#include "QNTextureManager.h"
#include "TiXml.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kLineFeed = 10;
constexpr std::uint32_t kCarriageReturn = 13;
constexpr std::uint32_t kVariationSelect = 0xFE0F;
constexpr std::uint32_t kJoiner = 0x200D;
constexpr std::uint32_t kCross = 0x274C;

bool IsFixedSkinTone(std::uint32_t cp)
{
    return std::find(std::begin(kFixedSkinToneBases), std::end(kFixedSkinToneBases), cp) != std::end(kFixedSkinToneBases);
}

bool IsSkinToneModifier(std::uint32_t cp)
{
    return cp >= 0x1F3FB && cp <= 0x1F3FF;
}

// The code points of a text as the glyph walk reads them: carriage returns and U+FE0F left out.
void ReadCodePoints(const char* text, std::vector<std::uint32_t>& out)
{
    // Cleared before the null check, so a null text gives an empty list and not the previous one.
    out.clear();
    if (!text)
        return;
    const char* end = text + std::strlen(text);
    for (const char* p = text; p < end;)
    {
        std::uint32_t cp = 0;
        // The loop moves on by what DecodeUtf8 returns, so it relies on at least one byte being
        // consumed even for malformed input.
        p += DecodeUtf8(p, end, cp);
        if (cp != kCarriageReturn && cp != kVariationSelect)
            out.push_back(cp);
    }
}

float FloatAttribute(const TiXmlElement& element, const char* name, float fallback)
{
    double value = 0.0;
    return element.QueryDoubleAttribute(name, &value) == TIXML_SUCCESS ? static_cast<float>(value) : fallback;
}

std::map<std::string, std::unique_ptr<_QNFont>>& Registry()
{
    static std::map<std::string, std::unique_ptr<_QNFont>> fonts;
    return fonts;
}

}  // namespace

_QNFont::_QNFont(_QNTexture2D* texture, _QNTextureAtlas* atlas) : _texture(texture), _atlas(atlas)
{
    if (_texture)
        _texture->Hold();
    // Every font knows the line feed without the document. The node has an id but zero size and
    // advance, so GetGlyphs keeps line breaks in its list and draws no fallback for them.
    _QNGlyph* lineFeed = NewNode(kLineFeed);
    lineFeed->id.push_back('\n');  // not assigned from a literal: gcc 12 warns of a false overlap there
    lineFeed->hasId = true;
    _glyphs[kLineFeed] = lineFeed;
}

_QNFont::~_QNFont()
{
    // The texture manager deletes every texture when it goes; after that there is nothing to release.
    if (_texture && g_QNTextureManager)
        _texture->Unhold();
}

_QNGlyph* _QNFont::NewNode(std::uint32_t codePoint)
{
    // Each node is allocated on its own, so the pointers in the trees stay valid when _owned
    // grows.
    _owned.push_back(std::make_unique<_QNGlyph>());
    _QNGlyph* node = _owned.back().get();
    node->codePoint = codePoint;
    node->owner = this;
    return node;
}

// Walks down from the top level, makes the nodes that are missing and returns the last one. For A,
// U+200D, B that is A, a joiner below it and B below the joiner; nodes on the way get no id here.
// Variation selectors are skipped because ReadCodePoints drops them from texts too. Null when
// nothing else was in the list.
_QNGlyph* _QNFont::InsertGlyphPath(const std::vector<std::uint32_t>& codePoints)
{
    std::map<std::uint32_t, _QNGlyph*>* level = &_glyphs;
    _QNGlyph* node = nullptr;
    for (std::uint32_t cp : codePoints)
    {
        if (cp == kVariationSelect)
            continue;
        auto it = level->find(cp);
        if (it == level->end())
            it = level->emplace(cp, NewNode(cp)).first;
        node = it->second;
        level = &node->children;
    }
    return node;
}

void _QNFont::Load(const TiXmlElement& element)
{
    const char* name = element.Attribute("name");
    _name = name ? name : "";
    // Atlas pixels per point. On a 2x device this becomes 2 * 1.29375 = 2.5875, so a sprite 52
    // pixels wide measures about 20.1 points. The emoji font's smaller scale makes its glyphs
    // about 1.4 times larger, as sizes are divided by it.
    float scale = (DeviceClassFlags & kDeviceClassScale3x) ? 3.0f : (DeviceClassFlags & kDeviceClassScale2x) ? 2.0f : 1.0f;
    scale *= 1.29375f;
    const bool emojiFont = _name == "5";
    if (emojiFont)
        scale *= 0.714f;
    std::vector<std::uint32_t> codePoints;
    for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement())
    {
        const char* id = e->Attribute("id");
        if (!id || !*id || !_atlas)
            continue;
        const char* t = e->Attribute("t");
        _QNAtlasSprite* sprite = _atlas->FindSprite(std::string(t ? t : "") + ".png");
        if (!sprite)
            continue;
        const char* end = id + std::strlen(id);
        codePoints.clear();
        for (const char* p = id; p < end;)
        {
            std::uint32_t cp = 0;
            p += DecodeUtf8(p, end, cp);
            codePoints.push_back(cp);
        }
        // An id listed twice lands on the same node, so the later entry's sprite and metrics win.
        _QNGlyph* glyph = InsertGlyphPath(codePoints);
        if (!glyph)
            continue;  // an id of variation selectors alone
        glyph->emoji = emojiFont;
        // codePoint is the last one of the sequence, so for a longer id the final code point
        // decides.
        glyph->fixedSkinTone = emojiFont && IsFixedSkinTone(glyph->codePoint);
        glyph->id = id;
        glyph->hasId = true;

        float w = static_cast<float>(sprite->rotated ? sprite->h : sprite->w);
        float h = static_cast<float>(sprite->rotated ? sprite->w : sprite->h);
        glyph->size[0] = w / scale;
        glyph->size[1] = h / scale;
        // The cell is the sprite before trimming, but at least its trimmed size. The attributes
        // are fractions of it: a cell 20 wide with a = 0.9 advances by 18.
        glyph->cell[0] = std::max(static_cast<float>(sprite->untrimmedWidth), w) / scale;
        glyph->cell[1] = std::max(static_cast<float>(sprite->untrimmedHeight), h) / scale;
        glyph->cellOffset[0] = glyph->cell[0] * FloatAttribute(*e, "ox", 0.0f);
        glyph->cellOffset[1] = glyph->cell[1] * FloatAttribute(*e, "oy", 0.0f);
        glyph->drawOffset[0] = glyph->cellOffset[0] + sprite->trimX / scale;
        glyph->drawOffset[1] = glyph->cellOffset[1] + sprite->trimY / scale;
        glyph->advance = FloatAttribute(*e, "a", 1.0f) * glyph->cell[0];

        const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            float u = corners[i][0], v = corners[i][1];
            // A rotated sprite lies turned in the page: the upright corner (u, v) is read at (1 -
            // v, u). Top-left (0, 0) thus comes from (1, 0) of the page rectangle and bottom-left
            // (0, 1) from (0, 0).
            if (sprite->rotated)
            {
                float turned = 1.0f - v;
                v = u;
                u = turned;
            }
            glyph->texCoords[i * 2] = sprite->texRect[0] + u * sprite->texRect[2];
            glyph->texCoords[i * 2 + 1] = sprite->texRect[1] + v * sprite->texRect[3];
        }
    }
}

// Shares pointers and copies no glyph, so the other font must live as long as this one is used. A
// code point both fonts have keeps this font's glyph.
void _QNFont::Merge(const _QNFont& other)
{
    for (const auto& [cp, glyph] : other._glyphs)
    {
        auto it = _glyphs.find(cp);
        if (it == _glyphs.end())
        {
            _glyphs.emplace(cp, glyph);
            continue;
        }
        // Grafting onto a shared node would change the other font's tree: only our own nodes take
        // continuations.
        if (it->second->owner != this)
            continue;
        // One level deep only: where both have the same continuation, emplace leaves ours with its
        // whole subtree.
        for (const auto& [next, child] : glyph->children)
            it->second->children.emplace(next, child);
    }
    // Looked up after the loop, so a cross that came in with this merge counts too.
    if (const _QNGlyph* cross = FindGlyph(kCross))
        _fallback = cross;
}

const _QNGlyph* _QNFont::FindGlyph(std::uint32_t codePoint) const
{
    auto it = _glyphs.find(codePoint);
    return it == _glyphs.end() ? nullptr : it->second;
}

const _QNGlyph* _QNFont::GetGlyph(std::uint32_t codePoint) const
{
    const _QNGlyph* glyph = FindGlyph(codePoint);
    return glyph ? glyph : _fallback;
}

// Asks for a top-level glyph for each single code point; sequences and the fallback do not count.
// An empty text passes, a null one does not.
bool _QNFont::CanRender(const char* text) const
{
    if (!text)
        return false;
    const char* end = text + std::strlen(text);
    for (const char* p = text; p < end;)
    {
        std::uint32_t cp = 0;
        p += DecodeUtf8(p, end, cp);
        if (!FindGlyph(cp))
            return false;
    }
    return true;
}

_QNGlyphList _QNFont::GetGlyphs(const char* text) const
{
    _QNGlyphList out;
    GetGlyphs(text, out);
    return out;
}

// From each start the walk goes down the tree and remembers the last node with an id as pending.
// Take A, joiner, B where the tree knows A and a longer sequence through both, but B ends the
// text: A is emitted, the walk resumes at the joiner, which is dropped if it has no top-level
// node, and B is then looked up on its own.
void _QNFont::GetGlyphs(const char* text, _QNGlyphList& out) const
{
    out.clear();
    thread_local std::vector<std::uint32_t> cps;
    ReadCodePoints(text, cps);
    const std::size_t n = cps.size();
    std::size_t i = 0;
    while (i < n)
    {
        const _QNGlyph* node = FindGlyph(cps[i]);
        if (!node)
        {
            // A joiner that continues nothing is dropped; other unknown code points draw the fallback.
            if (cps[i] != kJoiner && _fallback)
                out.push_back(_fallback);
            ++i;
            continue;
        }
        const _QNGlyph* pending = node->hasId ? node : nullptr;
        std::size_t pendingEnd = i + 1;
        const _QNGlyph* current = node;
        std::size_t j = i + 1;
        while (j < n)
        {
            // The modifier is passed over without a step down the tree. Moving pendingEnd along
            // keeps the outer loop from meeting it again and drawing it separately.
            if (current->fixedSkinTone && IsSkinToneModifier(cps[j]))
            {
                ++j;
                if (current == pending)
                    pendingEnd = j;
                continue;
            }
            auto child = current->children.find(cps[j]);
            if (child == current->children.end())
                break;
            current = child->second;
            ++j;
            if (current->hasId)
            {
                pending = current;
                pendingEnd = j;
            }
        }
        // A sequence that broke off after nodes without a glyph resumes right after the last glyph
        // found, so no code point after it is lost.
        if (pending)
        {
            out.push_back(pending);
            i = pendingEnd;
        }
        else
        {
            // No node on the path had an id: one fallback stands for the first code point, and the
            // walk tries again from the second.
            if (_fallback)
                out.push_back(_fallback);
            i = i + 1;
        }
    }
}

void AppendGlyphIds(const _QNGlyphList& glyphs, int first, int count, std::string& text)
{
    if (first < 0)
        first = 0;
    for (int k = first; k < first + count && k < static_cast<int>(glyphs.size()); ++k)
        text += glyphs[k]->id;
}

// ---- registry ----

void LoadFontsFrom(const TiXmlElement& document, int location)
{
    auto& fonts = Registry();
    if (!g_QNTextureManager)
        return;
    for (const TiXmlElement* e = document.FirstChildElement("font"); e; e = e->NextSiblingElement("font"))
    {
        _QNTextureAtlas* atlas = g_QNTextureManager->FindAtlasContaining(e->Attribute("atlas"));
        _QNTexture2D* texture =
            atlas ? g_QNTextureManager->GetTexture(atlas->GetImagePath().c_str(), location, true) : nullptr;
        if (!atlas || !texture)
            return;  // the fonts read so far stay; no merge
        texture->SetFlag(_QNTexture2D::kPinned | _QNTexture2D::kFont, true);
        auto font = std::make_unique<_QNFont>(texture, atlas);
        font->Load(*e);
        // Copied out before the font is moved from. A second font of the same name is destroyed in
        // this round, which gives back its hold on the texture.
        std::string name = font->GetName();
        fonts.emplace(name, std::move(font));  // the first font of a name stays
    }
    // Merging waits until all elements are read, so the order of the fonts in the document does
    // not matter.
    _QNFont* emoji = FindFont("5");
    for (const char* name : {"1", "2"})
        if (_QNFont* font = FindFont(name); font && emoji)
            font->Merge(*emoji);
}

void LoadFonts()
{
    if (!g_QNResourceManager || !g_QNResourceManager->GetPackList() || !g_QNFileManager)
        return;
    _QNResourcePack* pack = g_QNResourceManager->GetPackList()->GetPack("ui_font");
    if (!pack)
        return;
    int location = pack->HasFlag(_QNResourcePack::kNotValid) ? 1 : pack->GetLocation();
    std::unique_ptr<TiXmlElement> document(g_QNFileManager->LoadXml("ui_glyph_data.xml", 1));
    if (!document)
        return;
    LoadFontsFrom(*document, location);
    // The body and outline faces draw on nearly every screen, the first one too: their pages
    // decode on workers while that screen is built. The others wait until drawn.
    for (const char* name : {"1", "3"})
        if (_QNFont* font = FindFont(name))
            font->GetTexture()->DecodeAhead();
}

// Font and glyph pointers handed out earlier are invalid after this.
void UnloadFonts()
{
    // Each font deletes only the nodes it made, so glyphs shared by a merge go exactly once.
    Registry().clear();
}

_QNFont* FindFont(const char* name)
{
    // Checked first because the lookup builds a std::string from the name, which must not be null.
    if (!name)
        return nullptr;
    auto& fonts = Registry();
    auto it = fonts.find(name);
    return it == fonts.end() ? nullptr : it->second.get();
}
