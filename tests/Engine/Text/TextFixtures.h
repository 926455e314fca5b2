#pragma once

#include "QNFont.h"
#include "QNGUITextBox.h"
#include "SceneHost.h"
#include "TiXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Parses an XML text into the document (the reader takes a buffer of its own).
inline bool ParseXml(TiXmlDocument& document, const std::string& text)
{
    char* buffer = new char[text.size() + 1];
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return document.LoadFromData(buffer, text.size());
}

// A headless scene with the baked sprite fonts of its device loaded, as the GUI root loads them.
struct TextScene
{
    TextScene(int width, int height, bool tablet, int scale) : host(width, height, tablet, scale)
    {
        loaded = host.LoadBakedFonts();
    }
    ~TextScene() { UnloadFonts(); }

    _QNGUITextBox* Box(const char* text, const char* font, int size, float x, float y, float w, float h)
    {
        auto* box = new _QNGUITextBox();
        box->SetFont(font, size);
        box->SetPosition(x, y);
        box->SetSize(w, h);
        box->SetText(text);
        host.Root().AddSubview(box);
        return box;
    }

    SceneHost host;
    bool loaded = false;
};

// Glyphs with simple metrics (advance 10, picture 8 x 34 at the nominal size) for exact layouts;
// `wide` glyphs have their own advance.
struct MetricFont
{
    explicit MetricFont(const std::vector<std::pair<std::uint32_t, float>>& wide = {})
        : font(std::make_unique<_QNFont>(nullptr, nullptr))
    {
        for (std::uint32_t cp = 32; cp < 127; ++cp)
            Add(cp, 10.0f);
        Add(0x0416, 10.0f);  // Cyrillic Zhe
        for (auto [cp, advance] : wide)
            Add(cp, advance);
    }
    _QNGlyph* Add(std::uint32_t cp, float advance)
    {
        _QNGlyph* g = font->InsertGlyphPath({cp});
        g->hasId = true;
        g->id = std::string(1, static_cast<char>(cp < 128 ? cp : '?'));
        g->advance = g->cell[0] = advance;
        g->size[0] = advance - 2.0f;
        g->size[1] = g->cell[1] = 34.0f;
        return g;
    }
    std::unique_ptr<_QNFont> font;
};
