#pragma once
// An HTTPS server on 127.0.0.1 and a free port, on its own thread for the life of the object. Its
// certificate (for the address 127.0.0.1, its own authority) is made in a folder of its own; a
// client trusts it by taking CertificateFile() as its authority, with verification on.

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpsServer
{
public:
    struct Recorded
    {
        std::string method;
        std::string path;
        std::string query;  // the raw text after "?"
        std::multimap<std::string, std::string, httplib::detail::ci> headers;
        std::string Header(const std::string& name) const;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackHttpsServer();
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    bool Ok() const { return _port > 0; }
    int Port() const { return _port; }
    // "127.0.0.1:<port>": a host as the settings name one.
    std::string Host() const;
    const std::string& CertificateFile() const { return _certificate; }

    // Answers by path (the query is not part of the match).
    void Serve(const std::string& path, const std::string& body, int status = 200);
    void Handle(const std::string& path, Handler handler);
    std::vector<Recorded> Requests() const;

private:
    void Dispatch(const httplib::Request& request, httplib::Response& response);

    std::string _folder;
    std::string _certificate;
    std::string _key;
    std::unique_ptr<httplib::SSLServer> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::map<std::string, Handler> _routes;
    std::vector<Recorded> _requests;
};

// A self-signed certificate for 127.0.0.1 and its key as PEM files in the folder; false when they
// could not be made.
bool MakeLoopbackCertificate(const std::string& certificateFile, const std::string& keyFile);
