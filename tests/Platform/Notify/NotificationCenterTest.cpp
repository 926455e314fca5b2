/*
 * Tests how NotificationCenter turns push payloads into intents for the engine and how it
 * schedules, shows and cancels local reminders. A recording engine and a recording presenter stand
 * on either side of the shared centre, so a test feeds in a payload or moves the clock and then
 * reads what came out. Reminder times depend on the local time zone, so the fixture sets TZ and
 * restores it, and the wall clock is virtual where time matters. The centre, the loop, the clock
 * and TZ are global to the process, so each test has to leave them as it found them.
 */
#include "MainLoop.h"
#include "NotificationCenter.h"
#include "QNPlatformClock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// Returns texts that contain their key, so a test can tell from the result which key was asked
// for. With signal off, GetBonus returns false and leaves both output values untouched.
struct RecordingEngine : NotificationEngine
{
    void DeliverIntent(NotificationIntent intent) override { intents.push_back(std::move(intent)); }
    void OnMailingOpened(int32_t id) override { mailings.push_back(id); }
    std::string GetText(const std::string& key) override { return "text of " + key; }
    bool GetBonus(double& seconds, int& money) override
    {
        if (!signal)
            return false;
        seconds = bonusSeconds;
        money = readyMoney;
        return true;
    }
    std::string GetSoundPath(const std::string& file) override { return "/sounds/" + file; }

    std::vector<NotificationIntent> intents;
    std::vector<int32_t> mailings;
    bool signal = false;
    double bonusSeconds = 0.0;
    int readyMoney = 0;
};

// Keeps the opened callback along with the text, so a test can play the user's click later by
// calling it.
struct Shown
{
    std::string text, sound;
    std::function<void()> opened;
};

// Writes into a list owned by the fixture, because the presenter itself is handed over to the
// centre. The list must outlive the centre, which is why TearDown disposes the centre while the
// fixture's members still exist.
struct RecordingPresenter : NotificationPresenter
{
    explicit RecordingPresenter(std::vector<Shown>& shown) : _shown(shown) {}
    bool Show(const std::string& text, const std::string& sound, std::function<void()> opened) override
    {
        _shown.push_back({text, sound, std::move(opened)});
        return true;
    }
    std::vector<Shown>& _shown;
};

// Local time as the reminders see it: TZ set for the test, the wall clock virtual.
class NotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied, since a later setenv may invalidate the pointer. The optional keeps
        // an unset TZ apart from an empty one, and TearDown restores either state.
        if (const char* tz = std::getenv("TZ"))
            _savedTz = tz;
        SetZone("Europe/Berlin");
        NotificationCenter::SetEngine(&engine);
        NotificationCenter::sharedInstance()->SetPresenter(std::make_unique<RecordingPresenter>(shown));
    }
    void TearDown() override
    {
        NotificationCenter::dispose();
        NotificationCenter::SetEngine(nullptr);
        MainLoop::dispose();
        PlatformDisableVirtualClock();
        if (_savedTz)
            setenv("TZ", _savedTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void SetZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        // Makes the C library read the changed TZ; localtime_r is not required to do so by itself.
        tzset();
    }
    // Seconds since 1970 of a local time.
    static int64_t Local(int year, int month, int day, int hour, int minute = 0)
    {
        tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        // -1 lets mktime work out whether summer time applies on that date. A fixed value would
        // shift results by an hour for part of the year.
        t.tm_isdst = -1;
        return int64_t(mktime(&t));
    }
    static tm LocalOf(int64_t time)
    {
        const time_t t = time_t(time);
        tm local{};
        localtime_r(&t, &local);
        return local;
    }
    // Returns the first reminder with this action, or null if there is none. The pointer leads
    // into the centre's own list, so look the reminder up again after the list has changed.
    static const NotificationCenter::Reminder* Find(int action)
    {
        for (const auto& reminder : NotificationCenter::sharedInstance()->GetScheduled())
            if (reminder.action == action)
                return &reminder;
        return nullptr;
    }

    RecordingEngine engine;
    std::vector<Shown> shown;
    std::optional<std::string> _savedTz;
};

