// Run on a private session bus (dbus-run-session): the desktop's file chooser as the game reaches
// it. A small portal of the test's own answers FileChooser.OpenFile the way the XDG desktop portal
// does (a request object whose Response signal carries the choice); without it, the picker falls
// back to "zenity", here a stand-in script first on PATH.

#include "FileChooser.h"
#include "ImageCodec.h"
#include "ImagePicker.h"
#include "MainLoop.h"
#include "QNLog.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNPacket.h"
#include "TempFolder.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks PortalFileChooser, and the picker above it, against a portal served from a second thread
// over a real session bus connection. A test builds a FakePortal, whose constructor waits until
// the bus name is owned or refused, runs the chooser, and compares its result and path with what
// the portal recorded and what was logged. The portal thread and the test thread share the
// recorded state under one mutex. The portals here claim the same bus name, so one must be
// destroyed before the next can own it. The picker tests add PATH, the event bus and the main
// loop, and follow a picture up to the packet received.
constexpr const char* kPortalInterface = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/>
    </method>
  </interface>
</node>)";
// The XML declares Response as (ua{sv}), but GDBus does not check an emitted signal against it,
// which is what lets the malformed answers go out. Close has no handler of its own: it arrives in
// OnCall like OpenFile.
constexpr const char* kRequestInterface = R"(
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response"><arg type="u"/><arg type="a{sv}"/></signal>
  </interface>
</node>)";

// The portal on a thread and a GLib context of its own. It answers each OpenFile with `response`
// and `uri`, or with the Response arguments `answer` (GVariant text), or stays silent until the
// request is closed.
class FakePortal
{
public:
    // One OpenFile call as it was received, with the request path derived from it. The strings are
    // copies, so a test may read them after the call's variants are gone.
    struct Asked
    {
        std::string title, token, handle;
        bool modal = false;
        std::vector<std::string> types;  // the filters' MIME types
    };

    // An empty `uri` leaves "uris" out of the results altogether, and `silent` sends no Response
    // at all. `_answer` stays empty here, which is how OnCall tells the two constructors apart.
    FakePortal(guint32 response, std::string uri, bool silent = false)
        : _response(response), _uri(std::move(uri)), _silent(silent), _thread([this] { Serve(); })
    {
        // A chooser that called before the name was owned would find no portal, so construction
        // ends only when the outcome is known or the wait runs out.
        WaitForTheName();
    }
    // OnCall looks at `_answer` first, so `_response` and `_silent` play no part as long as the
    // text is not empty.
    explicit FakePortal(std::string answer)
        : _response(0), _silent(false), _answer(std::move(answer)), _thread([this] { Serve(); })
    {
        WaitForTheName();
    }
    ~FakePortal()
    {
        // The quit is queued on the portal's own context, so it runs inside g_main_loop_run.
        // Called directly, it could come before the loop starts (Tell(false) without a bus is such
        // a moment), be lost, and leave the join waiting forever.
        g_main_context_invoke(
            _context,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            _loop);
        // Serve uses the members until it returns, so it must end before they are destroyed. After
        // the join the connection is closed and the name is free.
        _thread.join();
    }
    // Stays true once set: losing the name later sets only `_failed`. Tests assert it first, so
    // that a name not obtained is not mistaken for a chooser's failure.
    bool Owned()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _owned;
    }
    std::vector<Asked> Requests()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _asked;
    }
    // The object paths on which Close arrived, in order of arrival; they compare directly with
    // Asked::handle.
    std::vector<std::string> Closed()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _closed;
    }
    // Until a request's call has been answered (the chooser then waits for its response).
    void WaitForRequest()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Counts replies rather than entries in `_asked`, because a request is recorded before its
        // call is answered. After 60 seconds it returns anyway, and the test's own checks report
        // what is absent.
        _changed.wait_for(lock, std::chrono::seconds(60), [this] { return _replied > 0; });
    }

