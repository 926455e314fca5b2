// Run on a private session bus (dbus-run-session): the whole program in a window of a virtual X
// server, the window hidden by xdotool as a desktop does when it is minimised, so the game arms its
// reminders; the program's wall clock (libfaketime, through a file of this test's) is then moved to
// when one falls due, and a recording notification server of the test's gets the reminder, text and
// sound hint, and clicks it. The click brings the window back, and the program ends well when its
// script does.

#include "RecordingNotificationServer.h"
#include "RoadGameServer.h"
#include "XdotoolRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kFakeTime = VELMORA_FAKETIME;

// Seconds since the epoch of "YYYY-MM-DD HH:MM:SS" in UTC, the program's zone here.
int64_t Epoch(const std::string& date)
{
    std::tm parts{};
    strptime(date.c_str(), "%Y-%m-%d %H:%M:%S", &parts);
    return static_cast<int64_t>(timegm(&parts));
}

std::string Date(int64_t epoch)
{
    const std::time_t time = static_cast<std::time_t>(epoch);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The program's wall clock from now on: "@" and the date, from which it runs on.
void SetClock(const std::string& file, int64_t epoch)
{
    std::ofstream(file, std::ios::trunc) << "@" << Date(epoch) << "\n";
}

// The sanitizer's allocator reads the clock while it holds its lock, to pace giving memory back
// to the system; under libfaketime that first read initialises the library, which allocates, and
// the program hangs at start. The pacing is off for the program here (no effect without ASan).
std::string ClockSafeSanitizerOptions()
{
    const char* inherited = std::getenv("ASAN_OPTIONS");
    return "ASAN_OPTIONS=" + std::string(inherited ? inherited : "") + ":allocator_release_to_os_interval_ms=-1";
}

class ReminderRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(bus && *bus) << "no private session bus: run under dbus-run-session";
        ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
        ASSERT_TRUE(std::filesystem::exists(kFakeTime)) << "needs libfaketime (scripts/packages.txt: faketime)";
        ASSERT_TRUE(_notifications.Owned());
    }

    // The program in a window of a fresh display, in `work`, playing `script`, its clock at `start`;
    // `options` go before the script's.
    void Start(const std::string& work, const std::string& script, int64_t start,
               const std::vector<std::string>& options = {})
    {
        _work = work;
        _clock = work + "/clock.txt";
        SetClock(_clock, start);
        std::ofstream(work + "/reminder.script") << script;
        ASSERT_TRUE(_display.Start(work)) << "Xvfb did not start: " << Contents(work + "/xvfb.txt");
        std::vector<std::string> arguments = {VELMORA_PROGRAM};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {"--device", "phone", "--scale", "1", "--script", work + "/reminder.script"});
        ASSERT_TRUE(_program.Start(arguments,
                                   {"DISPLAY=" + _display.Name(), "HOME=" + work, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                    "VELMORA_DATA_DIR=", "VELMORA_CACHE_DIR=", "SDL_VIDEODRIVER=x11",
                                    // No sound device: OpenAL's silent one paces its mixing by the date,
                                    // and a jump of a week would leave it mixing a week of silence.
                                    "ALSOFT_DRIVERS=none", "TZ=UTC", "LANG=C", "LC_ALL=",
                                    "LD_PRELOAD=" + std::string(kFakeTime), "FAKETIME_TIMESTAMP_FILE=" + _clock,
                                    ClockSafeSanitizerOptions(),
                                    "FAKETIME_NO_CACHE=1",
                                    // Frames and timers keep real time; only the date moves.
                                    "FAKETIME_DONT_FAKE_MONOTONIC=1"},
                                   work, work + "/out.txt"));
    }

    std::string Output() const { return Contents(_work + "/out.txt"); }
    bool Announced(const std::string& step) const
    {
        return Output().find("velmora: awaiting " + step + "\n") != std::string::npos;
    }

    // Until the condition holds, at most `seconds` (a bound for a stuck run only); the road's
    // game server, if any, answers meanwhile.
    template <class Condition>
    bool Within(double seconds, Condition condition)
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            if (_serve)
                _serve();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The window's id once the program has mapped it.
    std::string FindWindow() const
    {
        const std::optional<std::string> found =
            RunOn(_display.Name(), {"xdotool", "search", "--onlyvisible", "--name", "^Velmora$"});
        return found && !found->empty() ? found->substr(0, found->find('\n')) : std::string();
    }

    // Once the script awaits its "key right", the key is pressed and the window minimised.
    void PressRightAndMinimise()
    {
        ASSERT_TRUE(Within(300, [&] {
            return _program.Poll() >= 0 || (Announced("key right") && !(_window = FindWindow()).empty());
        }) && !_window.empty()) << Output();
        // Keys go to the window under the pointer (no window manager gives focus here).
        ASSERT_TRUE(RunOn(_display.Name(), {"xdotool", "mousemove", "--window", _window, "20", "20", "key", "Right"}))
            << Output();
        // No window manager iconifies here, so the window goes as an iconified one does.
        ASSERT_TRUE(RunOn(_display.Name(), {"xdotool", "windowunmap", _window})) << Output();
    }

    // The first reminder shown, the clock set to `clock(n)` on the n-th try every few seconds: until
    // the program has seen the window go, a jump can come too early for it (a bound, not a pace).
    testsupport::RecordingNotificationServer::Shown AwaitReminder(const std::function<int64_t(int)>& clock)
    {
        int tries = 0;
        auto last = std::chrono::steady_clock::now() - std::chrono::seconds(10);
        const bool shown = Within(600, [&] {
            if (!_notifications.Received().empty() || _program.Poll() >= 0)
                return true;
            if (std::chrono::steady_clock::now() - last > std::chrono::seconds(3))
            {
                last = std::chrono::steady_clock::now();
                SetClock(_clock, clock(++tries));
            }
            return false;
        });
        EXPECT_TRUE(shown) << Output();
        EXPECT_LT(_program.Poll(), 0) << "the program ended: " << Output();
        const auto received = _notifications.Received();
        if (received.empty())
            return {};
        EXPECT_EQ(std::filesystem::path(received[0].sound).filename(), "notification_sound.mp3") << received[0].sound;
        EXPECT_TRUE(std::filesystem::is_regular_file(received[0].sound)) << received[0].sound;
        EXPECT_EQ(received[0].actions.empty() ? "" : received[0].actions[0], "default");
        return received[0];
    }

    // The reminder's click brings the window back by itself, as a tap on a phone's notification opens
    // the game: nothing here maps it.
    void ComesBack()
    {
        ASSERT_TRUE(Within(120, [&] { return _program.Poll() >= 0 || !FindWindow().empty(); }) && !FindWindow().empty())
            << Output();
    }

    // The program's own end, well, with every reminder it meant to show shown.
    void EndsWell()
    {
        int status = -1;
        EXPECT_TRUE(Within(300, [&] { return (status = _program.Poll()) >= 0; })) << Output();
        EXPECT_EQ(status, 0) << Output();
        EXPECT_EQ(Output().find("Not shown"), std::string::npos) << Output();
    }

    testsupport::RecordingNotificationServer _notifications;
    std::function<void()> _serve;
    std::string _work;
    std::string _clock;
    std::string _window;
    XvfbDisplay _display;
    Child _program;
};

