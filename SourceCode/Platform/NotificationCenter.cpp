/*
 * Keeps a list of repeating local reminders, shows the due ones on the desktop through libnotify
 * and turns notification payloads into navigation intents for the engine. A repeating main-loop
 * timer polls the list through CheckDue, which hands text and sound to the presenter. Opening a
 * shown reminder raises the window and runs processNotification with the reminder's action, the
 * same route simulated payloads take. The centre and the engine pointer are held at file level,
 * where the static functions reach them; while no engine is set, intents are dropped and reminder
 * texts fall back to their keys.
 */
#include "NotificationCenter.h"

#include "MainLoop.h"
#include "QNLog.h"
#include "QNPlatformClock.h"
#include "SocialSignIn.h"

#include <libnotify/notify.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

namespace {

NotificationCenter* s_instance = nullptr;
NotificationEngine* s_engine = nullptr;

constexpr int kSecondsPerDay = 86400;
constexpr double kCheckSeconds = 1.0;
// GLib's own events (the notification server's answers) are served this often from our loop.
constexpr double kGlibSeconds = 0.05;

constexpr uint32_t kIntentTournaments = 0x1003;
constexpr uint32_t kIntentTournamentGame = 0x800003;
constexpr uint32_t kIntentInvitation = 0x400003;
constexpr uint32_t kIntentChat = 0x200003;
constexpr uint32_t kIntentAskFirst = 0x4;
constexpr uint32_t kIntentFreeCoinsVideo = 0x1A001;
constexpr uint32_t kIntentFreeCoins = 0xA001;

// An integer field of the payload; nothing for a missing field or one of another type.
std::optional<int64_t> Integer(const nlohmann::json& payload, const char* key)
{
    if (!payload.is_object())
        return std::nullopt;
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_number_integer())
        return std::nullopt;
    // An unsigned value above the signed maximum, such as 9223372036854775808, would turn negative
    // in the conversion, so it counts as absent.
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max()))
        return std::nullopt;
    return it->get<int64_t>();
}

// "aps" → "alert" → "loc-args", when every step is of its type.
const nlohmann::json* AlertArguments(const nlohmann::json& payload)
{
    const auto aps = payload.find("aps");
    if (aps == payload.end() || !aps->is_object())
        return nullptr;
    const auto alert = aps->find("alert");
    if (alert == aps->end() || !alert->is_object())
        return nullptr;
    const auto args = alert->find("loc-args");
    return args != alert->end() && args->is_array() ? &*args : nullptr;
}

std::string TextOf(const nlohmann::json& element)
{
    return element.is_string() ? element.get<std::string>() : std::string();
}