private:
    void WaitForTheName()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // Waits for either flag, so a refused name ends the wait at once and only a bus that says
        // nothing costs the 30 seconds.
        _changed.wait_for(lock, std::chrono::seconds(30), [this] { return _owned || _failed; });
    }
    void Serve()
    {
        _context = g_main_context_new();
        // GDBus delivers method calls and name callbacks to the context that is the thread's
        // default when they are registered. Pushed later, this context would not get them and the
        // loop below would have nothing to run.
        g_main_context_push_thread_default(_context);
        _loop = g_main_loop_new(_context, FALSE);
        // A connection of this portal's own: closing it gives the name back for the next one.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // The shared connection of g_bus_get_sync would outlive this object and keep the name. The
        // message bus flag makes GLib say Hello to the bus, which gives the connection its unique
        // name.
        GDBusConnection* bus =
            address ? g_dbus_connection_new_for_address_sync(
                          address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                          nullptr, nullptr, nullptr)
                    : nullptr;
        g_free(address);
        _portal = g_dbus_node_info_new_for_xml(kPortalInterface, nullptr);
        _request = g_dbus_node_info_new_for_xml(kRequestInterface, nullptr);
        static const GDBusInterfaceVTable vtable = {&FakePortal::OnCall, nullptr, nullptr, {}};
        if (bus && _portal && _request)
        {
            // Registered before the name is claimed, so that a call sent the moment the name
            // appears already finds its handler.
            g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", _portal->interfaces[0], &vtable,
                                              this, nullptr, nullptr);
            // If another connection holds the name, this one is queued and the "lost" callback
            // runs, so Owned() stays false and the test stops at its assertion.
            g_bus_own_name_on_connection(
                bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakePortal*>(self)->Tell(true); },
                [](GDBusConnection*, const gchar*, gpointer self) { static_cast<FakePortal*>(self)->Tell(false); },
                this, nullptr);
        }
        else
            Tell(false);
        // Also runs after Tell(false), so the destructor ends the thread the same way whether or
        // not the portal came up.
        g_main_loop_run(_loop);
        if (bus)
        {
            // What was answered reaches the caller before the portal leaves.
            g_dbus_connection_flush_sync(bus, nullptr, nullptr);
            // To a chooser still waiting, this is the portal leaving the bus;
            // ThePortalLeavingEndsTheWait relies on it.
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_dbus_node_info_unref(_portal);
        g_dbus_node_info_unref(_request);
        g_main_loop_unref(_loop);
        g_main_context_pop_thread_default(_context);
        g_main_context_unref(_context);
    }
    // Called on the portal's thread. It raises one flag and never clears the other, and wakes the
    // constructor in both cases.
    void Tell(bool owned)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        (owned ? _owned : _failed) = true;
        _changed.notify_all();
    }

    // Handles the portal object and the request objects alike, on the portal's thread. The method
    // name is enough to tell them apart, since Close and OpenFile are the only methods declared.
    // GDBus has already checked the arguments against the XML, so they can be unpacked without a
    // test of their type.
    static void OnCall(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar*,
                       const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* portal = static_cast<FakePortal*>(self);
        if (std::string(method) == "Close")
        {
            {
                std::lock_guard<std::mutex> lock(portal->_mutex);
                portal->_closed.emplace_back(path);
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        const gchar* parent = nullptr;
        const gchar* title = nullptr;
        GVariant* options = nullptr;
        // With "&s" the texts point into `parameters` and need no free, while "@a{sv}" hands over
        // a reference that is released below. The parent window is read only to get past it.
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
        Asked asked;
        asked.title = title;
        const gchar* token = nullptr;
        // The lookup fails both when the key is absent and when its type differs, and the token
        // then stays empty. On success it points into `options`, so it is copied before that is
        // released.
        if (g_variant_lookup(options, "handle_token", "&s", &token))
            asked.token = token;
        gboolean modal = FALSE;
        asked.modal = g_variant_lookup(options, "modal", "b", &modal) && modal;
        GVariantIter* filters = nullptr;
        // Each filter is a name with a list of (kind, pattern) pairs, for example ('Images', [(1,
        // 'image/png')]). Only pairs of kind 1, the MIME types, are kept, flattened over the
        // filters in the order they came.
        if (g_variant_lookup(options, "filters", "a(sa(us))", &filters))
        {
            const gchar* name = nullptr;
            GVariantIter* patterns = nullptr;
            // g_variant_iter_loop frees the inner iterator itself at the next step and at the end.
            // Leaving this loop early would make that free the caller's task.
            while (g_variant_iter_loop(filters, "(&sa(us))", &name, &patterns))
            {
                guint32 kind = 0;
                const gchar* pattern = nullptr;
                while (g_variant_iter_loop(patterns, "(u&s)", &kind, &pattern))
                    if (kind == 1)
                        asked.types.emplace_back(pattern);
            }
            g_variant_iter_free(filters);
        }
        g_variant_unref(options);
        // The request's path, as the portal names it: the caller's unique name without ':' and with
        // '_' for '.', then the caller's token.
        std::string caller = sender + 1;
        for (char& c : caller)
            if (c == '.')
                c = '_';
        // For the sender ":1.42" and the token "abc" this gives
        // /org/freedesktop/portal/desktop/request/1_42/abc.
        asked.handle = "/org/freedesktop/portal/desktop/request/" + caller + "/" + asked.token;
        static const GDBusInterfaceVTable vtable = {&FakePortal::OnCall, nullptr, nullptr, {}};
        // In place before the reply, so that a Close sent as soon as the caller has the handle
        // finds an object. The portal itself is the user data, which lets OnCall record the path.
        g_dbus_connection_register_object(bus, asked.handle.c_str(), portal->_request->interfaces[0], &vtable, portal,
                                          nullptr, nullptr);
        // Kept before the answer goes: the chooser may return, and the test read the requests,
        // as soon as it has the answer.
        {
            std::lock_guard<std::mutex> lock(portal->_mutex);
            portal->_asked.push_back(asked);
            portal->_changed.notify_all();
        }
        // Sent before any Response on the same connection. D-Bus keeps that order, so the caller
        // sees its handle first and the signal after it.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", asked.handle.c_str()));
        if (!portal->_answer.empty())
        {
            GError* error = nullptr;
            // Parsed without an expected type, so a text such as "('0', {})" is accepted and the
            // wrong type reaches the chooser. A text that is not valid GVariant fails the test and
            // no signal is sent.
            GVariant* answer = g_variant_parse(nullptr, portal->_answer.c_str(), nullptr, nullptr, &error);
            EXPECT_NE(answer, nullptr) << portal->_answer << ": " << (error ? error->message : "");
            g_clear_error(&error);
            if (answer)
            {
                // Addressed to the caller alone rather than broadcast. The parsed value is a full
                // reference, not a floating one, so emitting does not consume it and it is
                // released here.
                g_dbus_connection_emit_signal(bus, sender, asked.handle.c_str(), "org.freedesktop.portal.Request",
                                              "Response", answer, nullptr);
                g_variant_unref(answer);
            }
        }
        else if (!portal->_silent)
        {
            // Without a URI the builder ends as an empty a{sv}, which is still a well-formed
            // answer. g_variant_new below takes the builder's contents, and the emit takes the
            // floating result, so neither is released here.
            GVariantBuilder results;
            g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
            if (!portal->_uri.empty())
            {
                const gchar* uris[] = {portal->_uri.c_str(), nullptr};
                g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, 1));
            }
            g_dbus_connection_emit_signal(bus, sender, asked.handle.c_str(), "org.freedesktop.portal.Request",
                                          "Response", g_variant_new("(ua{sv})", portal->_response, &results), nullptr);
        }
        std::lock_guard<std::mutex> lock(portal->_mutex);
        // Raised last, after the reply and any Response were handed to the connection, so
        // WaitForRequest returns only when the call has been dealt with.
        ++portal->_replied;
        portal->_changed.notify_all();
    }

    guint32 _response;
    std::string _uri;
    bool _silent;
    std::string _answer;
    // Set by Serve on the portal's thread before it calls Tell. The wait in the constructor, under
    // the same mutex, makes this and `_loop` visible to the destructor.
    GMainContext* _context = nullptr;
    GMainLoop* _loop = nullptr;
    GDBusNodeInfo* _portal = nullptr;
    GDBusNodeInfo* _request = nullptr;
    // Guards `_owned`, `_failed`, `_asked`, `_replied` and `_closed`, which both threads touch.
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _owned = false;
    bool _failed = false;
    std::vector<Asked> _asked;
    int _replied = 0;  // requests whose call has been answered
    std::vector<std::string> _closed;
    // Must stay the last member: members are initialised in the order of declaration, and Serve
    // uses the mutex, the flags and the pointers above as soon as the thread starts.
    std::thread _thread;
};