TEST_F(ReminderRoad, AMinimisedWindowsWeeklyReminderReachesTheDesktop)
{
    const std::string work = FreshFolder("reminder");
    const int64_t monday = Epoch("2026-12-21 09:00:00");  // a Monday morning
    // The menu, then a key the menu ignores, whose announcement tells this test the engine runs;
    // a second one, played once the reminder has come, ends the run.
    ASSERT_NO_FATAL_FAILURE(
        Start(work, "# the reminder road\nscreen 0 within 300\n60 key right\n61 key left\n61 quit\n", monday));
    ASSERT_NO_FATAL_FAILURE(PressRightAndMinimise());
    // Due next Monday at 20:00 local; every further Monday evening is tried in turn.
    const auto reminder = AwaitReminder([&](int weeks) { return monday + (11 + 24 * 7 * weeks) * 3600; });
    ASSERT_FALSE(HasFailure());
    const std::set<std::string> weekly = {"The board is set. Fancy a game of backgammon?",
                                          "Your opponents miss you. Come back for a match!",
                                          "A new week, new games: roll the dice!",
                                          "Keep your skills sharp: play a quick game tonight.",
                                          "The checkers are waiting for your next move."};
    EXPECT_TRUE(weekly.count(reminder.body)) << reminder.body;

    // Clicked: the window shows again, and its script's last move ends the run well.
    ASSERT_NO_FATAL_FAILURE(ComesBack());
    ASSERT_TRUE(Within(120, [&] { return Announced("key left"); })) << Output();
    // The window that went took the keyboard with it: it gets it back first.
    ASSERT_TRUE(RunOn(_display.Name(), {"xdotool", "windowfocus", "--sync", _window, "mousemove", "--window", _window,
                                        "40", "40", "key", "Left"}))
        << Output();
    EndsWell();
    if (!HasFailure())
        std::filesystem::remove_all(work);
}

