#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1 and a free port, run on its own thread for the life of the object.
// Routes are matched by the exact request target, so the same server can play a proxy (which sees
// absolute targets such as "http://127.0.0.1:1234/x").
class LoopbackHttpServer
{
public:
    struct Recorded
    {
        std::string method;
        std::string target;
        std::string body;
        std::multimap<std::string, std::string> headers;
        std::string Header(const std::string& name) const;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    int Port() const { return _port; }
    std::string Url(const std::string& path) const;

    void Serve(const std::string& target, const std::string& body, int status = 200);
    void ServeFile(const std::string& target, const std::string& path);
    void Handle(const std::string& target, Handler handler);
    // Answers nothing until Release (or the server stops): a silent server.
    void Stall(const std::string& target);
    void Release();
    // Answers every target that has no route (a proxy that answers itself).
    void SetFallback(Handler handler);

    int Hits(const std::string& target) const;
    std::vector<Recorded> Requests() const;

private:
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::condition_variable _released;
    bool _open = false;
    std::map<std::string, Handler> _routes;
    Handler _fallback;
    std::vector<Recorded> _requests;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);