bool OnTheTestBus()
{
    // Looks only at whether an address is set; whether a bus answers there shows later in
    // FakePortal::Owned().
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

TEST(PortalChooser, TheChoiceComesFromTheRequestsResponse)
{
    ASSERT_TRUE(OnTheTestBus()) << "no private session bus: run under dbus-run-session";
    struct Case
    {
        const char* name;
        guint32 response;
        const char* uri;
        FileChooser::Result result;
        const char* path;
    };
    // In the first case "%20" must come back as a space. The last two carry the success code 0 and
    // still count as cancelled, because no local file can be taken from them; `path` must then
    // stay empty.
    for (const Case& c : {Case{"chosen", 0, "file:///tmp/my%20photos/me.png", FileChooser::kChosen, "/tmp/my photos/me.png"},
                          Case{"cancelled by the player", 1, "", FileChooser::kCancelled, ""},
                          Case{"ended otherwise", 2, "", FileChooser::kCancelled, ""},
                          Case{"not a local file", 0, "https://example.org/me.png", FileChooser::kCancelled, ""},
                          Case{"no file named", 0, "", FileChooser::kCancelled, ""}})
    {
        SCOPED_TRACE(c.name);
        FakePortal portal(c.response, c.uri);
        ASSERT_TRUE(portal.Owned());
        PortalFileChooser chooser;
        std::string path;
        EXPECT_EQ(chooser.Choose("Choose a photo", path), c.result);
        EXPECT_EQ(path, c.path);
        const std::vector<FakePortal::Asked> asked = portal.Requests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Choose a photo");
        EXPECT_FALSE(asked[0].token.empty());
        EXPECT_TRUE(asked[0].modal);
        // The order is compared as well: PNG is offered before JPEG.
        EXPECT_EQ(asked[0].types, (std::vector<std::string>{"image/png", "image/jpeg"}));
    }
}

TEST(PortalChooser, AbandoningClosesTheRequest)
{
    ASSERT_TRUE(OnTheTestBus()) << "no private session bus: run under dbus-run-session";
    FakePortal portal(0, "", true);
    ASSERT_TRUE(portal.Owned());
    PortalFileChooser chooser;
    std::atomic<int> result{-1};
    std::string path;
    std::thread worker([&] { result = chooser.Choose("Choose a photo", path); });
    // Makes sure the chooser's call has been answered, so Abandon meets an open request and not a
    // chooser that has yet to ask.
    portal.WaitForRequest();
    chooser.Abandon();
    // `path` is a plain string written on the worker's thread, so it may be read only after this
    // join.
    worker.join();
    EXPECT_EQ(result.load(), FileChooser::kCancelled);
    EXPECT_TRUE(path.empty());
    const std::vector<FakePortal::Asked> asked = portal.Requests();
    ASSERT_EQ(asked.size(), 1u);
    // One Close and no more, on the very path that OpenFile returned.
    EXPECT_EQ(portal.Closed(), std::vector<std::string>{asked[0].handle});
}

// Chooses on a thread of its own, so that a chooser that never returns fails the test instead of
// stalling it: after a minute it is abandoned and `hung` is set.
FileChooser::Result ChooseOrGiveUp(PortalFileChooser& chooser, std::string& path, bool& hung)
{
    std::promise<FileChooser::Result> done;
    std::future<FileChooser::Result> result = done.get_future();
    std::thread worker([&] { done.set_value(chooser.Choose("Choose a photo", path)); });
    // Only a wait with a limit can tell a hung chooser from a slow one; get() alone would block
    // with it.
    hung = result.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
    if (hung)
        chooser.Abandon();
    worker.join();
    // The worker has been joined, so the value is there: the chooser's own result, or what it
    // returned once abandoned.
    return result.get();
}

// The portal's one answer ends the request whatever it holds: one it cannot use is logged and taken
// as the player's cancelling.
TEST(PortalChooser, AMalformedAnswerIsLoggedAndCancels)
{
    ASSERT_TRUE(OnTheTestBus()) << "no private session bus: run under dbus-run-session";
    struct Case
    {
        const char* name;
        std::string answer;  // the Response signal's arguments
        const char* logged;  // what the log line gives as the reason
    };
    const std::string picture = "'file:///tmp/me.png'";
    // In GVariant text <...> wraps a value as a variant, so leaving it out turns a{sv} into a{ss}.
    // "(uint32 0,)" is a tuple of one, and "@as" gives the empty list the type it could not be
    // inferred to have.
    const Case cases[] = {
        {"a text for the code", "('0', {'uris': <[" + picture + "]>})", "arguments of type (sa{sv})"},
        {"a signed code", "(int32 0, {'uris': <[" + picture + "]>})", "arguments of type (ia{sv})"},
        {"no arguments", "()", "arguments of type ()"},
        {"the code alone", "(uint32 0,)", "arguments of type (u)"},
        {"results of plain texts", "(uint32 0, {'uris': " + picture + "})", "arguments of type (ua{ss})"},
        {"no \"uris\"", "(uint32 0, {'current_filter': <('Images', [(uint32 1, 'image/png')])>})",
         "a choice without \"uris\""},
        {"\"uris\" a single text", "(uint32 0, {'uris': <" + picture + ">})", "\"uris\" of type s"},
        {"an empty list", "(uint32 0, {'uris': <@as []>})", "an empty \"uris\""},
        {"a web address", "(uint32 0, {'uris': <['https://example.org/me.png']>})", "a URI that is not a local file"},
        {"another host's file", "(uint32 0, {'uris': <['file://elsewhere/tmp/me.png']>})",
         "a URI that is not a local file"},
        {"a bare path", "(uint32 0, {'uris': <['/tmp/me.png']>})", "a URI that is not a local file"},
        {"an escaped NUL", "(uint32 0, {'uris': <['file:///tmp/me%00.png']>})", "a URI that is not a local file"},
        {"a name too long", "(uint32 0, {'uris': <['file:///" + std::string(5000, 'a') + "']>})",
         "a file name too long"},
        {"an unknown code", "(uint32 7, {'uris': <[" + picture + "]>})", "the unknown response code 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that a line logged by an earlier one cannot satisfy the check
        // below.
        _QNLog::Instance().Clear();
        FakePortal portal(c.answer);
        ASSERT_TRUE(portal.Owned());
        PortalFileChooser chooser;
        std::string path;
        bool hung = false;
        EXPECT_EQ(ChooseOrGiveUp(chooser, path, hung), FileChooser::kCancelled);
        EXPECT_FALSE(hung) << "the chooser still waited after the portal's answer";
        EXPECT_TRUE(path.empty());
        EXPECT_EQ(portal.Requests().size(), 1u);
        // The closing bracket is part of the text looked for, so "(arguments of type (u))" does
        // not match a line that names (ua{ss}).
        EXPECT_TRUE(_QNLog::Instance().Contains(
            (std::string("the desktop portal's answer was not used (") + c.logged + ")").c_str()))
            << _QNLog::Instance().Dump();
    }
    _QNLog::Instance().Clear();
}

// A portal that leaves the bus (it crashed, or was stopped) takes its dialog and request with it.
TEST(PortalChooser, ThePortalLeavingEndsTheWait)
{
    ASSERT_TRUE(OnTheTestBus()) << "no private session bus: run under dbus-run-session";
    _QNLog::Instance().Clear();
    // Held by pointer so that the thread below can destroy it while this one is still inside the
    // chooser.
    auto portal = std::make_unique<FakePortal>(0, "", true);
    ASSERT_TRUE(portal->Owned());
    PortalFileChooser chooser;
    std::string path;
    bool hung = false;
    // Started after the assertions, since an early return past a thread not yet joined would end
    // the program. From here until the join only this thread touches `portal`.
    std::thread leaver([&] {
        portal->WaitForRequest();
        portal.reset();
    });
    EXPECT_EQ(ChooseOrGiveUp(chooser, path, hung), FileChooser::kCancelled);
    leaver.join();
    EXPECT_FALSE(hung) << "the chooser still waited for a portal that had gone";
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(_QNLog::Instance().Contains("the portal left the bus before it answered")) << _QNLog::Instance().Dump();
    _QNLog::Instance().Clear();
}

// The desktop's choosers as the picker makes them: the portal first, else "zenity".
class DesktopPicker : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OnTheTestBus()) << "no private session bus: run under dbus-run-session";
        ASSERT_FALSE(folder.Path().empty());
        g_QNEventBus = new _QNEventBus;
        g_QNEventBus->Subscribe(kEventPhotoPicked, new _QNDefaultCallback<DesktopPicker>(this, &DesktopPicker::OnPicked));
        // A stand-in "zenity" alone on PATH: it notes that it ran and names the zenity picture.
        zenityPicture = folder.Path() + "/from zenity.png";
        // Wider than high, while the portal's picture is 200 by 300. The tests expect 512 on the
        // side that was shorter in the source: the height here, the width there.
        Picture(zenityPicture, 300, 200);
        const std::string script = folder.Path() + "/zenity";
        // ":" and "printf" are built into the shell, so the script works although PATH holds
        // nothing else. The quotes keep the spaces in the file names. The temporary stream closes
        // at the end of the statement, so the script is complete before it can be run.
        std::ofstream(script) << "#!/bin/sh\n: > '" << folder.Path() << "/zenity ran'\nprintf '%s\\n' '" << zenityPicture
                              << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        _savedPath = path ? path : "";
        // Replaces PATH instead of extending it, so a real zenity on the machine cannot be found.
        setenv("PATH", folder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", _savedPath.c_str(), 1);
        ImagePicker::dispose();
        // Runs what is still posted while the event bus and `received` exist; a packet that
        // arrives now is deleted with the others below.
        MainLoop::sharedInstance()->RunOnce(0);
        for (_QNPacket* packet : received)
            delete packet;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        MainLoop::dispose();
    }
    // Keeps the packet, which this fixture then owns and deletes in TearDown.
    void OnPicked(void* argument) { received.push_back(static_cast<_QNPacket*>(argument)); }

    static void Picture(const std::string& path, int w, int h)
    {
        // One flat grey with the same value for alpha, as only the size matters to the tests. The
        // cast comes first, so the whole product is computed in size_t.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 160);
        ASSERT_TRUE(ImageCodec::WritePng(path, rgba.data(), w, h));
    }
    // Shows the picker and waits for its worker, then runs what it posted.
    void Pick()
    {
        ImagePicker::sharedInstance()->showPicker(0, 0, 10, 10);
        while (ImagePicker::sharedInstance()->IsShown())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The callback runs in this call, so `received` stays empty until the worker is done and
        // this has returned.
        MainLoop::sharedInstance()->RunOnce(0);
    }
    bool ZenityRan() const { return std::filesystem::exists(folder.Path() + "/zenity ran"); }

    TempFolder folder;
    std::string zenityPicture;
    std::vector<_QNPacket*> received;

private:
    std::string _savedPath;
};

