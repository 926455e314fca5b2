/*
 * Checks the engine root through the global service pointers it sets up: what a start creates,
 * what a stop clears, and what the background, foreground, update, draw and save calls do in
 * between. Many tests replace the fixture's root with core.reset() followed by Start(), in that
 * order, because the globals have room for one set of services. Files saved in the fixture's home
 * outlive such a restart, which is how a later run differs from a first one. Tests that need time
 * to pass use the virtual clock and switch it off again before they end.
 */
#include "CoreFixture.h"
#include "QNClock.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNGUI.h"
#include "QNGUIManager.h"
#include "QNIntent.h"
#include "QNHTTPManager.h"
#include "QNInputManager.h"
#include "QNLocalization.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNRenderer.h"
#include "QNResourceManager.h"
#include "QNSoundManager.h"
#include "QNTextureManager.h"
#include "QNTimerManager.h"
#include "QNUserTracker.h"
#include "TCPClient.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

TEST_F(CoreTest, StartsTheServicesAndStopsThemAll)
{
    EXPECT_EQ(g_QNCore, core.get());
    for (void* service : std::initializer_list<void*>{g_QNEventBus, g_QNFileManager, g_QNHTTPManager, g_QNResourceManager,
                                                       g_QNConfig, g_QNLocalization, g_QNTimerManager, g_QNTextureManager,
                                                       g_QNRenderer, g_QNRandom, g_QNNetworkClient, g_QNSoundManager,
                                                       g_QNUserTracker, g_QNInputManager, g_QNGUI})
        EXPECT_NE(service, nullptr);
    EXPECT_FALSE(core->IsFinishInitPending());  // the second phase ran at the end of Init
    core.reset();
    // The root's own global is on this list too: it has to be cleared along with those of the
    // services, or later code would find a pointer to a deleted root.
    for (void* service : std::initializer_list<void*>{g_QNCore, g_QNEventBus, g_QNFileManager, g_QNHTTPManager,
                                                       g_QNResourceManager, g_QNConfig, g_QNLocalization, g_QNTimerManager,
                                                       g_QNTextureManager, g_QNRenderer, g_QNRandom, g_QNNetworkClient,
                                                       g_QNSoundManager, g_QNUserTracker, g_QNInputManager, g_QNGUI})
        EXPECT_EQ(service, nullptr);
}

TEST_F(CoreTest, RestartAfterThePlatformDisposedItsServerConnection)
{
    // The view disposes the shared transport before it destroys the old root.
    ASSERT_NE(g_QNNetworkClient, nullptr);
    // The transport goes away while the client still exists, so both the save and the teardown
    // below have to cope without it.
    TCPClient::dispose();
    core->SaveState();
    core.reset();
    EXPECT_EQ(TCPClient::sharedInstanceIfAny(), nullptr);  // the old client did not bring it back
    Start();
    // The restart made a new client, so the transport must report to that one; a delegate kept
    // from the old root would be a dangling pointer.
    EXPECT_EQ(TCPClient::sharedInstance()->GetDelegate(), g_QNNetworkClient);
}

