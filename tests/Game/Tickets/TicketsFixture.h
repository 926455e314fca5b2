/*
 * Builds the global services and a help controller for each test, so that the controller's
 * requests run over HTTP against a loopback server. SetUp writes a settings file naming that
 * server as both hosts, then creates the HTTP manager, the configuration and the controller. A
 * test serves its replies, sets off a request and calls Idle to let the results in. The controller
 * reports through the shared navigation instance, here a recorder whose calls and hooks a test can
 * use. TearDown starts with the controller, while the services are still there.
 */
#pragma once
// The help controller signed in on the fake game server, its requests answered by the loopback
// HTTP server as both hosts, and the navigation controller's calls recorded.

#include "HTTPMainQueue.h"
#include "LoopbackHttpServer.h"
#include "NavigationController.h"
#include "NetworkFixture.h"
#include "QNConfig.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNHelpController.h"
#include "QNSettings.h"
#include "QNTicket.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the help controller tells the pages, in order.
class RecordingNavigation : public NavigationController
{
public:
    void engagedHelpController() override { calls.push_back("engaged"); }
    void downloadedHelpJSON(const char* bytes, int32_t length) override
    {
        calls.push_back("downloaded");
        // Copied by length, so the document is kept whole after the call even if the bytes have no
        // terminating zero.
        document.assign(bytes, static_cast<std::size_t>(length));
    }
    void failedHelpJSON() override { calls.push_back("failedHelp"); }
    void successfulSentTicket() override
    {
        calls.push_back("sent");
        // Calling an empty std::function throws, so the hook runs only when a test has set one.
        // The call is recorded first and is already in the list when the hook looks.
        if (onSent)
            onSent();
    }
    void failedSentTicket() override { calls.push_back("failedSent"); }
    void refusedSentTicket() override { calls.push_back("refused"); }
    void onUpdatesTickets() override
    {
        calls.push_back("updated");
        if (onUpdate)
            onUpdate();
    }

    std::vector<std::string> calls;
    std::string document;
    std::function<void()> onUpdate;
    std::function<void()> onSent;
};

class TicketsTest : public NetworkTest
{
protected:
    static constexpr int32_t kPlayer = 42;

    void SetUp() override
    {
        NetworkTest::SetUp();
        g_QNNetworkClient = _client;
        g_QNFileManager = new _QNFileManager();
        // This loads the settings through a file manager location, so it comes after the file
        // manager and before the HTTP manager and the controller.
        WriteSources(_web.Url("/"), _web.Url("/"));
        g_QNHTTPManager = new _QNHTTPManager();
        _config = std::make_unique<_QNConfig>();
        g_QNConfig = _config.get();
        g_QNConfig->SetLanguage(0);
        NavigationController::setSharedInstance(&_navigation);
        _controller = std::make_unique<_QNHelpController>();
        g_QNHelpController = _controller.get();
    }

    void TearDown() override
    {
        g_QNHelpController = nullptr;
        _controller.reset();
        // The recorder is a member of the fixture, so the shared pointer to it is cleared before
        // the fixture goes.
        NavigationController::setSharedInstance(nullptr);
        g_QNConfig = nullptr;
        _config.reset();
        delete g_QNHTTPManager;
        g_QNHTTPManager = nullptr;
        delete g_QNSettings;
        g_QNSettings = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        g_QNNetworkClient = nullptr;
        NetworkTest::TearDown();
    }

    // The two hosts' base addresses in the downloaded settings.
    void WriteSources(const std::string& fileHost, const std::string& webHost)
    {
        std::filesystem::create_directories(_folder + "/Downloads");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before LoadDocuments reads it.
        std::ofstream(_folder + "/Downloads/sources.xml")
            << "<sources><source name=\"FileHostUrl\" path=\"" << fileHost << "\"/><source name=\"WebHostUrl\" path=\""
            << webHost << "\"/></sources>";
        // A test may call this again with other hosts. The old settings are replaced, and on the
        // first call deleting null does nothing.
        delete g_QNSettings;
        g_QNSettings = new _QNSettings();
        g_QNSettings->LoadDocuments(_QNFileManager::kLocationDownloads);
    }

    void SignIn() { LogIn("S1", kPlayer); }

    // Runs the HTTP results until no query is left.
    bool Idle()
    {
        return _queue.PumpUntil([] { return g_QNHTTPManager->GetLiveQueryCount() == 0; });
    }

    static std::string Target(const std::string& query) { return "/backgammon/" + query; }
    void Serve(const std::string& query, const std::string& body, int status = 200)
    {
        _web.Serve(Target(query), body, status);
    }
    // The whole query is compared, so the order and encoding of its parameters count too.
    int Hits(const std::string& query) const { return _web.Hits(Target(query)); }

    std::string CachePath(int32_t player = kPlayer) const
    {
        return _folder + "/tickets-" + std::to_string(player) + ".bin";
    }
    std::string ReadCache(int32_t player = kPlayer) const { return ReadWholeFile(CachePath(player)); }
    void WriteCache(const std::string& bytes, int32_t player = kPlayer) const
    {
        std::ofstream(CachePath(player), std::ios::binary) << bytes;
    }

    // The list answered with these rows (the first request asks from ticket 0).
    void ReceiveList(const std::string& rows, int32_t from = 0)
    {
        // The reply has to be in place before the request goes out, and from must be the ticket
        // the controller will ask from. The 42 in the address is kPlayer.
        Serve("tickets_get.php?userId=42&ticketId=" + std::to_string(from), rows);
        _controller->RequestTickets();
        ASSERT_TRUE(Idle());
    }

    std::unique_ptr<_QNConfig> _config;
    testsupport::MainQueue _queue;
    LoopbackHttpServer _web;
    RecordingNavigation _navigation;
    std::unique_ptr<_QNHelpController> _controller;
};
