// The 1,000-row table coasting at full speed on the default phone: one frame's scroll update and
// the laying out of the cells that came into view, and how many cells that ever took.

#include "PhoneScene.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNTableCallback.h"

#include <benchmark/benchmark.h>

namespace {

// Ten sections of 100 rows of 24 or 32 under headers of 28; each cell has a coloured bar.
struct Source
{
    int Sections(_QNGUITable*) { return 10; }
    int HeaderHeight(_QNGUITable*, int) { return 28; }
    int Rows(_QNGUITable*, int) { return 100; }
    int RowHeight(_QNGUITable*, int, int row) { return row % 4 == 0 ? 32 : 24; }
    _QNGUITableCell* Header(_QNGUITable* table, int) { return View(table, 1); }
    _QNGUITableCell* Cell(_QNGUITable* table, int, int row)
    {
        _QNGUITableCell* cell = View(table, 2);
        cell->GetSubview(0)->SetSize(static_cast<float>(40 + row % 7 * 20), 4.0f);
        return cell;
    }
    _QNGUITableCell* View(_QNGUITable* table, int reuseId)
    {
        if (_QNGUITableCell* cell = table->DequeueReusableCell(reuseId))
            return cell;
        _QNGUITableCell* cell = table->CreateCell(reuseId);
        auto* bar = new _QNGUIComponent();
        bar->SetBackgroundColor(224.0f, 165.0f, 38.0f, 255.0f);
        bar->SetPosition(8.0f, 10.0f);
        cell->AddSubview(bar);
        return cell;
    }
};

// A table whose coasting the benchmark keeps at full speed.
struct CoastingTable : _QNGUITable
{
    void Coast(float velocity) { _inertia[1] = velocity; }
};

void BM_TableCoastingFrame(benchmark::State& state)
{
    PhoneScene scene{"atlas_ui_font~2x.xml"};
    if (!scene.started)
    {
        state.SkipWithError("no headless context");
        return;
    }
    Source source;
    auto* table = new CoastingTable();
    table->SetSize(400.0f, 300.0f);
    table->SetDataSource(new _QNDefaultTableCallback<Source>(&source, &Source::Sections, &Source::HeaderHeight,
                                                             &Source::Header, &Source::Rows, &Source::RowHeight,
                                                             &Source::Cell));
    table->ShowScrollbar(true);
    scene.root->AddSubview(table);
    table->ReloadData();
    scene.root->Update(0.0f);
    const float end = table->GetContentHeight() - table->GetHeight();
    for (auto _ : state)
    {
        if (table->GetOffsetY() >= end)
        {
            state.PauseTiming();
            table->SetContentOffset(0.0f, 0.0f);
            scene.root->Update(0.0f);
            state.ResumeTiming();
        }
        // Above the cap: the frame's decay still leaves the full 2100 units per second.
        table->Coast(3000.0f);
        table->Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(table->GetOffsetY());
    }
    state.counters["cells_created"] = static_cast<double>(table->GetPool().size());
}
BENCHMARK(BM_TableCoastingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
