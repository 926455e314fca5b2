// Run on a private session bus (dbus-run-session): a notification server of the test's own records
// what the game asks it to show and answers with the "default" action, as a click would.

#include "MainLoop.h"
#include "NotificationCenter.h"
#include "QNPlatformClock.h"
#include "RecordingNotificationServer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using RecordingServer = testsupport::RecordingNotificationServer;

struct RecordingEngine : NotificationEngine
{
    void DeliverIntent(NotificationIntent intent) override { codes.push_back(intent.code); }
    void OnMailingOpened(int32_t) override {}
    std::string GetText(const std::string& key) override { return key == "WeeklyNotification1" ? "Come back" : key; }
    bool GetBonus(double& seconds, int& money) override
    {
        seconds = 60.0;
        money = 0;
        return true;
    }
    std::string GetSoundPath(const std::string& file) override { return "/sounds/" + file; }
    std::vector<uint32_t> codes;
};

TEST(DesktopNotifications, ADueReminderReachesTheServerAndItsActionOpensItsScreen)
{
    RecordingServer server;
    ASSERT_TRUE(server.Owned()) << "no private session bus: run under dbus-run-session";
    RecordingEngine engine;
    NotificationCenter::SetEngine(&engine);
    PlatformEnableVirtualClock(1780000000);

    // The window is minimised: the bonus reminder falls due a minute later.
    NotificationCenter::registerBonusNotification();
    PlatformAdvanceVirtualClock(61.0);
    NotificationCenter::sharedInstance()->CheckDue();

    MainLoop& loop = *MainLoop::sharedInstance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine.codes.empty() && std::chrono::steady_clock::now() < deadline)
        loop.RunOnce(0.05);

    const std::vector<RecordingServer::Shown> shown = server.Received();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].body.rfind("BonusNotificationTimeout", 0), 0u) << shown[0].body;
    EXPECT_EQ(shown[0].sound, "/sounds/notification_sound.mp3");
    EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", "Open"}));
    // The click opens the shop's free coins with a video: the bonus reminder's intent.
    EXPECT_EQ(engine.codes, std::vector<uint32_t>{0x1A001});

    NotificationCenter::dispose();
    NotificationCenter::SetEngine(nullptr);
    MainLoop::dispose();
    PlatformDisableVirtualClock();
}

}  // namespace
