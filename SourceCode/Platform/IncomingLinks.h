#pragma once
// Links opened while the game runs (a sign-in callback): a second start with a link hands it to the
// running game over a UNIX socket in $XDG_RUNTIME_DIR, one per user and data folder, and exits. The
// socket is the user's only (0600, peer's user checked) and takes one "velmora:" link of at most
// 4 KiB without control characters per connection.

#include "MainLoop.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

// Whether the text may be handed over: "velmora:" (any case), at most 4096 bytes, no byte below
// 0x20 and no 0x7F.
bool IsHandOverLink(const std::string& url);

// The socket of the data folder: $XDG_RUNTIME_DIR/velmora-<digest of the folder's path>.sock; none
// without a usable runtime folder (logged).
std::optional<std::string> IncomingLinkSocketPath(const std::string& dataFolder);

// Hands the link to the game running on that data folder; true when it took it. False (and nothing
// sent) for a link that may not be handed over or when nobody listens.
bool HandOverLink(const std::string& url, const std::string& dataFolder);

class IncomingLinkReceiver
{
public:
    using Handler = std::function<void(const std::string& url)>;
    static constexpr size_t kMaxLink = 4096;

    IncomingLinkReceiver() = default;
    ~IncomingLinkReceiver() { Stop(); }
    IncomingLinkReceiver(const IncomingLinkReceiver&) = delete;
    IncomingLinkReceiver& operator=(const IncomingLinkReceiver&) = delete;

    // Listens on the data folder's socket through the main loop; each accepted link goes to the
    // handler there. False when it cannot listen (logged, but for a missing $XDG_RUNTIME_DIR), or
    // another game already does.
    bool Start(const std::string& dataFolder, Handler handler);
    void Stop();
    bool Listening() const { return _fd >= 0; }

private:
    struct Connection
    {
        MainLoop::Id watch = 0;
        std::string received;
    };
    void Accept();
    void Read(int fd);
    void Finish(int fd, bool accepted);

    int _fd = -1;
    MainLoop::Id _watch = 0;
    std::string _path;
    Handler _handler;
    std::map<int, Connection> _connections;
};
