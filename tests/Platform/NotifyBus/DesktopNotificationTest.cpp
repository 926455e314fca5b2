// Run on a private session bus (dbus-run-session): a notification server of the test's own records
// what the game asks it to show and answers with the "default" action, as a click would.

#include "MainLoop.h"
#include "NotificationCenter.h"
#include "QNPlatformClock.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// GDBus checks incoming calls against this description before they reach OnCall, so an unlisted
// method or a wrong signature is refused there. The inputs of Notify together read susssasa{sv}i,
// which the format string in OnCall has to match.
constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// The server, on a thread and a GLib context of its own.
class RecordingServer
{
public:
    // One Notify call, reduced to what the test compares; sound stays empty when the call has no
    // "sound-file" hint.
    struct Shown
    {
        std::string body, sound;
        std::vector<std::string> actions;
    };

    // Polls at most 500 times 10 ms, about 5 seconds, for the bus name. It returns either way, so
    // a caller has to check Owned() before relying on the server.
    RecordingServer() : _thread([this] { Serve(); })
    {
        for (int i = 0; i < 500 && !_owned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Quitting makes g_main_loop_run return in Serve, which then releases its GLib objects; the
    // join keeps the members alive until that thread is done with them.
    ~RecordingServer()
    {
        g_main_loop_quit(_loop);
        _thread.join();
    }
    bool Owned() const { return _owned; }
    // Hands out a copy made under the lock, because OnCall may append on the server thread while
    // the test is reading.
    std::vector<Shown> Received()
    {
        std::lock_guard<std::mutex> guard(_mutex);
        return _shown;
    }

private:
    void Serve()
    {
        GMainContext* context = g_main_context_new();
        // Has to precede the registration and the name request: GLib delivers their callbacks to
        // the context that is the thread's default when they are made, and _loop runs only this
        // one.
        g_main_context_push_thread_default(context);
        _loop = g_main_loop_new(context, FALSE);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        static const GDBusInterfaceVTable vtable = {&RecordingServer::OnCall, nullptr, nullptr, {}};
        // Without a bus or a parsed description _owned stays false and the constructor's wait runs
        // out; the loop below still runs, so the destructor has something to quit.
        if (bus && node)
        {
            // The object is registered before the name is requested, so a client that finds the
            // name also finds the object behind it.
            g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                              this, nullptr, nullptr);
            g_bus_own_name_on_connection(
                bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<RecordingServer*>(self)->_owned = true; },
                nullptr, this, nullptr);
        }
        g_main_loop_run(_loop);
        if (node)
            g_dbus_node_info_unref(node);
        if (bus)
            g_object_unref(bus);
        g_main_loop_unref(_loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* server = static_cast<RecordingServer*>(self);
        const std::string name = method;
        if (name == "GetCapabilities")
        {
            const gchar* caps[] = {"actions", "body", "sound", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
        }
        else if (name == "GetServerInformation")
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "recorder", "test", "1", "1.2"));
        else if (name == "CloseNotification")
            g_dbus_method_invocation_return_value(invocation, nullptr);
        else if (name == "Notify")
        {
            const gchar *app, *icon, *summary, *body;
            guint32 replaces;
            GVariant *actions, *hints;
            gint32 timeout;
            // The "&s" strings are borrowed from parameters and need no freeing, while each "@"
            // value comes with a reference of its own that is dropped below.
            g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                          &timeout);
            Shown shown;
            shown.body = body;
            const gchar* sound = nullptr;
            if (g_variant_lookup(hints, "sound-file", "&s", &sound))
                shown.sound = sound;
            gsize count = 0;
            // Only the array is allocated here; its strings belong to actions, so they are copied
            // before that is released, and g_free alone is enough for names.
            const gchar** names = g_variant_get_strv(actions, &count);
            for (gsize i = 0; i < count; ++i)
                shown.actions.emplace_back(names[i]);
            g_free(names);
            g_variant_unref(actions);
            g_variant_unref(hints);
            {
                // The record is stored before the reply and the signal go out, so a test that has
                // seen the click also finds the notification in Received().
                std::lock_guard<std::mutex> guard(server->_mutex);
                server->_shown.push_back(shown);
            }
            // Ids start at 1. The reply carrying the id is sent before the signal that names it,
            // so the client can match the click to its notification.
            const guint32 id = ++server->_nextId;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
            // The player clicks it.
            g_dbus_connection_emit_signal(bus, sender, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                          "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
        }
    }

    GMainLoop* _loop = nullptr;
    std::atomic<bool> _owned{false};
    std::mutex _mutex;
    std::vector<Shown> _shown;
    guint32 _nextId = 0;
    // Declared last because members are constructed in this order: Serve starts at once and uses
    // the loop pointer, flag and mutex above.
    std::thread _thread;
};

// Plays the game's side with fixed answers. codes has no lock, so the test counts on intents
// arriving while it runs the main loop itself.
struct RecordingEngine : NotificationEngine
{
    void DeliverIntent(NotificationIntent intent) override { codes.push_back(intent.code); }
    void OnMailingOpened(int32_t) override {}
    // Unlisted keys come back unchanged, which lets the test recognise a text by its key.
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
    // Checked before any global state is touched, since a failed ASSERT leaves the test at once
    // and skips the cleanup at its end.
    ASSERT_TRUE(server.Owned()) << "no private session bus: run under dbus-run-session";
    RecordingEngine engine;
    NotificationCenter::SetEngine(&engine);
    PlatformEnableVirtualClock(1780000000);

    // The window is minimised: the bonus reminder falls due a minute later.
    NotificationCenter::registerBonusNotification();
    // GetBonus reports 60 seconds left, so 61 puts the clock just past the due time without a real
    // wait.
    PlatformAdvanceVirtualClock(61.0);
    NotificationCenter::sharedInstance()->CheckDue();

    MainLoop& loop = *MainLoop::sharedInstance();
    // Measured on the steady clock, because the virtual one moves only when told to; a click that
    // never arrives ends the loop after 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (engine.codes.empty() && std::chrono::steady_clock::now() < deadline)
        loop.RunOnce(0.05);

    const std::vector<RecordingServer::Shown> shown = server.Received();
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the body open.
    EXPECT_EQ(shown[0].body.rfind("BonusNotificationTimeout", 0), 0u) << shown[0].body;
    EXPECT_EQ(shown[0].sound, "/sounds/notification_sound.mp3");
    // Actions travel as a flat list of id and label pairs: "default" is the id sent back by the
    // click, "Open" its label.
    EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", "Open"}));
    // The click opens the shop's free coins with a video: the bonus reminder's intent.
    EXPECT_EQ(engine.codes, std::vector<uint32_t>{0x1A001});

    // The engine is a local of this test, so the center is disposed and its engine pointer cleared
    // before the engine goes out of scope.
    NotificationCenter::dispose();
    NotificationCenter::SetEngine(nullptr);
    MainLoop::dispose();
    PlatformDisableVirtualClock();
}

}  // namespace
