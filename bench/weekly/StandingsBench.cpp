// The weekly standings of 1,000 players (VELMORA_BENCH_PLAYERS for another count) on the default
// phone:
//   Build: packet 193 read into the panel (the numbers, the wins bar, the previous winner and the
//          ranking rows, then the panel's layout); and with the middle of the ranking in view, that
//          and the frame that shows it.
//   Frame: the panel in a scrolling list, scrolled to the middle of its ranking: the engine's
//          update and the renderer's frame on the CPU (no wait for the GPU), standing still and
//          while scrolling.
// Targets at 1,000 players: a build under 30 ms, a frame under 2 ms; the build linear in players
// and a frame at 16,000 no dearer than 1.5 times that at 1,000.

#include "PhoneScene.h"
#include "QNChallenge.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNFont.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIVBox.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNRankingList.h"
#include "QNTimerManager.h"
#include "QNWeeklyMatchPanel.h"
#include "TiXml.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

// Players in the standings: VELMORA_BENCH_PLAYERS when it is a count, else 1,000.
int Players()
{
    static const int players = [] {
        const char* text = std::getenv("VELMORA_BENCH_PLAYERS");
        const long count = text ? std::strtol(text, nullptr, 10) : 0;
        return count > 0 && count <= 1000000 ? static_cast<int>(count) : 1000;
    }();
    return players;
}

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A record as the server writes it, made readable.
std::unique_ptr<_QNNetworkPacket> Readable(_QNNetworkPacket* written)
{
    written->Build(1, 0);
    return std::unique_ptr<_QNNetworkPacket>(written);
}

std::unique_ptr<_QNNetworkPacket> Standings()
{
    auto ranking = std::make_unique<_QNNetworkPacket>(64);
    for (int i = 0; i < Players(); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Player %d", i + 1);
        ranking->WriteInt(1000 + i);
        ranking->WriteString(name);
        ranking->WriteString("");
        ranking->WriteByte(i % 4);
        ranking->WriteInt(i < 20 ? 20 - i : 0);
        ranking->WriteInt(5000 - i * 5);
        ranking->WriteInt(i % 3 == 0 ? 100 + i : i % 3 == 1 ? -(100 + i) : 0);
    }
    auto previous = std::make_unique<_QNNetworkPacket>(64);
    previous->WriteInt(30);
    previous->WriteInt(88);
    previous->WriteString("Vera");
    previous->WriteString("");
    previous->WriteByte(2);

    auto body = std::make_unique<_QNNetworkPacket>(64);
    for (int32_t value : {0, 3, Players(), 12, 900, 4, 5, 0, 2})
        body->WriteInt(value);
    body->WritePacket(Readable(ranking.release()).get());
    body->WritePacket(Readable(previous.release()).get());
    body->Build(193, 0);
    return body;
}

// The engine services a panel lives on, its fonts, and the panel in a scrolling list as the quick
// game page holds it.
struct WeeklyScene : PhoneScene
{
    _QNTimerManager timers;
    _QNGUIAnimationManager animations;
    _QNEventBus bus;
    _QNConfig config;
    _QNRandom random;
    _QNChallenge challenge;
    _QNGUIVBox* scroll = nullptr;
    _QNWeeklyMatchPanel* panel = nullptr;
    std::unique_ptr<_QNNetworkPacket> standings = Standings();
    bool ok = false;

    WeeklyScene() : PhoneScene("atlas_ui_font~2x.xml")
    {
        if (!started)
            return;
        PlatformEnableVirtualClock(1700000000);
        g_QNTimerManager = &timers;
        g_QNGUIAnimationManager = &animations;
        g_QNEventBus = &bus;
        g_QNConfig = &config;
        g_QNRandom = &random;
        textures->LoadAtlas("atlas_ui_outline~2x.xml", 1);
        TiXmlDocument glyphs;
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        if (!glyphs.LoadFile((std::string(assets ? assets : VELMORA_BENCH_ASSETS) + "/ui_glyph_data.xml").c_str()) ||
            !glyphs.RootElement())
            return;
        LoadFontsFrom(*glyphs.RootElement(), 1);

        auto record = std::make_unique<_QNNetworkPacket>(64);
        record->WriteInt(31);
        record->WriteString("Spring week");
        for (int32_t value : {1, 50})
            record->WriteInt(value);
        record->WriteByte(1);
        record->WriteLong(1700000000);
        record->WriteLong(1700604800);
        for (int32_t value : {6 * 86400, 86400, 5 * 86400})
            record->WriteInt(value);
        record->WriteBool(true);
        record->WriteInt(400);
        challenge.Read(*Readable(record.release()));
        challenge._collapsed = false;

        scroll = new _QNGUIVBox();
        scroll->SetSize(root->GetWidth() - 130.0f, root->GetHeight() - 40.0f);
        scroll->SetPosition(65.0f, 40.0f);
        root->AddSubview(scroll);
        panel = new _QNWeeklyMatchPanel();
        panel->SetSize(scroll->GetWidth(), 0.0f);
        panel->Build();
        panel->SetChallenge(&challenge);
        panel->SetOfferedVariants({1, 5});
        scroll->AppendWithGap(panel, 0.0f);
        panel->UpdateState();
        _QNRenderer::SetFrameContent([](void* user) { static_cast<_QNGUIComponent*>(user)->Draw(); }, root.get());
        ok = true;
    }

