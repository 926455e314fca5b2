/*
 * Runs a complete engine core on a headless GL surface and checks its life cycle: start and stop
 * of the services, frame steps, drawing, background and foreground changes, and saved state. The
 * fixture points the data folders at a temporary home before the core starts, and ends the core
 * before the surface goes. A recorder collects timer ticks and bus events as text in one list, so
 * tests can compare both their number and their order. Tests that depend on time switch to a
 * virtual clock and switch it off again at their end.
 */
#include "HeadlessSurface.h"
#include "QNCallback.h"
#include "QNClock.h"
#include "QNConfig.h"
#include "QNCore.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNLocalization.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNRenderer.h"
#include "QNResourceManager.h"
#include "QNSoundManager.h"
#include "QNTextureManager.h"
#include "QNTimerManager.h"
#include "QNUserTracker.h"
#include "RootTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

// Runs during static initialisation, before any test can open an audio device, and selects OpenAL
// Soft's silent output. The last argument 0 keeps a driver choice already set in the environment.
const bool kNullOutput = [] {
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// Receives callbacks through member pointers. Event ids are stored as decimal text beside the word
// "tick"; a tick goes straight into the list and does not call onEvent.
struct Recorder
{
    std::vector<std::string> events;
    std::function<void(int)> onEvent;
    void Background(void*) { Note(kEventEnteredBackground); }
    void Foreground(void*) { Note(kEventEnteredForeground); }
    void Tick(void*) { events.push_back("tick"); }
    void Note(int id)
    {
        events.push_back(std::to_string(id));
        if (onEvent)
            onEvent(id);
    }
};

// A started engine root on a small headless GL context.
class CoreTest : public ::testing::Test
{
protected:
    // The context is made current and bound before Init, so GL work done during the start has
    // somewhere to go. If the surface can't be made, the test body is skipped, but TearDown still
    // runs and copes with an empty core.
    void SetUp() override
    {
        ASSERT_TRUE(surface.Create(64, 32)) << surface.Error();
        surface.MakeCurrent();
        surface.Bind();
        core = std::make_unique<_QNCore>();
        core->width = 32.0f;
        core->height = 16.0f;
        core->contentScale = 2.0f;
        core->Init();
    }
    void TearDown() override
    {
        // The core goes while its GL context still exists, and before the recorder that its
        // callbacks point to.
        core.reset();
        surface.Destroy();
    }
    void Schedule(float interval)
    {
        g_QNTimerManager->Schedule(new _QNDefaultCallback<Recorder>(&recorder, &Recorder::Tick), nullptr, false, interval);
    }
    int Ticks() const { return static_cast<int>(std::count(recorder.events.begin(), recorder.events.end(), "tick")); }

    // Its constructor sets the data folder variables, so they are in place before SetUp starts the
    // core.
    TempHome home;
    HeadlessSurface surface;
    std::unique_ptr<_QNCore> core;
    Recorder recorder;
};

// Ends the core in the middle of the test; the later reset in TearDown then finds nothing to do.
// The list of services is written out twice because an initializer list copies the pointers, and
// the first copy would not show that the globals were cleared.
TEST_F(CoreTest, StartsTheServicesAndStopsThemAll)
{
    EXPECT_EQ(g_QNCore, core.get());
    for (void* service : std::initializer_list<void*>{g_QNEventBus, g_QNFileManager, g_QNHTTPManager, g_QNResourceManager,
                                                       g_QNConfig, g_QNLocalization, g_QNTimerManager, g_QNTextureManager,
                                                       g_QNRenderer, g_QNRandom, g_QNSoundManager, g_QNUserTracker})
        EXPECT_NE(service, nullptr);
    EXPECT_FALSE(core->IsFinishInitPending());  // the second phase ran at the end of Init
    core.reset();
    for (void* service : std::initializer_list<void*>{g_QNCore, g_QNEventBus, g_QNFileManager, g_QNHTTPManager,
                                                       g_QNResourceManager, g_QNConfig, g_QNLocalization, g_QNTimerManager,
                                                       g_QNTextureManager, g_QNRenderer, g_QNRandom, g_QNSoundManager,
                                                       g_QNUserTracker})
        EXPECT_EQ(service, nullptr);
}

// Measures the clamp by counting the updates of 0.2 s that a 0.09 s timer needs. Clamped, one step
// gives 0.05 s and the second reaches 0.10 s; unclamped, the first step is enough.
TEST_F(CoreTest, FrameStepIsClampedDuringAScreenSwitch)
{
    struct Case { bool clamp; bool active; int updatesToFire; };
    const Case cases[] = {
        {true, true, 2},    // 0.2 s counts as 0.05 s: two steps pass 0.09 s
        {false, true, 1},
        {true, false, 2},   // timers run while inactive too
        {false, false, 1},
    };
    for (const Case& c : cases) {
        core->SetClamped(c.clamp);
        core->SetActive(c.active);
        // Drops the tick of the previous case, which would otherwise end the loop below before its
        // first step.
        recorder.events.clear();
        Schedule(0.09f);
        core->Update(0.0f);  // the timer joins
        int updates = 0;
        // The limit of 10 turns a timer that never fires into a failed count instead of an endless
        // loop.
        while (Ticks() == 0 && updates < 10) {
            core->Update(0.2f);
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesToFire) << c.clamp << c.active;
    }
}

// Paints the surface red by hand, so the first byte tells whether Draw touched it: 255 while
// inactive, 0 after an active draw.
TEST_F(CoreTest, DrawsOnlyWhileActive)
{
    auto pixel = [&] { return surface.ReadPixels()[0]; };
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    core->SetActive(false);
    core->Draw();
    EXPECT_EQ(pixel(), 255);  // untouched
    core->SetActive(true);
    core->Draw();
    EXPECT_EQ(pixel(), 0);  // cleared to black
}

TEST_F(CoreTest, BackgroundSavesFirstThenAnnounces)
{
    std::filesystem::path vision = home.Data() / "vision.bin";
    bool savedBeforeEvent = false;
    // Looks for the saved file from inside the event handler, since after the call returns the
    // order of saving and announcing can no longer be seen.
    recorder.onEvent = [&](int id) {
        if (id == kEventEnteredBackground)
            savedBeforeEvent = std::filesystem::exists(vision);
    };
    g_QNEventBus->Subscribe(kEventEnteredBackground,
                            new _QNDefaultCallback<Recorder>(&recorder, &Recorder::Background));
    g_QNEventBus->Subscribe(kEventEnteredForeground,
                            new _QNDefaultCallback<Recorder>(&recorder, &Recorder::Foreground));
    EXPECT_EQ(core->GetBackgroundStamp(), 0.0f);
    // The stamp is compared for exact equality with the current time, so the test uses a clock
    // that it moves itself.
    PlatformEnableVirtualClock(PlatformWallClock());
    PlatformAdvanceVirtualClock(2.5);
    core->OnEnterBackground();
    EXPECT_TRUE(savedBeforeEvent);
    EXPECT_EQ(core->GetBackgroundStamp(), _QNClock::Now());
    PlatformDisableVirtualClock();
    core->OnEnterForeground();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"70", "71"}));
}

