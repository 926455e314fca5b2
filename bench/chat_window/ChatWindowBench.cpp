// The chat window headless on llvmpipe.
//   RoomScroll: the phone (1334 x 750) shows a room of 100 lines, 20 of them emotes, and scrolls it
//               from the top to the bottom and back, 4 units a frame. CPU time of the thread per
//               frame for the update and the draw submission (median, p90), and how many emote
//               skeletons were loaded while scrolling after the first pass (the rows keep theirs).
//   TabletSmilePanel: a 2x tablet opens the smile panel with every shipped emoji: the resident
//               memory before and after, and the size of the page the emoji are drawn from.

#include "PhoneScene.h"
#include "QNChat.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNFont.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNInputManager.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNNetworkServices.h"
#include "QNRandom.h"
#include "QNSmilePanel.h"
#include "QNTexture2D.h"
#include "QNTimerManager.h"
#include "TiXml.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both benchmarks build a ChatScene, which points the engine's globals at its own objects, signs a
// player in, fills a room through packets of type 61 and shows the chat window. From then on a
// frame is an update followed by a draw, and engine time moves by the fixed kFrame however long
// the frame really takes. The scroll benchmark compares the emote skeletons held by the table's
// cells before and after its frames; the tablet one compares resident memory around the panel's
// opening. The globals have room for one scene, so two must not be alive together.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kLines = 100;
constexpr int kEmoteEvery = 5;  // 20 of the 100 lines are emotes

// Counts only the calling thread, so time spent blocked or in the software rasterizer's worker
// threads stays out of the figure.
double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The second number of statm is the resident set in pages, hence the page size: 25,600 pages of
// 4,096 bytes give 100. If the file can't be opened or parsed, the answer is 0.
double ResidentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The built record is copied into a heap packet because the manager may keep it: a true answer
// from OnRoomEvents means it took ownership, otherwise the packet is deleted here.
void Handle(_QNNetworkPacket& record)
{
    record.Build(61, 0);
    auto* packet = new _QNNetworkPacket(record.GetContentData(), record.GetContentSize());
    if (!g_QNCommunicationManager->OnRoomEvents(packet))
        delete packet;
}

// The signed-in player 42 in the joined room with member 7, the room holding 100 lines, and the
// chat window shown on it. The scene's profile is the default phone, or the 2x tablet.
struct ChatScene : PhoneScene {
    _QNRandom random{2026u};
    _QNEventBus bus;
    _QNTimerManager timers;
    _QNGUIAnimationManager animations;
    _QNInputManager input;
    std::unique_ptr<_QNFileManager> files;
    std::unique_ptr<_QNConfig> config;
    _QNContentCatalog catalog;
    std::unique_ptr<_QNGUI> gui;
    std::unique_ptr<_QNGUIManager> manager;
    _QNNetworkServices services;
    std::unique_ptr<_QNNetworkClient> client;
    std::string folder;
    _QNChat* chat = nullptr;