// Accepts an integer or a string that is entirely a decimal integer: "12" gives 12, while "12x",
// an empty string, a fraction or an oversized unsigned number gives the fallback.
int64_t IntegerOf(const nlohmann::json& element, int64_t fallback)
{
    if (element.is_number_integer() &&
        !(element.is_number_unsigned() && element.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
        return element.get<int64_t>();
    if (element.is_string())
    {
        char* end = nullptr;
        const std::string text = element.get<std::string>();
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (!text.empty() && end && *end == '\0')
            return value;
    }
    return fallback;
}

void Deliver(NotificationIntent intent)
{
    if (s_engine)
        s_engine->DeliverIntent(std::move(intent));
}

// The desktop's notification service over D-Bus; a click on a notification opens it.
class DesktopPresenter final : public NotificationPresenter
{
public:
    ~DesktopPresenter() override
    {
        if (_glibTimer)
            MainLoop::sharedInstance()->CancelTimer(_glibTimer);
        for (NotifyNotification* shown : _shown)
            g_object_unref(shown);
        if (notify_is_initted())
            notify_uninit();
    }

    bool Show(const std::string& text, const std::string& soundFile, std::function<void()> opened) override
    {
        if (!notify_is_initted() && !notify_init("Velmora"))
        {
            _QNLog::Instance().Write(_QNLog::Warning, "[NotificationCenter] No desktop notification service");
            return false;
        }
        NotifyNotification* notification = notify_notification_new("Velmora Backgammon", text.c_str(), "velmora");
        if (!soundFile.empty())
            notify_notification_set_hint(notification, "sound-file", g_variant_new_string(soundFile.c_str()));
        // Ownership passes to the notification through the free function given below, so the
        // callback lives as long as the notification and goes with it, also on the failed path
        // that unrefs it.
        auto* callback = new std::function<void()>(std::move(opened));
        notify_notification_add_action(
            notification, "default", "Open",
            [](NotifyNotification*, char*, gpointer data) {
                const auto* run = static_cast<std::function<void()>*>(data);
                // The signal arrives inside the GLib iteration; posting makes the work run from
                // the main loop instead of within the D-Bus dispatch.
                if (*run)
                    MainLoop::sharedInstance()->PostToMain(*run);
            },
            callback, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        GError* error = nullptr;
        if (!notify_notification_show(notification, &error))
        {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "[NotificationCenter] Not shown: %s",
                                           error ? error->message : "no reason given");
            if (error)
                g_error_free(error);
            g_object_unref(notification);
            return false;
        }
        // The reference is kept until the presenter is destroyed: releasing it here would free the
        // notification and its callback before a click could arrive.
        _shown.push_back(notification);
        // The click comes back as a D-Bus signal, which GLib hands out only while its context runs.
        if (!_glibTimer)
            _glibTimer = MainLoop::sharedInstance()->AddTimer(kGlibSeconds, true, [] {
                while (g_main_context_iteration(nullptr, FALSE))
                {
                }
            });
        return true;
    }

private:
    std::vector<NotifyNotification*> _shown;
    MainLoop::Id _glibTimer = 0;
};

}  // namespace

NotificationCenter::NotificationCenter() : _presenter(std::make_unique<DesktopPresenter>()) {}

NotificationCenter::~NotificationCenter()
{
    if (_timer && MainLoop::sharedInstance())
        MainLoop::sharedInstance()->CancelTimer(_timer);
}

NotificationCenter* NotificationCenter::sharedInstance()
{
    if (!s_instance)
        s_instance = new NotificationCenter();
    return s_instance;
}

void NotificationCenter::dispose()
{
    delete s_instance;
    s_instance = nullptr;
}

void NotificationCenter::SetEngine(NotificationEngine* engine)
{
    s_engine = engine;
}

void NotificationCenter::SetPresenter(std::unique_ptr<NotificationPresenter> presenter)
{
    _presenter = std::move(presenter);
}

void NotificationCenter::registerRemoteNotifications()
{
    // Every log line reaches the player's terminal: said only where a developer looks for it.
    if (IsDevelopmentConfigurationRequested())
        _QNLog::Instance().Write(_QNLog::Warning,
                                 "[NotificationCenter] No push service serves a desktop: nothing is registered");
}

// ---- local reminders ----

int64_t NotificationCenter::AddLocalDays(int64_t time, int days)
{
    const time_t base = static_cast<time_t>(time);
    tm local{};
    if (localtime_r(&base, &local) == nullptr)
        return time + int64_t(days) * kSecondsPerDay;
    // mktime normalises an overflowing day: 31 January plus 1 becomes day 32, which it reads as 1
    // February.
    local.tm_mday += days;
    local.tm_isdst = -1;  // the calendar decides, so the wall-clock time stays
    const time_t moved = mktime(&local);
    return moved == time_t(-1) ? time + int64_t(days) * kSecondsPerDay : int64_t(moved);
}

// The days are counted from today's date, not from the next such hour: with hour 20 and 7 days,
// both Monday 15:00 and Monday 21:00 lead to 20:00 the following Monday.
int64_t NotificationCenter::LocalTimeAfterDays(int64_t now, int hour, int days)
{
    const time_t base = static_cast<time_t>(now);
    tm local{};
    if (localtime_r(&base, &local) == nullptr)
        return now + int64_t(days) * kSecondsPerDay;
    local.tm_hour = hour;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_mday += days;
    local.tm_isdst = -1;
    const time_t moved = mktime(&local);
    return moved == time_t(-1) ? now + int64_t(days) * kSecondsPerDay : int64_t(moved);
}

// Appends without looking for an equal reminder, so registering twice shows it twice unless
// clearNotifications runs in between. The text is fetched now; a later change in the engine's
// texts does not reach it.
void NotificationCenter::Schedule(int64_t fireTime, int repeatDays, const std::string& key, int action)
{
    std::string text = s_engine ? s_engine->GetText(key) : key;
    _scheduled.push_back({fireTime, repeatDays, std::move(text), action});
    ArmTimer();
}

void NotificationCenter::ArmTimer()
{
    // One timer serves the whole list. CheckDue sets _timer back to 0 when it cancels it, so a
    // later Schedule can arm it again.
    if (_timer || _scheduled.empty())
        return;
    _timer = MainLoop::sharedInstance()->AddTimer(kCheckSeconds, true, [this] { CheckDue(); });
}

// Adds nothing without an engine or an active reward signal. Otherwise it adds up to two daily
// reminders: one for when the wait ends, with fractions cut (90.7 seconds becomes 90), and one a
// day from now when money is ready. rand() % 2 picks text 1 or 2.
void NotificationCenter::registerBonusNotification()
{
    double seconds = 0.0;
    int money = 0;
    if (!s_engine || !s_engine->GetBonus(seconds, money))
        return;
    NotificationCenter& center = *sharedInstance();
    const int64_t now = PlatformWallClock();
    if (seconds > 0.0)
        center.Schedule(now + static_cast<int64_t>(seconds), 1, "BonusNotificationTimeout" + std::to_string(1 + std::rand() % 2),
                        kActionBonusTime);
    if (money != 0)
        center.Schedule(now + kSecondsPerDay, 1, "BonusNotificationMoney" + std::to_string(1 + std::rand() % 2),
                        kActionBonusMoney);
}

void NotificationCenter::registerWeeklyNotification()
{
    sharedInstance()->Schedule(LocalTimeAfterDays(PlatformWallClock(), kWeeklyHour, 7), 7,
                               "WeeklyNotification" + std::to_string(1 + std::rand() % 5), kActionWeekly);
}

void NotificationCenter::clearNotifications()
{
    if (!s_instance)
        return;
    auto& scheduled = s_instance->_scheduled;
    // Reminders with action 1 would stay, but those scheduled here carry 101, 102 or 104, so the
    // list ends up empty. The timer keeps running until the next CheckDue notices that.
    scheduled.erase(std::remove_if(scheduled.begin(), scheduled.end(), [](const Reminder& r) { return r.action != 1; }),
                    scheduled.end());
}

void NotificationCenter::unregisterLocalNotification(int32_t)
{
    // Only reminders with an "id" in their user information would go; ours have none.
}

// A reminder that missed several turns is shown once and then advanced past now, even if showing
// it failed: due at 100000 and checked at 300000, a daily one steps through 186400 and 272800 to
// 359200 (with 86400-second days). The step is at least one day, since a repeat of 0 would loop
// for ever.
void NotificationCenter::CheckDue()
{
    const int64_t now = PlatformWallClock();
    for (std::size_t i = 0; i < _scheduled.size(); ++i)
    {
        Reminder& reminder = _scheduled[i];
        if (reminder.fireTime > now)
            continue;
        // Copied out for the click handler, which may run long after the reminder has moved or
        // been erased.
        const int action = reminder.action;
        if (_presenter)
        {
            const std::string sound = s_engine ? s_engine->GetSoundPath(kSound) : std::string();
            _presenter->Show(reminder.text, sound, [action] {
                // The click may come after the centre is gone (the game ending).
                if (s_instance && s_instance->_raiseWindow)
                    s_instance->_raiseWindow();
                processNotification(nlohmann::json{{"action", action}}, true);
            });
        }
        // The next day or week from when it was due, past now.
        while (reminder.fireTime <= now)
            reminder.fireTime = AddLocalDays(reminder.fireTime, std::max(1, reminder.repeatDays));
    }
    if (_scheduled.empty() && _timer)
    {
        MainLoop::sharedInstance()->CancelTimer(_timer);
        _timer = 0;
    }
}

// ---- payloads ----

void NotificationCenter::processNotification(const nlohmann::json& payload, bool activated)
{
    const std::optional<int64_t> action = Integer(payload, "action");
    if (!action)
        return;
    // For an unopened payload this flag is merged into the code: 0x800003 | 0x4 gives 0x800007.
    // The tournament-game and invitation intents use it; the other intents are delivered only when
    // activated.
    const uint32_t askFirst = activated ? 0 : kIntentAskFirst;
    // kActionWeekly has no case: opening the weekly reminder raises the window and goes no
    // further.
    switch (*action)
    {
    case 1:
        if (activated)
            Deliver({kIntentTournaments, 0, {}, {}});
        break;
    case 2:
        Deliver({kIntentTournamentGame | askFirst, Integer(payload, "tournamentId").value_or(0), {}, {}});
        break;
    case 3:
    {
        // The defaults of two empty texts and the numbers 1 and 0 hold unless loc-args has at
        // least two entries; a third replaces the first number and a fourth the second. The intent
        // thus carries two texts and two numbers in either case.
        NotificationIntent intent{kIntentInvitation | askFirst, Integer(payload, "friendId").value_or(0), {"", ""}, {1, 0}};
        const nlohmann::json* args = AlertArguments(payload);
        if (args && args->size() >= 2)
        {
            intent.texts = {TextOf((*args)[0]), TextOf((*args)[1])};
            if (args->size() >= 3)
                intent.numbers[0] = IntegerOf((*args)[2], 1);
            if (args->size() >= 4)
                intent.numbers[1] = IntegerOf((*args)[3], 0);
        }
        Deliver(std::move(intent));
        break;
    }
    case 4:
        if (activated)
            Deliver({kIntentChat, Integer(payload, "friendId").value_or(0), {}, {}});
        break;
    case 100:
        // Runs whether or not the notification was opened, but needs both an integer mailingId and
        // an engine.
        if (const std::optional<int64_t> mailing = Integer(payload, "mailingId"); mailing && s_engine)
            s_engine->OnMailingOpened(static_cast<int32_t>(*mailing));
        break;
    case kActionBonusTime:
        if (activated)
            Deliver({kIntentFreeCoinsVideo, 0, {}, {}});
        break;
    case kActionBonusMoney:
        if (activated)
            Deliver({kIntentFreeCoins, 0, {}, {}});
        break;
    default:
        break;
    }
}

int NotificationCenter::processSimulatedPayloads(const std::string& json)
{
    // With exceptions turned off, malformed text yields a discarded value, which is not an array
    // and so ends in the warning below.
    const nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    if (!list.is_array())
    {
        _QNLog::Instance().Write(_QNLog::Warning, "[NotificationCenter] The simulated notifications are not a list");
        return 0;
    }
    int processed = 0;
    for (const nlohmann::json& entry : list)
    {
        if (!entry.is_object() || !entry.contains("payload") || !entry["payload"].is_object())
            continue;
        const auto activated = entry.find("activated");
        processNotification(entry["payload"], activated != entry.end() && activated->is_boolean() && activated->get<bool>());
        // Counts the entry even when its action is missing or unknown, as processNotification
        // reports nothing back.
        ++processed;
    }
    return processed;
}
