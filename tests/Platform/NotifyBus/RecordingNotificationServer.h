/*
 * Runs a small org.freedesktop.Notifications service inside the test process, so a test can see
 * what a client asks to show and get a click back. The constructor starts a thread that registers
 * the object, claims the bus name and runs a GLib loop; OnCall then answers calls on that thread.
 * A Notify call is stored under the mutex, answered with a new id and followed by an ActionInvoked
 * signal to its sender. Tests check Owned() first, then read copies through Received(). The
 * destructor stops the loop and joins the thread.
 */
#pragma once
// A notification server of a test's own on the session bus (a private one: dbus-run-session): it
// records what it is asked to show and answers each notification with its "default" action, as a
// click would.

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

// GDBus matches calls against this text before OnCall sees them, so a change to the arguments of
// Notify also needs a change to the format string there.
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
class RecordingNotificationServer
{
public:
    struct Shown
    {
        std::string body, sound;
        std::vector<std::string> actions;
    };

    // Waits up to 500 x 10 ms = 5 seconds for the name and then returns regardless, leaving
    // Owned() false on failure.
    RecordingNotificationServer() : _thread([this] { Serve(); })
    {
        for (int i = 0; i < 500 && !_owned; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The thread uses the members through this, so it has to be joined before they are destroyed.
    ~RecordingNotificationServer()
    {
        g_main_loop_quit(_loop);
        _thread.join();
    }
    bool Owned() const { return _owned; }
    std::vector<Shown> Received()
    {
        std::lock_guard<std::mutex> guard(_mutex);
        return _shown;
    }

private:
    void Serve()
    {
        GMainContext* context = g_main_context_new();
        // Callbacks registered below go to the thread's default context at that moment; without
        // this push they would land in the global one, which _loop does not run.
        g_main_context_push_thread_default(context);
        _loop = g_main_loop_new(context, FALSE);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
        // Only the method handler is set: the interface declares no properties, so there is
        // nothing to get or set.
        static const GDBusInterfaceVTable vtable = {&RecordingNotificationServer::OnCall, nullptr, nullptr, {}};
        if (bus && node)
        {
            g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable,
                                              this, nullptr, nullptr);
            // The lambda runs from inside g_main_loop_run, so once _owned is true the loop is
            // known to be running.
            g_bus_own_name_on_connection(
                bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<RecordingNotificationServer*>(self)->_owned = true; },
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
        auto* server = static_cast<RecordingNotificationServer*>(self);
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
            // Strings read with "&s" live only as long as parameters, so they are copied into
            // Shown; actions and hints are references that are released below.
            g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                          &timeout);
            Shown shown;
            shown.body = body;
            const gchar* sound = nullptr;
            // Without the hint, or with one that is not a string, the lookup fails and the sound
            // stays empty. The borrowed text is copied before hints is released.
            if (g_variant_lookup(hints, "sound-file", "&s", &sound))
                shown.sound = sound;
            gsize count = 0;
            const gchar** names = g_variant_get_strv(actions, &count);
            for (gsize i = 0; i < count; ++i)
                shown.actions.emplace_back(names[i]);
            g_free(names);
            g_variant_unref(actions);
            g_variant_unref(hints);
            {
                std::lock_guard<std::mutex> guard(server->_mutex);
                // Stored ahead of the reply and the signal, so a client that reacts to either can
                // already rely on Received() holding the entry.
                server->_shown.push_back(shown);
            }
            // No lock is needed for the counter, as only the server thread touches it; the first
            // id is 1.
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
    // Has to stay the last member: the thread starts during construction and would otherwise use
    // members that are not yet initialised.
    std::thread _thread;
};

} // namespace testsupport