// Signed in on the test's game server, which names the next free bonus (signal 0): minimised, the
// bonus reminder falls due at that time, and its click brings the window back at the shop's free
// coins, whose video plays first. The shop shows only with the store's prices and the server's
// store data, and the video only with an ad network: in the development configuration simulated
// ones stand in.
TEST_F(ReminderRoad, AMinimisedWindowsBonusReminderOpensTheShop)
{
    FakeGameServer game;
    RoadWorld world("reminder_bonus", game.Port());
    RoadGameServer served(game);
    const std::string work = FreshFolder("reminder_bonus");
    const std::string data = work + "/.local/share/velmora";
    std::filesystem::create_directories(data);
    std::ofstream(data + "/dev_commerce.json")
        << R"({"products": [{"identifier": "com.orvane.vlm.item_18", "price": 19.99, "currency": "EUR", "locale": "de_DE"}]})";
    const int64_t start = Epoch("2026-12-21 09:00:00");
    // Half an hour ahead: the weekly reminder, due the next Monday, stays out of the way.
    const int64_t bonus = start + 1800;
    int storeRequests = 0;
    _serve = [&] {
        served.Serve([&](const Bytes&, int32_t type) {
            if (type == 1)
            {
                served.Send(2, LoginSuccessBody(1, 42, "Ann"));
                // Signal 0: ends in a day, 30 coins a video, no money waiting, the bonus at `bonus`.
                RecordBody signals;
                signals.Int(1).Nested(0, RecordBody().Int(0).Long(bonus + 24 * 3600).Int(30).Int(0).Long(bonus));
                served.Send(132, signals);
            }
            else if (type == 97)
            {
                // The store data: one pack, item 18, on no sale.
                ++storeRequests;
                RecordBody pack;
                pack.String(" ").String("GoldPack5").String("GoldPackDescription").Long(0).Int(0);
                served.Send(98, RecordBody().Byte(1).Nested(4, pack));
            }
        });
    };
    // The simulated video's sheet, once its countdown has run, offers Close at its top right (508..648
    // by 19..70 in the window of 667 x 375).
    const std::string close = "578 44";
    // The wait for the sheet spans the whole reminder round (the date moved a try at a time while
    // the window is minimised), which a loaded machine stretches: its bound is for a stuck run only.
    ASSERT_NO_FATAL_FAILURE(Start(work,
                                  "# the bonus reminder road\nscreen 0 within 300\nuntil menu within 300\n"
                                  "60 key right\nuntil sheet=Close within 600\n10 down " + close + "\n15 up " + close +
                                      "\nscreen 4 within 60\n60 quit\n",
                                  start, {"--dev"}));
    ASSERT_NO_FATAL_FAILURE(PressRightAndMinimise());
    // Five minutes a try, on to the bonus and just past it.
    const auto reminder = AwaitReminder([&](int tries) { return std::min(start + tries * 300, bonus + 60); });
    ASSERT_FALSE(HasFailure());
    const std::set<std::string> bonusTexts = {"Your free coins are ready. Come and collect them!",
                                              "A free bonus is waiting for you at the board."};
    EXPECT_TRUE(bonusTexts.count(reminder.body)) << reminder.body;
    EXPECT_EQ(_notifications.Received().size(), 1u);

    // Clicked: the window comes back, the video plays, and once it is closed the shop (screen 4)
    // shows, which the script awaits before it ends.
    ASSERT_NO_FATAL_FAILURE(ComesBack());
    for (const std::string& step : {"down " + close, "up " + close})
    {
        ASSERT_TRUE(Within(180, [&] { return _program.Poll() >= 0 || Announced(step); }) && Announced(step)) << Output();
        ASSERT_TRUE(PlayAnnouncedStep(_display.Name(), _window, step)) << step;
    }
    EndsWell();
    EXPECT_EQ(storeRequests, 1);
    if (!HasFailure())
        std::filesystem::remove_all(work);
}

}  // namespace