TEST_F(CoreTest, LongAbsenceSignsOutBeforeAnnouncingTheReturn)
{
    // The time away is in seconds between the two calls. The third case shows that a long absence
    // without a session posts no sign-in intent and leaves the disconnect reason alone.
    struct Case { double away; bool signedIn; bool signedInAfter; };
    const Case cases[] = {
        {301.0, true, false},
        {300.0, true, true},  // exactly the keep-alive keeps the login
        {301.0, false, false},
    };
    g_QNEventBus->Subscribe(kEventEnteredForeground,
                            new _QNDefaultCallback<Recorder>(&recorder, &Recorder::Foreground));
    bool signedInAtEvent = false;
    std::uint64_t intentAtEvent = 0;  // no screen takes it: it waits in the queue
    // The state is sampled while the return is being announced, not afterwards; a check after
    // OnEnterForeground() could not tell which came first.
    recorder.onEvent = [&](int) {
        signedInAtEvent = g_QNNetworkClient->HasSession();
        intentAtEvent = g_QNGUIManager->GetIntentCount() ? g_QNGUIManager->GetIntent(0)->GetCode() : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        g_QNNetworkClient->_session = c.signedIn ? new _QNMyPlayer() : nullptr;
        g_QNNetworkClient->_stopped = !c.signedIn;  // signed in means connected
        // Preset to something other than kReasonNone, so that the check below can tell a sign-out,
        // which resets the reason, from a case that did not touch it.
        g_QNNetworkClient->_reason = kReasonConnectionBroken;
        PlatformEnableVirtualClock(PlatformWallClock());
        PlatformAdvanceVirtualClock(1.0);  // the stamp is not 0
        core->OnEnterBackground();
        PlatformAdvanceVirtualClock(c.away);
        core->OnEnterForeground();
        PlatformDisableVirtualClock();
        EXPECT_EQ(g_QNNetworkClient->HasSession(), c.signedInAfter);
        EXPECT_EQ(signedInAtEvent, c.signedInAfter);
        EXPECT_EQ(intentAtEvent, c.signedIn && !c.signedInAfter ? 0x4002u : 0u);  // sign in again, before 71
        // Posting null drops the waiting intent. Without it the 300 s case would still find the
        // 0x4002 of the first case at index 0, where it expects an empty queue.
        g_QNGUIManager->PostIntent(nullptr);
        EXPECT_EQ(g_QNNetworkClient->_reason, c.signedIn && !c.signedInAfter ? kReasonNone : kReasonConnectionBroken);
        // In the 300 s case the session made above is still there and must be freed here; in the
        // other two cases the pointer is null and delete does nothing.
        delete g_QNNetworkClient->_session;
        g_QNNetworkClient->_session = nullptr;
    }
}

TEST_F(CoreTest, FirstRunTakesTheDeviceLanguageAndItsDefaults)
{
    struct Case { const char* device; int language; int variant; int channel; };
    // The entry pt_BR shows that a region suffix does not hinder the match, and ja that a language
    // without a translation ends at 0, just as C does. Chat channel 2 goes with ru alone here.
    const Case cases[] = {
        {"ru", 1, _QNCore::kVariantNarde, 2},
        {"tr", 3, _QNCore::kVariantTavla, 1},
        {"de", 2, 1, 1},
        {"pt_BR", 4, 1, 1},
        {"C", 0, 1, 1},  // no preferred language: English
        {"ja", 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // Declared before the restart, because the language is picked while the root starts.
        DeviceLanguage device(c.device);
        core.reset();  // nothing saved: still a first run
        Start();
        EXPECT_FALSE(g_QNConfig->_fileFound);
        EXPECT_EQ(g_QNConfig->GetLanguage(), c.language);
        EXPECT_EQ(g_QNConfig->_trainingVariant, c.variant);
        EXPECT_EQ(g_QNConfig->_friendlyMatchVariant, c.variant);
        EXPECT_EQ(g_QNConfig->_publicChatChannel, c.channel);
    }
}

TEST_F(CoreTest, LaterRunsKeepTheChosenLanguageAndVariants)
{
    {
        // The first run happens on a Russian device and is saved. The block ends that device's
        // scope before the Turkish one below begins.
        DeviceLanguage device("ru");
        core.reset();
        Start();
        core->SaveState();
    }
    DeviceLanguage device("tr");
    core.reset();
    Start();
    EXPECT_TRUE(g_QNConfig->_fileFound);
    // A first run on tr would give 3, so the 1 proves that the saved file wins over the device.
    EXPECT_EQ(g_QNConfig->GetLanguage(), 1);
    EXPECT_EQ(g_QNConfig->_trainingVariant, _QNCore::kVariantNarde);
    EXPECT_EQ(g_QNConfig->_publicChatChannel, 2);

    // Saved options without a language: the language and the chat channel follow the device,
    // the variants stay what the player had.
    g_QNConfig->SetLanguage(-1);
    g_QNConfig->_trainingVariant = g_QNConfig->_friendlyMatchVariant = 2;
    core->SaveState();
    core.reset();
    Start();
    // The device is still tr, so the missing language becomes 3 and the chat channel goes from 2
    // to 1, the same values a first run gives.
    EXPECT_EQ(g_QNConfig->GetLanguage(), 3);
    EXPECT_EQ(g_QNConfig->_trainingVariant, 2);
    EXPECT_EQ(g_QNConfig->_friendlyMatchVariant, 2);
    EXPECT_EQ(g_QNConfig->_publicChatChannel, 1);
}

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
        recorder.events.clear();
        Schedule(0.09f);
        core->Update(0.0f);  // the timer joins
        int updates = 0;
        // The limit of 10 turns a timer that does not fire into a failed check instead of an
        // endless loop.
        while (Ticks() == 0 && updates < 10) {
            core->Update(0.2f);
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesToFire) << c.clamp << c.active;
    }
}

