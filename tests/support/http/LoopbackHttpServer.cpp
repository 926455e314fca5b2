/*
 * Answers HTTP requests from a table of handlers that a test can change while the server runs. A
 * single catch-all route for GET and POST leads to Dispatch, which logs the request and picks the
 * handler under _mutex, then calls it with the mutex free. The same mutex guards the fallback and
 * the _open flag, through which Release wakes stalled handlers.
 */
#include "LoopbackHttpServer.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string LoopbackHttpServer::Recorded::Header(const std::string& name) const
{
    // Header names ignore case in HTTP, but this map's keys do not, so both sides are lowered. The
    // cast is needed because tolower is undefined for negative char values.
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name))
            return value;
    return {};
}

LoopbackHttpServer::LoopbackHttpServer()
{
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    _server.Get(".*", dispatch);
    _server.Post(".*", dispatch);
    // Each connection carries one request and is then closed.
    _server.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port is known, and a failure can be thrown
    // to the caller.
    _port = _server.bind_to_any_port("127.0.0.1");
    if (_port <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    _thread = std::thread([this] { _server.listen_after_bind(); });
    // Waits for the accept loop, so that the server is running when the constructor returns.
    while (!_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Comes first because a stalled handler would otherwise hold up the join for as long as 30
    // seconds.
    Release();
    _server.stop();
    _thread.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

void LoopbackHttpServer::Serve(const std::string& target, const std::string& body, int status)
{
    // Body and status are captured by value, since the handler is called long after the arguments
    // are gone.
    Handle(target, [body, status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/octet-stream");
    });
}

void LoopbackHttpServer::ServeFile(const std::string& target, const std::string& path)
{
    // The file is read once, here; later changes to it are not served.
    Serve(target, ReadWholeFile(path));
}

void LoopbackHttpServer::Handle(const std::string& target, Handler handler)
{
    std::lock_guard<std::mutex> guard(_mutex);
    _routes[target] = std::move(handler);
}

void LoopbackHttpServer::Stall(const std::string& target)
{
    Handle(target, [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock<std::mutex> lock(_mutex);
        // Waiting gives up _mutex, so other requests and Release can go on. _open is not reset, so
        // after a Release every stalled target answers 503 at once.
        _released.wait_for(lock, std::chrono::seconds(30), [this] { return _open; });
        response.status = 503;
    });
}

void LoopbackHttpServer::Release()
{
    {
        // Changing the flag under the lock keeps a waiter from missing the wake-up between its
        // check and its sleep.
        std::lock_guard<std::mutex> guard(_mutex);
        _open = true;
    }
    _released.notify_all();
}

void LoopbackHttpServer::SetFallback(Handler handler)
{
    std::lock_guard<std::mutex> guard(_mutex);
    _fallback = std::move(handler);
}

int LoopbackHttpServer::Hits(const std::string& target) const
{
    std::lock_guard<std::mutex> guard(_mutex);
    int hits = 0;
    // Targets are compared whole, query included; each match adds 1.
    for (const Recorded& r : _requests)
        hits += r.target == target;
    return hits;
}

std::vector<LoopbackHttpServer::Recorded> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> guard(_mutex);
    return _requests;
}

void LoopbackHttpServer::Dispatch(const httplib::Request& request, httplib::Response& response)
{
    // A copy of the handler is called after the lock ends. Stall's handler locks _mutex itself and
    // would deadlock otherwise, and a test may replace the route meanwhile.
    Handler handler;
    {
        std::lock_guard<std::mutex> guard(_mutex);
        Recorded recorded{request.method, request.target, request.body, {}};
        for (const auto& [key, value] : request.headers)
            recorded.headers.emplace(key, value);
        // Logged before the answer is produced, so a client that has its answer can already find
        // the request in the log.
        _requests.push_back(std::move(recorded));
        auto it = _routes.find(request.target);
        if (it != _routes.end())
            handler = it->second;
        else
            handler = _fallback;
    }
    if (handler)
        handler(request, response);
    else
        response.status = 404;
}

std::string ReadWholeFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on platforms that translate line ends.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