    explicit ChatScene(bool tablet) : PhoneScene("atlas_ui_font~2x.xml")
    {
        // Without a GL context the scene stays empty and chat stays null, which is what both
        // benchmarks test before they go on.
        if (!started)
            return;
        // Has to come before gui->Start below, which reads the root's size and the UI scale that
        // this changes.
        if (tablet)
            BecomeTablet();
        // mkdtemp replaces the X's in place, so the string must be writable and is kept as the
        // folder's name only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-chat-window-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        if (std::getenv("VELMORA_ASSET_DIR") == nullptr)
            setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSETS, 1);
        textures->LoadAtlas("atlas_ui_outline~2x.xml", 1);
        TiXmlDocument glyphs;
        // The variable can't be null here, since it was given a default above. If the glyph file
        // doesn't load, the fonts are skipped and the scene goes on.
        if (glyphs.LoadFile((std::string(std::getenv("VELMORA_ASSET_DIR")) + "/ui_glyph_data.xml").c_str()) &&
            glyphs.RootElement())
            LoadFontsFrom(*glyphs.RootElement(), 1);
        g_QNRandom = &random;
        g_QNEventBus = &bus;
        g_QNTimerManager = &timers;
        g_QNGUIAnimationManager = &animations;
        g_QNInputManager = &input;
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        config = std::make_unique<_QNConfig>();
        g_QNConfig = config.get();
        catalog.LoadItems();
        g_QNContentCatalog = &catalog;
        gui = std::make_unique<_QNGUI>();
        g_QNGUI = gui.get();
        gui->Start(root->GetWidth(), root->GetHeight(), GetUIScale());
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
        client = std::make_unique<_QNNetworkClient>(&services);
        g_QNNetworkClient = client.get();
        for (int32_t type : {61, 151})
            client->RegisterPacket(type, nullptr, kPacketSession | kPacketSequenced);
        _QNLoginAccount account;
        account.id = 42;
        account.chatChannel = 99;
        client->_session = new _QNMyPlayer(account);
        // The same eight ids that FillRoom's emote lines name.
        for (int id = 4001; id <= 4008; ++id)
            client->_session->GetItems().push_back(id);
        g_QNCommunicationManager = new _QNCommunicationManager();
        g_QNCommunicationManager->ResetChannels();
        // Needs the communication manager in place, as Handle goes through its global, and runs
        // before ShowChat so that the window opens on a full room.
        FillRoom();
        _QNChat::Register();
        manager->ShowChat(nullptr);
        chat = static_cast<_QNChat*>(manager->GetChat());
        // Drawn once a few times, so its pages are decoded before anything is measured.
        for (int i = 0; i < 60; ++i) {
            Update();
            gui->Draw();
        }
        glFinish();
    }

    ~ChatScene()
    {
        // The window goes first, while the communication manager and the other globals still
        // stand. The manager is null if the scene never started.
        if (manager)
            manager->DestroyChat();
        delete g_QNCommunicationManager;
        g_QNCommunicationManager = nullptr;
        g_QNNetworkClient = nullptr;
        client.reset();
        manager.reset();
        g_QNGUIManager = nullptr;
        gui.reset();
        g_QNGUI = nullptr;
        g_QNContentCatalog = nullptr;
        g_QNConfig = nullptr;
        config.reset();
        g_QNFileManager = nullptr;
        files.reset();
        g_QNInputManager = nullptr;
        // The objects behind these last globals are plain members, destroyed only after this body
        // ends, so the pointers are cleared while their targets still exist.
        g_QNGUIAnimationManager = nullptr;
        g_QNTimerManager = nullptr;
        g_QNEventBus = nullptr;
        g_QNRandom = nullptr;
        // With the error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The 2x tablet's logical screen on the same surface (this scene measures memory, not pixels).
    void BecomeTablet()
    {
        DeviceProfile profile;
        std::string error;
        if (!MakeDeviceProfile("tablet", 2, "", profile, error))
            std::abort();
        SetDeviceProfile(profile);
        // The size and scale read next depend on the profile just set, so this order matters.
        ClassifyDevice();
        const ScreenSize logical = GetLogicalScreenSize();
        const float scale = GetUIScale();
        // The viewport is in pixels, the screen and the root in logical units: a side of 1,000
        // units at scale 2 makes 2,000 pixels.
        renderer->SetViewport(0, 0, logical.longSide * scale, logical.shortSide * scale, scale);
        _QNGUIComponent::SetScreen(logical.longSide, logical.shortSide, scale);
        root->SetSize(logical.longSide, logical.shortSide);
    }

    static void FillRoom()
    {
        // The join is handled before the lines, so that member 7 is in the room when its lines
        // arrive. The fields are written in the order the receiver reads them.
        _QNNetworkPacket join(256);
        join.WriteInt(1);
        join.WriteInt(3);
        join.WriteInt(1);
        join.WriteInt(7);
        join.WriteString("Member");
        join.WriteString("photo_member");
        join.WriteByte(3);
        join.WriteByte(1);
        Handle(join);
        _QNNetworkPacket lines(4096);
        lines.WriteInt(kLines);
        for (int i = 0; i < kLines; ++i) {
            lines.WriteInt(2);
            lines.WriteInt(7);
            const std::string text = i % kEmoteEvery == 0 ? "[$" + std::to_string(4001 + (i / kEmoteEvery) % 8) + "]"
                                                          : "Line " + std::to_string(i) + " of the room, with a few words";
            lines.WriteString(text.c_str());
            lines.WriteLong(1700000000 + 60 * i);
        }
        Handle(lines);
    }

    void Update()
    {
        timers.Update(kFrame);
        animations.Update(kFrame);
        gui->Update(kFrame);
    }
};

