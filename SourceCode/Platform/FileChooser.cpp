/*
 * Asks the user for one image file, through the desktop portal over D-Bus or by running zenity and
 * reading its standard output. Both Choose methods block their thread, and Abandon ends that wait
 * from another one: the portal's by waking its main context, zenity's by signalling the child
 * process. A mutex in each class guards what the two threads share. The abandoned flag is never
 * cleared, so an abandoned chooser cannot serve a new choice.
 */
#include "FileChooser.h"

#include "QNLog.h"

#include <gio/gio.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
// A path longer than this from a chooser is not a file name we use.
constexpr std::size_t kMaxPathLength = 4096;

}  // namespace

struct PortalFileChooser::State
{
    std::mutex mutex;
    GMainContext* context = nullptr;  // while Choose runs
    bool abandoned = false;
};

PortalFileChooser::PortalFileChooser() : _state(new State)
{
}

// Defined here because destroying the unique_ptr needs the complete State, which the header only
// declares.
PortalFileChooser::~PortalFileChooser() = default;

void PortalFileChooser::Abandon()
{
    std::lock_guard<std::mutex> lock(_state->mutex);
    _state->abandoned = true;
    if (_state->context)
        g_main_context_wakeup(_state->context);
}

namespace {

// What the two signal callbacks hand to Choose. It needs no lock, as they run inside Choose's own
// loop.
struct PortalReply
{
    bool answered = false;
    // 2 is the portal's code for an end that is neither a choice (0) nor a cancel (1), so an
    // unfilled reply cannot pass as a choice.
    guint32 response = 2;
    std::string uri;
    std::string fault;  // why an answer cannot be used; empty when it can
};

// The portal sends one Response per request, after its dialog has closed: whatever that signal
// holds, nothing more will come, so even a malformed one ends the wait.
void OnPortalResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data)
{
    auto* reply = static_cast<PortalReply*>(data);
    reply->answered = true;
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
    {
        reply->fault = std::string("arguments of type ") + (parameters ? g_variant_get_type_string(parameters) : "()");
        return;
    }
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &reply->response, &results);
    if (reply->response == 0)
    {
        GVariant* uris = g_variant_lookup_value(results, "uris", nullptr);
        if (!uris)
            reply->fault = "a choice without \"uris\"";
        else if (!g_variant_is_of_type(uris, G_VARIANT_TYPE_STRING_ARRAY))
            reply->fault = std::string("\"uris\" of type ") + g_variant_get_type_string(uris);
        else
        {
            gsize count = 0;
            // Only the array is newly allocated; its strings belong to uris. The first is
            // therefore copied before uris is released, and g_free alone frees the array. Further
            // entries are ignored.
            const gchar** list = g_variant_get_strv(uris, &count);
            if (count == 0)
                reply->fault = "an empty \"uris\"";
            else
                reply->uri = list[0];
            g_free(list);
        }
        if (uris)
            g_variant_unref(uris);
    }
    else if (reply->response > 2)
        reply->fault = "the unknown response code " + std::to_string(reply->response);
    g_variant_unref(results);
}

// The portal leaving the bus before it answered: its request, and the dialog, are gone with it.
void OnPortalOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data)
{
    auto* reply = static_cast<PortalReply*>(data);
    const gchar* newOwner = nullptr;
    if (reply->answered || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
        return;
    // The & borrows the string from parameters, so nothing is freed. An empty new owner means that
    // nobody holds the name now; a non-empty one, as when the portal is just starting, is ignored.
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
    if (newOwner && *newOwner == '\0')
    {
        reply->answered = true;
        reply->fault = "the portal left the bus before it answered";
    }
}

// The local file a chosen URI names, or "" with `fault` set.
std::string LocalFileOf(const std::string& uri, std::string& fault)
{
    gchar* host = nullptr;
    gchar* file = g_filename_from_uri(uri.c_str(), &host, nullptr);
    std::string path;
    if (!file || (host && std::strcmp(host, "localhost") != 0))
        fault = "a URI that is not a local file";
    else if (std::strlen(file) > kMaxPathLength)
        fault = "a file name too long";
    else
        path = file;
    g_free(file);
    g_free(host);
    return path;
}

}  // namespace