// The first return to the foreground must schedule nothing. After the clock moves on by a day and
// a minute, 86460 s, the same call must add exactly one timer.
TEST_F(CoreTest, ForegroundSchedulesADueUsageReport)
{
    PlatformEnableVirtualClock(PlatformWallClock() + 1);
    g_QNUserTracker->CountGame(1);
    core->OnEnterForeground();
    EXPECT_EQ(g_QNTimerManager->GetTimerCount(), 0u);  // not due yet
    PlatformAdvanceVirtualClock(86400.0 + 60.0);
    core->OnEnterForeground();
    EXPECT_EQ(g_QNTimerManager->GetTimerCount(), 1u);
    PlatformDisableVirtualClock();
}

TEST_F(CoreTest, TerminationSavesTheOptionsAndTheUsageCounters)
{
    g_QNUserTracker->CountGame(0);
    g_QNConfig->_musicVolume = 40;
    core->SaveState();
    // The old core must be gone before the next one is built: assigning directly would construct
    // the new core first and only then destroy the old one, while both use the same globals.
    core.reset();
    EXPECT_EQ(ReadFile(home.Data() / "vision.bin").size(), 36u);
    // The next start reads the options back.
    core = std::make_unique<_QNCore>();
    core->Init();
    EXPECT_TRUE(g_QNConfig->_fileFound);
    EXPECT_EQ(g_QNConfig->_musicVolume, 40);
}

// FinishInit clears the pending mark and is harmless when nothing is pending; only ArmFinishInit
// sets the mark again.
TEST_F(CoreTest, SecondPhaseRunsOncePerArming)
{
    EXPECT_FALSE(core->IsFinishInitPending());
    core->FinishInit();
    EXPECT_FALSE(core->IsFinishInitPending());
    core->ArmFinishInit();
    EXPECT_TRUE(core->IsFinishInitPending());
    core->FinishInit();
    EXPECT_FALSE(core->IsFinishInitPending());
}

// Empty text is ignored instead of clearing the value, and for the name a null pointer is too.
TEST_F(CoreTest, NameAndVersionKeepTheirValueOnEmptyText)
{
    core->SetAppName("Velmora");
    core->SetVersion("1.2.3");
    core->SetAppName(nullptr);
    core->SetAppName("");
    core->SetVersion("");
    EXPECT_EQ(core->GetAppName(), "Velmora");
    EXPECT_EQ(core->GetVersion(), "1.2.3");
}

}  // namespace