TEST_F(NotificationTest, PayloadsBecomeIntentsByTheirAction)
{
    struct Case
    {
        const char* payload;
        bool activated;
        std::optional<uint32_t> code;  // none: no intent
        int64_t id;
        std::vector<std::string> texts;
        std::vector<int64_t> numbers;
    };
    // Actions 2 and 3 give an intent in both states, with 0x4 added to the code in the foreground;
    // 1, 4 and 104 need activation. For action 3, fewer than two loc-args leave both names empty,
    // and missing numbers become 1 and 0, while "250" is accepted as a number in text form. An
    // unknown, absent, textual or fractional action gives no intent.
    const std::vector<Case> cases = {
        {R"({"action":2,"tournamentId":5})", false, 0x800007, 5, {}, {}},
        {R"({"action":2,"tournamentId":5})", true, 0x800003, 5, {}, {}},
        {R"({"action":3,"friendId":9,"aps":{"alert":{"loc-args":["Ann"]}}})", true, 0x400003, 9, {"", ""}, {1, 0}},
        {R"({"action":3,"friendId":9,"aps":{"alert":{"loc-args":["Ann","Tavla"]}}})", false, 0x400007, 9,
         {"Ann", "Tavla"}, {1, 0}},
        {R"({"action":3,"friendId":9,"aps":{"alert":{"loc-args":["Ann","Tavla",7,"250"]}}})", true, 0x400003, 9,
         {"Ann", "Tavla"}, {7, 250}},
        {R"({"action":3,"friendId":9,"aps":{"alert":"plain text"}})", true, 0x400003, 9, {"", ""}, {1, 0}},
        {R"({"action":4,"friendId":9})", false, std::nullopt, 0, {}, {}},
        {R"({"action":4,"friendId":9})", true, 0x200003, 9, {}, {}},
        {R"({"action":1})", true, 0x1003, 0, {}, {}},
        {R"({"action":1})", false, std::nullopt, 0, {}, {}},
        {R"({"action":101})", true, 0x1A001, 0, {}, {}},
        {R"({"action":104})", true, 0xA001, 0, {}, {}},
        {R"({"action":104})", false, std::nullopt, 0, {}, {}},
        {R"({"action":102})", true, std::nullopt, 0, {}, {}},
        {R"({"action":77})", true, std::nullopt, 0, {}, {}},
        {R"({"tournamentId":5})", true, std::nullopt, 0, {}, {}},
        {R"({"action":"2","tournamentId":5})", true, std::nullopt, 0, {}, {}},
        {R"({"action":2.5})", true, std::nullopt, 0, {}, {}},
        {R"([2])", true, std::nullopt, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.payload) + (c.activated ? " activated" : " in the foreground"));
        engine.intents.clear();
        NotificationCenter::processNotification(nlohmann::json::parse(c.payload), c.activated);
        if (!c.code)
        {
            EXPECT_TRUE(engine.intents.empty());
            continue;
        }
        // Must stop here on a mismatch, since the following checks index the first intent.
        ASSERT_EQ(engine.intents.size(), 1u);
        EXPECT_EQ(engine.intents[0].code, *c.code);
        EXPECT_EQ(engine.intents[0].id, c.id);
        EXPECT_EQ(engine.intents[0].texts, c.texts);
        EXPECT_EQ(engine.intents[0].numbers, c.numbers);
    }
}

