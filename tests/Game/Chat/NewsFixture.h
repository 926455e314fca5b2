#pragma once
// The communication manager's news side: the chat fixture with the loopback HTTP server as the news
// host, the English localisation, and a presenter that records the pages it was given.

#include "ChatFixture.h"
#include "DeviceIdentity.h"
#include "HTTPMainQueue.h"
#include "LoopbackHttpServer.h"
#include "QNCallback.h"
#include "QNHTTPManager.h"
#include "QNLocalization.h"
#include "QNNewsMessage.h"
#include "QNPlatformClock.h"
#include "QNSettings.h"
#include "QNSurveyMessage.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Stands in for the presenter until it is built: keeps the pages and closes when told.
class RecordingPresenter : public _QNGUIComponent
{
public:
    RecordingPresenter(std::vector<_QNPresenterPage> given, _QNCallback* onClosed)
        : pages(std::move(given)), _onClosed(onClosed)
    {
    }
    ~RecordingPresenter() override { delete _onClosed; }
    std::vector<std::string> Images() const
    {
        std::vector<std::string> images;
        for (const _QNPresenterPage& page : pages)
            images.push_back(page.image);
        return images;
    }
    // The way the real one ends: the callback, then out of its parent and deleted.
    void Close()
    {
        _onClosed->Invoke(nullptr);
        RemoveFromParent();
        delete this;
    }

    std::vector<_QNPresenterPage> pages;

private:
    _QNCallback* _onClosed;
};

class NewsTest : public ChatTest
{
protected:
    static constexpr const char* kDevice = "DEV-1234";

    void SetUp() override
    {
        ChatTest::SetUp();
        // Downloaded pictures go to a caches folder of this test's own.
        setenv("VELMORA_CACHE_DIR", (_folder + "/cache").c_str(), 1);
        delete g_QNFileManager;
        g_QNFileManager = new _QNFileManager();
        localization = std::make_unique<_QNLocalization>(0);
        g_QNLocalization = localization.get();
        SetTextLookup(&ChatText);
        WriteSources({{"CheckNewsUrl", web.Url("/check?l=%s&t=%lld&v=%d")},
                      {"RequestNewsUrl", web.Url("/list?l=%s&t=%lld")},
                      {"VoteSurveyUrl", web.Url("/vote?u=%s&s=%d&a=%d")},
                      {"GetSurveyResultsUrl", web.Url("/results?u=%s&s=%d")}});
        g_QNHTTPManager = new _QNHTTPManager();
        _QNGUIManager::SetPresenterFactory(
            [](std::vector<_QNPresenterPage> pages, _QNCallback* onClosed) -> _QNGUIComponent* {
                return new RecordingPresenter(std::move(pages), onClosed);
            });
        _QNGUIManager::SetPresenterClosedHook([] { g_QNCommunicationManager->ShowNextPresentation(); });
    }

    void TearDown() override
    {
        _QNGUIManager::SetPresenterFactory(nullptr);
        _QNGUIManager::SetPresenterClosedHook(nullptr);
        delete g_QNCommunicationManager;
        g_QNCommunicationManager = nullptr;
        delete g_QNHTTPManager;
        g_QNHTTPManager = nullptr;
        delete g_QNSettings;
        g_QNSettings = nullptr;
        g_QNLocalization = nullptr;
        localization.reset();
        ChatTest::TearDown();
        unsetenv("VELMORA_CACHE_DIR");
    }

    struct Source
    {
        const char* name;
        std::string path;
    };
    void WriteSources(const std::vector<Source>& sources)
    {
        std::filesystem::create_directories(_folder + "/Downloads");
        std::ofstream file(_folder + "/Downloads/sources.xml", std::ios::trunc);
        file << "<sources>";
        for (const Source& source : sources) {
            std::string path;
            for (char c : source.path)
                path += c == '&' ? std::string("&amp;") : std::string(1, c);
            file << "<source name=\"" << source.name << "\" path=\"" << path << "\"/>";
        }
        file << "</sources>";
        file.close();
        delete g_QNSettings;
        g_QNSettings = new _QNSettings();
        g_QNSettings->LoadDocuments(_QNFileManager::kLocationDownloads);
    }

    // Runs the HTTP results until no query is left.
    bool Idle()
    {
        return queue.PumpUntil([] { return g_QNHTTPManager->GetLiveQueryCount() == 0; });
    }
    // Requests the server saw whose target starts with the path.
    std::vector<std::string> Targets(const std::string& path) const
    {
        std::vector<std::string> targets;
        for (const auto& request : web.Requests())
            if (request.target.rfind(path, 0) == 0)
                targets.push_back(request.target);
        return targets;
    }
    // The monotonic clock moves; the manager's check interval is timed on it.
    static void Later(double seconds) { PlatformAdvanceVirtualClock(seconds); }

    _QNCommunicationChannel& News() { return *Chat().GetNewsChannel(); }
    std::vector<int64_t> NewsIds()
    {
        std::vector<int64_t> ids;
        for (const auto& unit : News().GetUnits())
            ids.push_back(unit->GetId());
        return ids;
    }
    RecordingPresenter* Presenter() const { return static_cast<RecordingPresenter*>(guiManager->GetPresenter()); }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> texts;
        for (const _QNGUITextBox* toast : guiManager->GetToasts())
            if (toast->GetParent() != nullptr)
                texts.emplace_back(toast->GetText() != nullptr ? toast->GetText() : "");
        return texts;
    }

    // An element of the news reply.
    static std::string Item(int type, int id, long long time, const std::string& extra = "")
    {
        return "{\"type\":" + std::to_string(type) + ",\"id\":" + std::to_string(id) +
               ",\"published_date\":" + std::to_string(time) + (extra.empty() ? "" : "," + extra) + "}";
    }
    static std::string Reply(const std::vector<std::string>& items)
    {
        std::string body = "{\"array\":[";
        for (size_t i = 0; i < items.size(); ++i)
            body += (i ? "," : "") + items[i];
        return body + "]}";
    }

    std::unique_ptr<_QNLocalization> localization;
    testsupport::MainQueue queue;
    LoopbackHttpServer web;
};
