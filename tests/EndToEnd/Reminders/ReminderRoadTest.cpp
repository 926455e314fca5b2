// Run on a private session bus (dbus-run-session): the whole program in a window of a virtual X
// server, the window hidden by xdotool as a desktop does when it is minimised, so the game arms its
// weekly reminder; the program's wall clock (libfaketime, through a file of this test's) is then
// moved to the Monday evening it falls due, and a recording notification server of the test's gets
// the reminder, text and sound hint, and clicks it. Restored, the window shows again, and the
// program ends well when its script does.

#include "RecordingNotificationServer.h"
#include "XdotoolRoad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kFakeTime = VELMORA_FAKETIME;

// The program's wall clock from now on: "@" and the date, from which it runs on.
void SetClock(const std::string& file, const std::string& date)
{
    std::ofstream(file, std::ios::trunc) << "@" << date << "\n";
}

// The window's id once the program has mapped it.
std::string FindWindow(const std::string& display)
{
    const std::optional<std::string> found = RunOn(display, {"xdotool", "search", "--onlyvisible", "--name", "^Velmora$"});
    return found && !found->empty() ? found->substr(0, found->find('\n')) : std::string();
}

// Until the condition holds, at most `seconds` (a bound for a stuck run only).
template <class Condition>
bool Within(double seconds, Condition condition)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition())
    {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ReminderRoad, AMinimisedWindowsWeeklyReminderReachesTheDesktop)
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(bus && *bus) << "no private session bus: run under dbus-run-session";
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    ASSERT_TRUE(std::filesystem::exists(kFakeTime)) << "needs libfaketime (scripts/packages.txt: faketime)";
    testsupport::RecordingNotificationServer server;
    ASSERT_TRUE(server.Owned());

    const std::string work = FreshFolder("reminder");
    const std::string clock = work + "/clock.txt";
    SetClock(clock, "2026-12-21 09:00:00");  // a Monday morning
    // The menu, then a key the menu ignores, whose announcement tells this test the engine runs;
    // a second one, played once the reminder has come, ends the run.
    std::ofstream(work + "/reminder.script") << "# the reminder road\nscreen 0 within 300\n60 key right\n61 key left\n61 quit\n";
    XvfbDisplay display;
    ASSERT_TRUE(display.Start(work)) << "Xvfb did not start: " << Contents(work + "/xvfb.txt");
    Child program;
    ASSERT_TRUE(program.Start({VELMORA_PROGRAM, "--device", "phone", "--scale", "1", "--script", work + "/reminder.script"},
                              {"DISPLAY=" + display.Name(), "HOME=" + work, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                               "VELMORA_DATA_DIR=", "VELMORA_CACHE_DIR=", "SDL_VIDEODRIVER=x11",
                               // No sound device: OpenAL's silent one paces its mixing by the date,
                               // and a jump of a week would leave it mixing a week of silence.
                               "ALSOFT_DRIVERS=none",
                               "TZ=UTC", "LANG=C", "LC_ALL=", "LD_PRELOAD=" + std::string(kFakeTime),
                               "FAKETIME_TIMESTAMP_FILE=" + clock, "FAKETIME_NO_CACHE=1",
                               // Frames and timers keep real time; only the date moves.
                               "FAKETIME_DONT_FAKE_MONOTONIC=1"},
                              work, work + "/out.txt"));
    const auto output = [&] { return Contents(work + "/out.txt"); };
    const auto announced = [&](const std::string& step) {
        return output().find("velmora: awaiting " + step + "\n") != std::string::npos;
    };
    std::string window;
    ASSERT_TRUE(Within(300, [&] {
        return program.Poll() >= 0 || (announced("key right") && !(window = FindWindow(display.Name())).empty());
    }) && !window.empty()) << output();
    // Keys go to the window under the pointer (no window manager gives focus here).
    ASSERT_TRUE(RunOn(display.Name(), {"xdotool", "mousemove", "--window", window, "20", "20", "key", "Right"}))
        << output();

    // Minimised: no window manager iconifies here, so the window goes as an iconified one does.
    ASSERT_TRUE(RunOn(display.Name(), {"xdotool", "windowunmap", window})) << output();
    // Due next Monday at 20:00 local. Until the program has seen the window go, a jump can come
    // too early for it: every further Monday evening is tried in turn (a bound, not a pace).
    int weeks = 0;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    const bool shown = Within(600, [&] {
        if (!server.Received().empty() || program.Poll() >= 0)
            return true;
        if (std::chrono::steady_clock::now() - last > std::chrono::seconds(3))
        {
            last = std::chrono::steady_clock::now();
            ++weeks;
            const int day = 21 + 7 * weeks;  // December has 31 days; January follows
            SetClock(clock, day <= 31 ? "2026-12-" + std::to_string(day) + " 20:00:00"
                                      : "2027-01-" + (day - 31 < 10 ? "0" : std::string()) + std::to_string(day - 31) +
                                            " 20:00:00");
        }
        return false;
    });
    ASSERT_TRUE(shown) << output();
    ASSERT_LT(program.Poll(), 0) << "the program ended: " << output();
    const std::vector<testsupport::RecordingNotificationServer::Shown> received = server.Received();
    ASSERT_GE(received.size(), 1u);
    const std::set<std::string> weekly = {"The board is set. Fancy a game of backgammon?",
                                          "Your opponents miss you. Come back for a match!",
                                          "A new week, new games: roll the dice!",
                                          "Keep your skills sharp: play a quick game tonight.",
                                          "The checkers are waiting for your next move."};
    EXPECT_TRUE(weekly.count(received[0].body)) << received[0].body;
    EXPECT_EQ(std::filesystem::path(received[0].sound).filename(), "notification_sound.mp3") << received[0].sound;
    EXPECT_TRUE(std::filesystem::is_regular_file(received[0].sound)) << received[0].sound;
    EXPECT_EQ(received[0].actions.empty() ? "" : received[0].actions[0], "default");

    // Restored: the window shows again, and its script's last move ends the run well.
    ASSERT_TRUE(RunOn(display.Name(), {"xdotool", "windowmap", window})) << output();
    ASSERT_TRUE(Within(120, [&] { return !FindWindow(display.Name()).empty(); })) << output();
    ASSERT_TRUE(Within(120, [&] { return announced("key left"); })) << output();
    // The window that went took the keyboard with it: it gets it back first.
    ASSERT_TRUE(RunOn(display.Name(), {"xdotool", "windowfocus", "--sync", window, "mousemove", "--window", window, "40",
                                       "40", "key", "Left"}))
        << output();
    int status = -1;
    EXPECT_TRUE(Within(300, [&] { return (status = program.Poll()) >= 0; })) << output();
    EXPECT_EQ(status, 0) << output();
    EXPECT_EQ(output().find("Not shown"), std::string::npos) << output();
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

}  // namespace