TEST_F(NotificationTest, TheSimulatedPushServiceHandsOverWellFormedEntriesOnly)
{
    EXPECT_EQ(NotificationCenter::processSimulatedPayloads(
                  R"([{"payload":{"action":1},"activated":true}, 7, {"payload":"x"}, {"activated":true},
                      {"payload":{"action":2,"tournamentId":3},"activated":"yes"}])"),
              2);
    // Of the five entries, the bare 7, the text payload and the one lacking a payload are dropped.
    // The last is kept although its "activated" is not a boolean, and counts as not activated: its
    // code is the foreground one, 0x800007.
    ASSERT_EQ(engine.intents.size(), 2u);
    EXPECT_EQ(engine.intents[0].code, 0x1003u);
    EXPECT_EQ(engine.intents[1].code, 0x800007u);
    EXPECT_EQ(NotificationCenter::processSimulatedPayloads("{\"payload\":{}}"), 0);
    // 65536 opening brackets and no closing one: deeply nested, invalid input has to end in 0, not
    // in an exception or an exhausted stack.
    EXPECT_EQ(NotificationCenter::processSimulatedPayloads(std::string(1 << 16, '[')), 0);
}

TEST_F(NotificationTest, AMailingOpenedIsReportedWithItsId)
{
    NotificationCenter::processNotification(nlohmann::json::parse(R"({"action":100,"mailingId":7})"), false);
    NotificationCenter::processNotification(nlohmann::json::parse(R"({"action":100,"mailingId":"x"})"), true);
    // The first mailing is reported although it was not activated; the second is ignored because
    // its id is text. Neither produces an intent.
    EXPECT_EQ(engine.mailings, std::vector<int32_t>{7});
    EXPECT_TRUE(engine.intents.empty());
}

TEST_F(NotificationTest, TheWeeklyReminderFallsDueNextWeekAtEightInTheEveningAcrossAClockChange)
{
    // Monday 23 March 2026, 09:00 in Berlin; summer time starts on the Sunday between.
    PlatformEnableVirtualClock(Local(2026, 3, 23, 9));
    NotificationCenter::registerWeeklyNotification();
    const NotificationCenter::Reminder* weekly = Find(NotificationCenter::kActionWeekly);
    ASSERT_NE(weekly, nullptr);
    // From Monday 09:00 to the next Monday 20:00 is 179 hours on the wall clock but only 178 in
    // real time. Adding seven times 86400 seconds to this Monday's 20:00 would land at 21:00.
    const tm due = LocalOf(weekly->fireTime);
    EXPECT_EQ(due.tm_wday, 1);
    EXPECT_EQ(due.tm_mday, 30);
    EXPECT_EQ(due.tm_hour, 20);
    EXPECT_EQ(due.tm_min, 0);
    EXPECT_EQ(weekly->repeatDays, 7);
    EXPECT_EQ(weekly->text.rfind("text of WeeklyNotification", 0), 0u) << weekly->text;
    // The key ends in a number from 1 to 5, so what follows the prefix in the text is parsed and
    // checked for range.
    const int number = std::stoi(weekly->text.substr(std::string("text of WeeklyNotification").size()));
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 5);
    // Without a reward-video signal there is no bonus reminder.
    NotificationCenter::registerBonusNotification();
    EXPECT_EQ(NotificationCenter::sharedInstance()->GetScheduled().size(), 1u);
}

TEST_F(NotificationTest, BonusRemindersNeedTheSignalAndEachItsOwnFact)
{
    const int64_t now = Local(2026, 6, 1, 12);
    PlatformEnableVirtualClock(now);
    struct Case
    {
        double seconds;
        int money;
        bool time, moneyReminder;
    };
    for (const Case& c : {Case{3600.0, 0, true, false}, Case{0.0, 50, false, true}, Case{60.0, 50, true, true},
                          Case{0.0, 0, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.seconds) + " s, " + std::to_string(c.money) + " coins");
        // The centre is shared by all cases; without clearing it, Find would return a reminder
        // from the case before.
        NotificationCenter::clearNotifications();
        engine.signal = true;
        engine.bonusSeconds = c.seconds;
        engine.readyMoney = c.money;
        NotificationCenter::registerBonusNotification();
        const auto* time = Find(NotificationCenter::kActionBonusTime);
        const auto* money = Find(NotificationCenter::kActionBonusMoney);
        EXPECT_EQ(time != nullptr, c.time);
        EXPECT_EQ(money != nullptr, c.moneyReminder);
        if (time)
        {
            // Due when the bonus is ready: 60 seconds give now + 60. The money reminder below is
            // due a day from now whatever the amount.
            EXPECT_EQ(time->fireTime, now + int64_t(c.seconds));
        }
        if (money)
        {
            EXPECT_EQ(money->fireTime, now + 86400);
        }
    }
}

