#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A navigation command a notification asks for, in the engine's intent layout: the id first, then
// the texts (none: empty), then the other numbers.
struct NotificationIntent
{
    uint32_t code = 0;
    int64_t id = 0;
    std::vector<std::string> texts;
    std::vector<int64_t> numbers;
};

// What the notification centre needs of the engine; the application root installs it.
class NotificationEngine
{
public:
    virtual ~NotificationEngine() = default;
    // Posted to the screens, or parked until they exist.
    virtual void DeliverIntent(NotificationIntent intent) = 0;
    virtual void OnMailingOpened(int32_t mailingId) = 0;
    virtual std::string GetText(const std::string& key) = 0;
    // The reward-video signal: false while there is none active; else the seconds to the next free
    // bonus and the money ready to collect.
    virtual bool GetBonus(double& secondsUntilBonus, int& readyMoney) = 0;
    // The file of a bundled sound, for the desktop's notification.
    virtual std::string GetSoundPath(const std::string& file) = 0;
};

// Shows a due reminder on the desktop; `opened` runs (on the main loop) when the player opens it.
class NotificationPresenter
{
public:
    virtual ~NotificationPresenter() = default;
    virtual bool Show(const std::string& text, const std::string& soundFile, std::function<void()> opened) = 0;
};

// Desktop notifications: no push service reaches a desktop, so remote notifications register
// nothing and their payloads come only from the development configuration's simulated back end
// and from tests. Local reminders are scheduled on the main loop while the window is minimised and
// shown on the desktop when one falls due while the game runs (a closed game cannot be woken).
class NotificationCenter
{
public:
    static constexpr const char* kSound = "notification_sound.mp3";
    static constexpr int kActionBonusTime = 101;
    static constexpr int kActionWeekly = 102;
    static constexpr int kActionBonusMoney = 104;
    static constexpr int kWeeklyHour = 20;

    // A scheduled local reminder; its user information is {"action": action}.
    struct Reminder
    {
        int64_t fireTime = 0;  // seconds since 1970
        int repeatDays = 0;    // 1 daily, 7 weekly
        std::string text;
        int action = 0;
    };

    static NotificationCenter* sharedInstance();
    static void dispose();
    static void SetEngine(NotificationEngine* engine);
    // The desktop's notification service by default (libnotify).
    void SetPresenter(std::unique_ptr<NotificationPresenter> presenter);
    // Runs when the player opens a reminder, before its intent: the game's window comes forward, as
    // a tap on a phone's notification opens the game.
    void SetWindowRaiser(std::function<void()> raise) { _raiseWindow = std::move(raise); }

    void registerRemoteNotifications();
    static void registerBonusNotification();
    static void registerWeeklyNotification();
    static void clearNotifications();
    // Cancels the first reminder whose user information has that "id"; ours carry none.
    static void unregisterLocalNotification(int32_t id);
    static void processNotification(const nlohmann::json& payload, bool activated);
    // The development configuration's simulated push service: a JSON list of
    // {"payload": {...}, "activated": true|false}, each processed in order; anything else in it is
    // skipped. The number processed.
    static int processSimulatedPayloads(const std::string& json);

    // Shows every reminder due by the wall clock and moves it to its next day or week.
    void CheckDue();
    const std::vector<Reminder>& GetScheduled() const { return _scheduled; }

    // Today's `hour`:00 local time, then `days` calendar days later (the same wall-clock time across
    // a daylight-saving change).
    static int64_t LocalTimeAfterDays(int64_t now, int hour, int days);
    // The same local time of day, `days` calendar days later.
    static int64_t AddLocalDays(int64_t time, int days);

private:
    NotificationCenter();
    ~NotificationCenter();
    void Schedule(int64_t fireTime, int repeatDays, const std::string& key, int action);
    void ArmTimer();

    std::vector<Reminder> _scheduled;
    std::unique_ptr<NotificationPresenter> _presenter;
    std::function<void()> _raiseWindow;
    uint64_t _timer = 0;
};
