#pragma once
// What a player reads on a screen drawn in a test: the texts of the English table, never a key in
// place of its text, each with enough contrast on what it is drawn on.

#include "EnglishTexts.h"
#include "Legibility.h"
#include "QNGUI.h"
#include "QNGUITextBox.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// The visible texts of the trees that are a key of the table shown in place of its text: a text
// the code did not look up, or one the table lacks. A screen drawn in a test shows none. A key
// that is also another key's text ("Winner" beside "Winner:") is a text.
inline std::vector<std::string> ShownKeys(const std::vector<_QNGUIComponent*>& roots)
{
    static const std::set<std::string> texts = [] {
        std::set<std::string> all;
        for (const auto& [key, text] : EnglishTexts())
            all.insert(text);
        return all;
    }();
    std::vector<std::string> keys;
    std::vector<_QNGUIComponent*> todo(roots.begin(), roots.end());
    while (!todo.empty())
    {
        _QNGUIComponent* c = todo.back();
        todo.pop_back();
        if (c == nullptr || !c->_visible)
            continue;
        if (auto* box = dynamic_cast<_QNGUITextBox*>(c); box != nullptr && box->GetText() != nullptr)
        {
            const auto it = EnglishTexts().find(box->GetText());
            if (it != EnglishTexts().end() && it->second != it->first && !texts.count(it->first))
                keys.push_back(it->first);
        }
        for (int i = 0; i < c->GetSubviewCount(); ++i)
            todo.push_back(c->GetSubview(i));
    }
    return keys;
}

// No key shown and every text legible (Legibility.h); `draw` draws the whole frame.
inline ::testing::AssertionResult ReadsWell(const std::vector<_QNGUIComponent*>& roots, RenderHost& host,
                                            const std::function<void()>& draw)
{
    const std::vector<std::string> keys = ShownKeys(roots);
    if (!keys.empty())
        return ::testing::AssertionFailure() << "keys shown for their texts: " << ::testing::PrintToString(keys);
    return AllLegible(MeasureTextContrast(roots, host, draw));
}

// The same for everything a GUI root shows, drawn as a frame draws it (laid out without time
// passing, over black).
inline ::testing::AssertionResult ReadsWell(_QNGUI& gui, RenderHost& host)
{
    std::vector<_QNGUIComponent*> layers;
    for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
        layers.push_back(gui.GetLayer(layer));
    return ReadsWell(layers, host, [&gui, &host] {
        gui.Update(0);
        host.Clear(0, 0, 0, 1);
        gui.Draw();
    });
}
