/*
 * Passes a link from a second start of the game to the one already running, over a UNIX stream
 * socket. Both sides derive the same socket path from the data folder, so HandOverLink finds the
 * socket that Start has bound. The receiver works through main loop callbacks: the listening
 * descriptor leads to Accept, an accepted one to Read, and Read ends in Finish, which answers with
 * one byte and closes. The sender marks the end of its message by shutting down its writing half,
 * then waits for that byte.
 */
#include "IncomingLinks.h"

#include "DataUtils.h"
#include "QNLog.h"

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kAccepted = '1';
constexpr char kRefused = '0';
// The longest wait for the answer byte; after ten seconds the link counts as not taken.
constexpr int kReplyWaitMs = 10000;

void Log(const char* text)
{
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "[IncomingLinks] %s", text);
}

// Only 12 of the 32 bytes of the SHA-256 go into the name, so its length does not depend on the
// folder's. Empty when the hashing fails.
std::string Digest(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return std::string();
    return HexadecimalString(digest, 12);
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The terminating zero has to fit as well: with the 108 bytes Linux gives sun_path, 107
    // characters are the most.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Returns a connected descriptor that the caller must close, or -1. Start uses it only to probe
// whether somebody listens.
int Connect(const std::string& path)
{
    sockaddr_un address{};
    if (!MakeAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsThisUser(int fd)
{
    // The kernel supplies these credentials, so the peer cannot claim to be another user. A failed
    // query counts as a foreign user.
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
}

}  // namespace

bool IsHandOverLink(const std::string& url)
{
    if (url.size() > IncomingLinkReceiver::kMaxLink || url.size() < 8)
        return false;
    static constexpr char kScheme[] = "velmora:";
    for (size_t i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    // This also keeps line feeds out of the link, so the one HandOverLink appends can only be the
    // end of the message. As unsigned values, bytes from 0x80 up pass.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::optional<std::string> IncomingLinkSocketPath(const std::string& dataFolder)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
    {
        Log("XDG_RUNTIME_DIR is not set: no links are taken from other starts");
        return std::nullopt;
    }
    struct stat info{};
    // 022 are the write bits of group and others: mode 0700 or 0755 passes, 0770 does not. Another
    // user who could write here could put a different socket in place.
    if (stat(runtime, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 022))
    {
        Log("XDG_RUNTIME_DIR is not a folder of this user only: no links are taken from other starts");
        return std::nullopt;
    }
    std::error_code ignored;
    // Resolves links and dots, so that two spellings of one folder lead to the same socket. On
    // failure the result is empty and the text as given is hashed.
    const std::string folder = std::filesystem::weakly_canonical(dataFolder, ignored).string();
    const std::string path = std::string(runtime) + "/velmora-" + Digest(folder.empty() ? dataFolder : folder) + ".sock";
    sockaddr_un address{};
    if (!MakeAddress(path, address))
    {
        Log("The link socket's path is too long: no links are taken from other starts");
        return std::nullopt;
    }
    return path;
}

bool HandOverLink(const std::string& url, const std::string& dataFolder)
{
    if (!IsHandOverLink(url))
        return false;
    const std::optional<std::string> path = IncomingLinkSocketPath(dataFolder);
    if (!path)
        return false;
    const int fd = Connect(*path);
    if (fd < 0)
        return false;
    // Only a listener of this user may have the link.
    bool taken = false;
    const std::string message = url + "\n";
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process. A partial send counts as not taken.
    if (PeerIsThisUser(fd) && send(fd, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size()))
    {
        // Makes recv on the other side return 0, which lets Read leave its loop and judge the
        // message; without it both sides would wait until the timeout.
        shutdown(fd, SHUT_WR);
        pollfd wait{fd, POLLIN, 0};
        char reply = 0;
        taken = poll(&wait, 1, kReplyWaitMs) == 1 && recv(fd, &reply, 1, 0) == 1 && reply == kAccepted;
    }
    close(fd);
    return taken;
}

bool IncomingLinkReceiver::Start(const std::string& dataFolder, Handler handler)
{
    Stop();
    // Without a runtime folder nothing listens: a warning only when a start brings a link, else a
    // debug line (every plain start would warn otherwise).
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime)
    {
        _QNLog::Instance().Debug("[IncomingLinks] XDG_RUNTIME_DIR is not set: nothing listens for links");
        return false;
    }
    const std::optional<std::string> path = IncomingLinkSocketPath(dataFolder);
    if (!path)
        return false;
    // A socket somebody answers on belongs to a game already running; one nobody answers on is left
    // over from a game that ended.
    if (const int other = Connect(*path); other >= 0)
    {
        close(other);
        Log("Another game on this data folder takes the links");
        return false;
    }
    // lstat does not follow a symbolic link, so one at this path is refused as something else.
    struct stat info{};
    if (lstat(path->c_str(), &info) == 0)
    {
        if (!S_ISSOCK(info.st_mode))
        {
            Log("The link socket's path is taken by something else");
            return false;
        }
        // bind fails while the file exists, even with nobody listening, so the leftover has to go
        // first.
        unlink(path->c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    // The result needs no check: IncomingLinkSocketPath returned this path only after the same
    // call succeeded.
    MakeAddress(*path, address);
    // bind creates the file with the mask applied, 0777 less 0177 being 0600, so it never appears
    // with wider rights. The mask holds for the whole process, hence it is restored at once.
    const mode_t mask = umask(0177);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    umask(mask);
    if (!bound || chmod(path->c_str(), 0600) != 0 || listen(fd, 8) != 0)
    {
        Log("Cannot listen for links from other starts");
        if (fd >= 0)
            close(fd);
        return false;
    }
    // Set only once listening works, so a failed Start leaves Listening() false.
    _fd = fd;
    _path = *path;
    _handler = std::move(handler);
    _watch = MainLoop::sharedInstance()->WatchFd(_fd, MainLoop::kReadable, [this](int, unsigned) { Accept(); });
    return true;
}

// Open connections are closed without an answer, which their senders take as a refusal. A repeated
// call ends at the test of _fd.
void IncomingLinkReceiver::Stop()
{
    for (auto& [fd, connection] : _connections)
    {
        MainLoop::sharedInstance()->UnwatchFd(connection.watch);
        close(fd);
    }
    _connections.clear();
    if (_fd < 0)
        return;
    MainLoop::sharedInstance()->UnwatchFd(_watch);
    close(_fd);
    unlink(_path.c_str());
    _fd = -1;
}

void IncomingLinkReceiver::Accept()
{
    // Drains the queue in one callback; the socket does not block, so accept4 fails once nobody is
    // waiting.
    for (;;)
    {
        const int fd = accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!PeerIsThisUser(fd))
        {
            Log("Refused a link from another user");
            close(fd);
            continue;
        }
        Connection& connection = _connections[fd];
        connection.watch = MainLoop::sharedInstance()->WatchFd(fd, MainLoop::kReadable, [this](int ready, unsigned) {
            Read(ready);
        });
    }
}

void IncomingLinkReceiver::Read(int fd)
{
    const auto found = _connections.find(fd);
    if (found == _connections.end())
        return;
    std::string& received = found->second.received;
    char buffer[1024];
    for (;;)
    {
        const ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
        // More may still come: what has arrived stays in the connection until the next callback.
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (count <= 0)
            break;
        received.append(buffer, static_cast<size_t>(count));
        // The extra byte is the line end: 4097 bytes pass, 4098 do not. Checking while reading
        // bounds the memory a sender can fill.
        if (received.size() > kMaxLink + 1)
        {
            Log("Refused a link longer than 4 KiB");
            Finish(fd, false);
            return;
        }
    }
    // The whole message: one link and its line end.
    std::string url = received;
    if (!url.empty() && url.back() == '\n')
        url.pop_back();
    if (!IsHandOverLink(url))
    {
        Log("Refused a link that is not one velmora: link of at most 4 KiB without control characters");
        Finish(fd, false);
        return;
    }
    // Finish erases the connection that owns received, hence the copy in url. The answer goes out
    // before the handler runs, so the sender does not wait for the handler's work.
    Finish(fd, true);
    if (_handler)
        _handler(url);
}

void IncomingLinkReceiver::Finish(int fd, bool accepted)
{
    const char reply = accepted ? kAccepted : kRefused;
    [[maybe_unused]] const ssize_t sent = send(fd, &reply, 1, MSG_NOSIGNAL);
    const auto found = _connections.find(fd);
    if (found != _connections.end())
    {
        // The watch must end before the close below: the number may come back for the next
        // accepted connection, which is keyed by it.
        MainLoop::sharedInstance()->UnwatchFd(found->second.watch);
        _connections.erase(found);
    }
    close(fd);
}