TEST_F(NotificationTest, ADueReminderShowsOnTheDesktopAndOpensItsScreen)
{
    PlatformEnableVirtualClock(Local(2026, 6, 1, 12));
    engine.signal = true;
    engine.bonusSeconds = 600.0;
    NotificationCenter::registerBonusNotification();
    NotificationCenter::registerWeeklyNotification();
    NotificationCenter& center = *NotificationCenter::sharedInstance();
    // The bonus is due after 600 seconds. 599 must show nothing, and the 2 added next make 601.
    // The weekly reminder is still days away, so exactly one is shown.
    PlatformAdvanceVirtualClock(599.0);
    center.CheckDue();
    EXPECT_TRUE(shown.empty());
    PlatformAdvanceVirtualClock(2.0);
    center.CheckDue();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("text of BonusNotificationTimeout", 0), 0u);
    EXPECT_EQ(shown[0].sound, "/sounds/notification_sound.mp3");
    // Daily: the next one a day after it was due; shown once only.
    EXPECT_EQ(Find(NotificationCenter::kActionBonusTime)->fireTime, Local(2026, 6, 2, 12, 10));
    center.CheckDue();
    EXPECT_EQ(shown.size(), 1u);
    // Opened, the game's window comes forward first, then its screen opens; a payload of the
    // simulated push service raises nothing.
    std::vector<std::size_t> raisedWithIntents;
    // Records how many intents exist at the moment the window is raised. The {0} expected below
    // proves that raising comes before the intent.
    center.SetWindowRaiser([&] { raisedWithIntents.push_back(engine.intents.size()); });
    NotificationCenter::processNotification(nlohmann::json{{"action", 1}}, true);
    EXPECT_TRUE(raisedWithIntents.empty());
    // The simulated payload above left an intent of its own, which would spoil the order check and
    // the count that follow.
    engine.intents.clear();
    shown[0].opened();
    EXPECT_EQ(raisedWithIntents, std::vector<std::size_t>{0});
    ASSERT_EQ(engine.intents.size(), 1u);
    EXPECT_EQ(engine.intents[0].code, 0x1A001u);

    // Restoring the window cancels them; twice minimised schedules twice.
    NotificationCenter::clearNotifications();
    EXPECT_TRUE(center.GetScheduled().empty());
    NotificationCenter::registerWeeklyNotification();
    NotificationCenter::registerWeeklyNotification();
    // Registering does not replace an equal reminder, so clearNotifications is what prevents
    // duplicates.
    EXPECT_EQ(center.GetScheduled().size(), 2u);
}

TEST_F(NotificationTest, CalendarDaysKeepTheWallClockTime)
{
    SetZone("America/New_York");
    // Saturday 31 October 2026, 20:00; winter time starts on 1 November.
    const int64_t before = Local(2026, 10, 31, 20);
    EXPECT_EQ(LocalOf(NotificationCenter::AddLocalDays(before, 1)).tm_hour, 20);
    // The night of the change has an extra hour, so 20:00 to 20:00 is 25 hours, or 90000 seconds.
    EXPECT_EQ(NotificationCenter::AddLocalDays(before, 1) - before, 25 * 3600);
    // Seven days after 31 October cross the end of the month and give 7 November.
    EXPECT_EQ(LocalOf(NotificationCenter::LocalTimeAfterDays(before, 20, 7)).tm_mday, 7);
    SetZone("UTC");
    // The start is at 09:00 but the result at 20:00: the hour passed in replaces the one of the
    // start time, and 5 January plus seven days is the 12th.
    EXPECT_EQ(NotificationCenter::LocalTimeAfterDays(Local(2026, 1, 5, 9), 20, 7), Local(2026, 1, 12, 20));
}

}  // namespace