TEST_F(DesktopPicker, ThePortalAnswersFirst)
{
    const std::string picture = folder.Path() + "/from portal.png";
    Picture(picture, 200, 300);
    // Escapes the space in the file name, so the choice also passes through the chooser's decoding
    // of the URI.
    gchar* uri = g_filename_to_uri(picture.c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);
    FakePortal portal(0, uri);
    // FakePortal has taken a std::string copy, so the text can go.
    g_free(uri);
    ASSERT_TRUE(portal.Owned());
    Pick();
    EXPECT_EQ(portal.Requests().size(), 1u);
    EXPECT_FALSE(ZenityRan());
    ASSERT_EQ(received.size(), 1u);
    DecodedImage photo;
    ASSERT_TRUE(ImageCodec::Decode(received[0]->GetContentData(), received[0]->GetContentSize(), photo));
    EXPECT_EQ(photo.width, 512);
}

TEST_F(DesktopPicker, WithoutAPortalZenityIsAsked)
{
    Pick();
    EXPECT_TRUE(ZenityRan());
    ASSERT_EQ(received.size(), 1u);
    DecodedImage photo;
    ASSERT_TRUE(ImageCodec::Decode(received[0]->GetContentData(), received[0]->GetContentSize(), photo));
    EXPECT_EQ(photo.height, 512);
}

TEST_F(DesktopPicker, WithNeitherNothingOpensAndNothingIsPosted)
{
    // The script still exists, but PATH now names a folder that does not, so the fallback has no
    // program to start. TearDown restores PATH.
    setenv("PATH", (folder.Path() + "/none").c_str(), 1);
    Pick();
    EXPECT_FALSE(ZenityRan());
    EXPECT_TRUE(received.empty());
}

}  // namespace