// The emote skeletons of the message table's cells, shown or kept, by component, with the data
// each shows.
std::map<const _QNGUISkeletalAnimation*, const void*> Figures(const _QNGUITable& table)
{
    std::map<const _QNGUISkeletalAnimation*, const void*> found;
    std::vector<const _QNGUIComponent*> stack;
    for (const _QNGUITableCell* cell : table.GetPool())
        stack.push_back(cell);
    while (!stack.empty()) {
        const _QNGUIComponent* next = stack.back();
        stack.pop_back();
        if (const auto* figure = dynamic_cast<const _QNGUISkeletalAnimation*>(next))
            found[figure] = figure->GetSkeleton();
        for (int i = 0; i < next->GetSubviewCount(); ++i)
            stack.push_back(next->GetSubview(i));
    }
    return found;
}

void BM_RoomScroll(benchmark::State& state)
{
    ChatScene scene(false);
    _QNGUITable* table = scene.chat != nullptr ? scene.chat->GetMessageTable() : nullptr;
    if (table == nullptr || !table->_visible) {
        state.SkipWithError("no headless context or no room");
        return;
    }
    // The furthest offset the table can scroll to, or 0 when the content fits in its height.
    const float end = std::max(0.0f, table->GetContentHeight() - table->GetHeight());
    float offset = 0.0f, step = 4.0f;
    // Moves one step, turning round at either end. With an end of 10 the offsets run 4, 8, 10, 6,
    // 2, 0 and then down again. Answers the thread's milliseconds for the update and draw alone;
    // placing the table and clearing the screen come before the clock starts.
    auto frame = [&]() {
        offset += step;
        if (offset >= end || offset <= 0.0f) {
            offset = std::clamp(offset, 0.0f, end);
            step = -step;
        }
        table->SetContentOffset(0.0f, offset);
        _QNRenderer::GLState().Invalidate();
        glClear(GL_COLOR_BUFFER_BIT);
        const double start = ThreadSeconds();
        scene.Update();
        scene.gui->Draw();
        const double spent = (ThreadSeconds() - start) * 1e3;
        // Waits for the drawing after the clock has been read, so a backlog can't slow the
        // submission of a later frame.
        glFinish();
        return spent;
    };
    // One pass down and back makes every row's cell once.
    for (int i = 0; i < 2 * int(end / 4.0f) + 2; ++i)
        frame();
    const auto before = Figures(*table);
    std::vector<double> frames;
    for (auto _ : state)
        frames.push_back(frame());
    const auto after = Figures(*table);
    int loads = 0;
    // A load is a figure that wasn't there before, or one that now shows other data.
    for (const auto& [figure, data] : after) {
        auto was = before.find(figure);
        loads += was == before.end() || was->second != data ? 1 : 0;
    }
    std::sort(frames.begin(), frames.end());
    // With the 1,200 iterations set below, the sorted list is read at 600 for the median and at
    // 1,080 for the p90.
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p90_ms"] = frames[frames.size() * 9 / 10];
    state.counters["skeleton_loads"] = loads;
    state.counters["emote_figures"] = double(after.size());
    state.counters["scroll_px"] = end;
}
// A fixed count also spares the trial runs the library would otherwise use to choose one, each of
// which would build the scene again.
BENCHMARK(BM_RoomScroll)->Unit(benchmark::kMicrosecond)->Iterations(1200);

void BM_TabletSmilePanel(benchmark::State& state)
{
    ChatScene scene(true);
    if (scene.chat == nullptr) {
        state.SkipWithError("no headless context");
        return;
    }
    const double before = ResidentMegabytes();
    for (auto _ : state) {
        scene.chat->ToggleSmilePanel();
        // Half a second of engine time, drawn, so that what the panel needs is in memory before
        // the second reading.
        for (int i = 0; i < 30; ++i) {
            scene.Update();
            scene.gui->Draw();
        }
        glFinish();
    }
    const double after = ResidentMegabytes();
    const _QNFont* emoji = FindFont("5");
    const _QNTexture2D* page = emoji != nullptr ? emoji->GetTexture() : nullptr;
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_mb"] = after;
    if (page != nullptr) {
        state.counters["emoji_page_w"] = page->GetPixelWidth();
        state.counters["emoji_page_h"] = page->GetPixelHeight();
        // Computed at four bytes a pixel, not measured: a page of 2,048 x 2,048 would give 16.
        state.counters["emoji_page_mb"] = double(page->GetPixelWidth()) * page->GetPixelHeight() * 4 / (1024.0 * 1024.0);
    }
    state.counters["emoji_glyphs"] = emoji != nullptr ? double(emoji->OwnedNodeCount()) : 0.0;
}
// One iteration only, because the panel is toggled: a second pass would toggle it back.
BENCHMARK(BM_TabletSmilePanel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