TEST_F(CoreTest, DrawsOnlyWhileActive)
{
    // The first byte is the red part of the first pixel, enough to tell red, 255, from black, 0.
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
    // The file is looked up inside the callback, since a check after OnEnterBackground() would
    // pass in either order.
    recorder.onEvent = [&](int id) {
        if (id == kEventEnteredBackground)
            savedBeforeEvent = std::filesystem::exists(vision);
    };
    g_QNEventBus->Subscribe(kEventEnteredBackground,
                            new _QNDefaultCallback<Recorder>(&recorder, &Recorder::Background));
    g_QNEventBus->Subscribe(kEventEnteredForeground,
                            new _QNDefaultCallback<Recorder>(&recorder, &Recorder::Foreground));
    EXPECT_EQ(core->GetBackgroundStamp(), 0.0f);
    PlatformEnableVirtualClock(PlatformWallClock());
    PlatformAdvanceVirtualClock(2.5);
    core->OnEnterBackground();
    EXPECT_TRUE(savedBeforeEvent);
    // Compared while the virtual clock is still on: it moves only when advanced, so the stamp and
    // the present time are exactly equal.
    EXPECT_EQ(core->GetBackgroundStamp(), _QNClock::Now());
    PlatformDisableVirtualClock();
    core->OnEnterForeground();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"70", "71"}));
}

TEST_F(CoreTest, ForegroundSchedulesADueUsageReport)
{
    PlatformEnableVirtualClock(PlatformWallClock() + 1);
    g_QNUserTracker->CountGame(1);
    // Timers of the start-up (the store's request for its products) may be waiting.
    const size_t started = g_QNTimerManager->GetTimerCount();
    core->OnEnterForeground();
    EXPECT_EQ(g_QNTimerManager->GetTimerCount(), started);  // not due yet
    // One day and one minute later the report is due, and the return adds one timer to those
    // counted before.
    PlatformAdvanceVirtualClock(86400.0 + 60.0);
    core->OnEnterForeground();
    EXPECT_EQ(g_QNTimerManager->GetTimerCount(), started + 1);
    PlatformDisableVirtualClock();
}

TEST_F(CoreTest, TerminationSavesTheOptionsAndTheUsageCounters)
{
    g_QNUserTracker->CountGame(0);
    g_QNConfig->_musicVolume = 40;
    core->SaveState();
    core.reset();
    // The size is exact, so a change to the saved fields must change this number as well.
    EXPECT_EQ(ReadFile(home.Data() / "vision.bin").size(), 36u);
    // The next start reads the options back.
    core = std::make_unique<_QNCore>();
    core->Init();
    EXPECT_TRUE(g_QNConfig->_fileFound);
    EXPECT_EQ(g_QNConfig->_musicVolume, 40);
}

TEST_F(CoreTest, SecondPhaseRunsOncePerArming)
{
    EXPECT_FALSE(core->IsFinishInitPending());
    // Init has already used up its arming, so this call finds nothing to do and must leave the
    // flag down.
    core->FinishInit();
    EXPECT_FALSE(core->IsFinishInitPending());
    core->ArmFinishInit();
    EXPECT_TRUE(core->IsFinishInitPending());
    core->FinishInit();
    EXPECT_FALSE(core->IsFinishInitPending());
}

TEST_F(CoreTest, NameAndVersionKeepTheirValueOnEmptyText)
{
    core->SetAppName("Velmora");
    core->SetVersion("1.2.3");
    // Null and empty text both count as no value. The null case is tried on the name alone.
    core->SetAppName(nullptr);
    core->SetAppName("");
    core->SetVersion("");
    EXPECT_EQ(core->GetAppName(), "Velmora");
    EXPECT_EQ(core->GetVersion(), "1.2.3");
}

}  // namespace
