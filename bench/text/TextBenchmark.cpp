// Text layout on the default phone: a long wrapped paragraph laid out again, and a frame of many
// unchanged text boxes (which must cost no layout).

#include "PhoneScene.h"
#include "QNFont.h"
#include "QNGUITextBox.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Both benchmarks build this scene first and skip when it fails. They add text boxes under its
// root and run one untimed update, then time either a forced rebuild of one box or whole root
// updates, with layouts counted around the loop.
struct FontScene
{
    PhoneScene scene{"atlas_ui_font~2x.xml"};
    bool ok = false;
    FontScene() { ok = scene.started && scene.LoadBakedFonts(); }
    // This body runs before the scene member is destroyed, so the fonts go while the scene still
    // exists.
    ~FontScene() { UnloadFonts(); }
};

// 500 code points of ordinary prose with Cyrillic and a few emoji.
std::string Paragraph()
{
    std::string text;
    // Whole 71-code-point sentences are appended, so the text overshoots: seven give 497, the
    // eighth ends at 568.
    while (Utf8Length(text.c_str()) < 500)
        text += "The dice roll and the checkers move home. Длинные нарды — ход белых! \xF0\x9F\x8E\xB2 ";
    return text;
}

void BM_RebuildWrappedParagraph(benchmark::State& state)
{
    FontScene fonts;
    if (!fonts.ok)
    {
        state.SkipWithError("no headless context or fonts");
        return;
    }
    auto* box = new _QNGUITextBox();
    box->SetFont("1", 14);
    box->SetMultiline(true);
    box->SetSize(500, 300);
    std::string text = Paragraph();
    box->SetText(text.c_str());
    fonts.scene.root->AddSubview(box);
    fonts.scene.root->Update(0.0f);
    for (auto _ : state)
    {
        box->RebuildText();
        benchmark::DoNotOptimize(box->GetQuads().data());
    }
    state.counters["glyphs"] = static_cast<double>(box->_glyphCount);
}
BENCHMARK(BM_RebuildWrappedParagraph)->Unit(benchmark::kMicrosecond);

void BM_FrameOfUnchangedBoxes(benchmark::State& state)
{
    FontScene fonts;
    if (!fonts.ok)
    {
        state.SkipWithError("no headless context or fonts");
        return;
    }
    for (int i = 0; i < 200; ++i)
    {
        auto* box = new _QNGUITextBox();
        box->SetFont(i % 2 ? "1" : "2", 12);
        // Four columns by fifty rows: box 199 lands at (420, 294). Rows 6 apart overlap, as boxes
        // are 14 high.
        box->SetPosition(static_cast<float>(i % 4) * 140.0f, static_cast<float>(i / 4) * 6.0f);
        box->SetSize(140, 14);
        box->SetText(("Label " + std::to_string(i)).c_str());
        fonts.scene.root->AddSubview(box);
    }
    // Must precede reading the count, so that layouts from this first update are left out.
    fonts.scene.root->Update(0.0f);
    std::uint64_t before = _QNGUITextBox::LayoutCount();
    for (auto _ : state)
        fonts.scene.root->Update(1.0f / 60.0f);
    // A total over all timed frames, not an average, so even one layout shows.
    state.counters["layouts"] = static_cast<double>(_QNGUITextBox::LayoutCount() - before);
}
BENCHMARK(BM_FrameOfUnchangedBoxes)->Unit(benchmark::kMicrosecond);

}  // namespace