    ~WeeklyScene()
    {
        _QNRenderer::SetFrameContent(nullptr, nullptr);
        root.reset();
        g_QNRandom = nullptr;
        g_QNConfig = nullptr;
        g_QNEventBus = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNTimerManager = nullptr;
        PlatformDisableVirtualClock();
    }

    void ReceiveStandings()
    {
        panel->OnStandings(new _QNNetworkPacket(standings->GetContentData(), standings->GetContentSize()));
    }

    // `scroll` moves the list first, as a drag or the list's inertia does in the update.
    void Frame(float dt, float scroll = 0.0f)
    {
        const double start = ThreadSeconds();
        if (scroll != 0.0f)
            this->scroll->SetContentOffset(0.0f, this->scroll->GetOffsetY() + scroll);
        timers.Update(dt);
        animations.Update(dt);
        root->Update(dt);
        const double updated = ThreadSeconds();
        surface.Bind();
        renderer->DrawFrame();
        updateSeconds += updated - start;
        drawSeconds += ThreadSeconds() - updated;
    }

    // This thread's CPU in the frames' two halves since the last reset (the rasteriser's threads
    // are not counted).
    double updateSeconds = 0.0;
    double drawSeconds = 0.0;
};

// One scene for the process: the benchmark library runs each function more than once, and the
// fonts and the context are made once.
WeeklyScene& TheScene()
{
    static WeeklyScene scene;
    return scene;
}

void BM_StandingsBuild(benchmark::State& state)
{
    WeeklyScene& scene = TheScene();
    if (!scene.ok)
    {
        state.SkipWithError("no headless context or fonts");
        return;
    }
    for (auto _ : state)
        scene.ReceiveStandings();
    state.counters["players"] = scene.panel->GetRankingList()->GetRowCount();
    state.counters["rows_made"] = scene.panel->GetRankingList()->GetSubviewCount();
}
BENCHMARK(BM_StandingsBuild)->Unit(benchmark::kMillisecond);

// The update and the draw submission of a frame, milliseconds of this thread's CPU each.
void ReportHalves(benchmark::State& state, const WeeklyScene& scene)
{
    const double frames = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["players"] = scene.panel->GetRankingList()->GetRowCount();
    state.counters["rows_made"] = scene.panel->GetRankingList()->GetSubviewCount();
    state.counters["update_ms"] = scene.updateSeconds * 1e3 / frames;
    state.counters["draw_ms"] = scene.drawSeconds * 1e3 / frames;
    state.counters["draw_calls"] = double(_QNGUIComponent::DrawCalls()) / frames;
}

// The scene for a frame benchmark: the standings received, past the animations of the answer, the
// middle of the ranking in view and the counters at zero. Null (the benchmark skipped) without a
// headless context or fonts.
WeeklyScene* MiddleOfTheRanking(benchmark::State& state)
{
    WeeklyScene& scene = TheScene();
    if (!scene.ok)
    {
        state.SkipWithError("no headless context or fonts");
        return nullptr;
    }
    scene.ReceiveStandings();
    scene.scroll->OnLayoutChanged();
    // Past the animations of the answer, then the middle of the ranking in view.
    for (int i = 0; i < 180; ++i)
        scene.Frame(1.0f / 60.0f);
    const float* list = scene.panel->GetRankingList()->GetBounds();
    const float middle = (list[1] + list[3]) / 2.0f - scene.scroll->GetBounds()[1];
    scene.scroll->SetContentOffset(0.0f, scene.scroll->GetOffsetY() + middle);
    scene.Frame(0.0f);
    scene.updateSeconds = scene.drawSeconds = 0.0;
    _QNGUIComponent::DrawCalls() = 0;
    return &scene;
}

// The standings received while the middle of the ranking is in view, and the frame that shows
// them: what the player waits for, milliseconds.
void BM_StandingsBuildInView(benchmark::State& state)
{
    WeeklyScene* found = MiddleOfTheRanking(state);
    if (found == nullptr)
        return;
    WeeklyScene& scene = *found;
    for (auto _ : state)
    {
        scene.ReceiveStandings();
        scene.Frame(0.0f);
    }
    state.counters["players"] = scene.panel->GetRankingList()->GetRowCount();
    state.counters["rows_made"] = scene.panel->GetRankingList()->GetSubviewCount();
}
BENCHMARK(BM_StandingsBuildInView)->Unit(benchmark::kMillisecond);

void BM_ScrolledPanelFrame(benchmark::State& state)
{
    WeeklyScene* found = MiddleOfTheRanking(state);
    if (found == nullptr)
        return;
    WeeklyScene& scene = *found;
    for (auto _ : state)
        scene.Frame(1.0f / 60.0f);
    ReportHalves(state, scene);
}
BENCHMARK(BM_ScrolledPanelFrame)->Unit(benchmark::kMicrosecond);

// The same while the list moves: every frame scrolls by a few points, so every row's place is
// worked out again.
void BM_ScrollingPanelFrame(benchmark::State& state)
{
    WeeklyScene* found = MiddleOfTheRanking(state);
    if (found == nullptr)
        return;
    WeeklyScene& scene = *found;
    int step = 0;
    for (auto _ : state)
    {
        // Down and back over 200 points, 4 points a frame.
        step = (step + 1) % 100;
        scene.Frame(1.0f / 60.0f, step < 50 ? 4.0f : -4.0f);
    }
    ReportHalves(state, scene);
}
BENCHMARK(BM_ScrollingPanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