FileChooser::Result PortalFileChooser::Choose(const std::string& title, std::string& path)
{
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address)
    {
        g_clear_error(&error);
        return kUnavailable;
    }
    GMainContext* context = g_main_context_new();
    // Signals go to the context that is the thread's default when they are subscribed to, so this
    // push has to come before the subscriptions.
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    Result result = kUnavailable;
    if (bus)
    {
        // The request object's path is known before the call, so its answer cannot be missed.
        std::string sender = g_dbus_connection_get_unique_name(bus) ? g_dbus_connection_get_unique_name(bus) + 1 : "";
        // The portal derives the request path from the caller's unique name, without its colon and
        // with dots as underscores: for :1.42 and the token velmora77 it ends in
        // /request/1_42/velmora77.
        for (char& c : sender)
            if (c == '.')
                c = '_';
        const std::string token = "velmora" + std::to_string(std::random_device{}() & 0xFFFFFF);
        const std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;
        PortalReply reply;
        // Any sender: the path is ours alone, and the portal answers from its unique name.
        const guint subscription = g_dbus_connection_signal_subscribe(
            bus, nullptr, "org.freedesktop.portal.Request", "Response", handle.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, OnPortalResponse, &reply, nullptr);
        const guint ownerWatch = g_dbus_connection_signal_subscribe(
            bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
            kPortalName, G_DBUS_SIGNAL_FLAGS_NONE, OnPortalOwnerChanged, &reply, nullptr);

        // Builders are ended from the inside out: each end gives a floating value that the
        // enclosing container takes over, so none is released here. The 1 marks an entry as a MIME
        // type.
        GVariantBuilder filter;
        g_variant_builder_init(&filter, G_VARIANT_TYPE("a(us)"));
        g_variant_builder_add(&filter, "(us)", 1u, "image/png");
        g_variant_builder_add(&filter, "(us)", 1u, "image/jpeg");
        GVariantBuilder filters;
        g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
        g_variant_builder_add(&filters, "(s@a(us))", "Images", g_variant_builder_end(&filter));
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
        GVariant* answer = g_dbus_connection_call_sync(
            bus, kPortalName, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
            g_variant_new("(ss@a{sv})", "", title.c_str(), g_variant_builder_end(&options)), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        if (answer)
        {
            g_variant_unref(answer);
            {
                std::lock_guard<std::mutex> lock(_state->mutex);
                _state->context = context;
            }
            for (;;)
            {
                {
                    std::lock_guard<std::mutex> lock(_state->mutex);
                    // The lock is dropped before the blocking iteration, or Abandon could not get
                    // in. If Abandon comes between this check and the iteration, its wakeup is
                    // kept and the iteration returns at once.
                    if (_state->abandoned || reply.answered)
                        break;
                }
                g_main_context_iteration(context, TRUE);
            }
            bool abandoned;
            {
                std::lock_guard<std::mutex> lock(_state->mutex);
                // Cleared under the lock before the context is released below, so Abandon cannot
                // wake a context that is gone.
                _state->context = nullptr;
                abandoned = _state->abandoned;
            }
            // A dialog was requested, so kUnavailable no longer fits: it would bring up the next
            // chooser as well.
            result = kCancelled;
            // Without Close the dialog could stay open with nobody waiting for it. An answer that
            // arrived before the abandonment was noticed is still used.
            if (abandoned && !reply.answered)
                g_dbus_connection_call_sync(bus, kPortalName, handle.c_str(), "org.freedesktop.portal.Request",
                                            "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            else
            {
                std::string chosen;
                if (reply.fault.empty() && reply.response == 0)
                    chosen = LocalFileOf(reply.uri, reply.fault);
                if (!chosen.empty())
                {
                    path = chosen;
                    result = kChosen;
                }
                else if (!reply.fault.empty())
                    _QNLog::Instance().WriteFormat(
                        _QNLog::Error, "Photo chooser: the desktop portal's answer was not used (%s); taken as cancelled",
                        reply.fault.c_str());
            }
        }
        g_clear_error(&error);
        // The subscriptions point at reply, so they are removed while it is still in scope.
        g_dbus_connection_signal_unsubscribe(bus, ownerWatch);
        g_dbus_connection_signal_unsubscribe(bus, subscription);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    g_clear_error(&error);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return result;
}

FileChooser::Result ZenityFileChooser::Choose(const std::string& title, std::string& path)
{
    int out[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile, where a stray write
    // end would hold off the end of file awaited below. The dup2 copy on standard output does not
    // carry the flag, so zenity keeps it.
    if (pipe2(out, O_CLOEXEC) != 0)
        return kUnavailable;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string titleArgument = "--title=" + title;
    char* argv[] = {const_cast<char*>("zenity"), const_cast<char*>("--file-selection"),
                    const_cast<char*>(titleArgument.c_str()),
                    const_cast<char*>("--file-filter=Images | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG"), nullptr};
    pid_t child = -1;
    int spawned;
    {
        // Checking, starting and recording share one lock, so Abandon either comes first and
        // nothing is started, or finds the child's id. ECANCELED only marks the first case.
        std::lock_guard<std::mutex> lock(_mutex);
        spawned = _abandoned ? ECANCELED : posix_spawnp(&child, "zenity", &actions, nullptr, argv, environ);
        if (spawned == 0)
            _child = child;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never report the end of
    // the output.
    close(out[1]);
    if (spawned != 0)
    {
        close(out[0]);
        return spawned == ECANCELED ? kCancelled : kUnavailable;
    }
    std::string text;
    char buffer[512];
    for (;;)
    {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0)
        {
            // Past the limit the output is still read but dropped, so zenity does not block on a
            // full pipe. An oversized text then fails the length check below.
            if (text.size() <= kMaxPathLength)
                text.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _child = -1;
    }
    // 127: the program could not be started after all.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return kUnavailable;
    // zenity exits with a non-zero status when its dialog is cancelled; death by a signal, as
    // after Abandon, is no normal exit either.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return kCancelled;
    // The path arrives with a line break after it. One that remains inside the text means this is
    // not a single path.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (text.empty() || text.size() > kMaxPathLength || text.find('\n') != std::string::npos)
        return kCancelled;
    path = text;
    return kChosen;
}

void ZenityFileChooser::Abandon()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _abandoned = true;
    // _child is -1 while no zenity is recorded, and kill with -1 would signal every process this
    // one is allowed to.
    if (_child > 0)
        kill(_child, SIGTERM);
}

std::vector<std::unique_ptr<FileChooser>> MakeDesktopFileChoosers()
{
    // The order is the order of preference. Each call builds new choosers, whose abandoned flags
    // start clear.
    std::vector<std::unique_ptr<FileChooser>> choosers;
    choosers.push_back(std::make_unique<PortalFileChooser>());
    choosers.push_back(std::make_unique<ZenityFileChooser>());
    return choosers;
}
