#pragma once

#include "QNTimer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

class _QNHTTPQuery;

// Counts the games the player starts by kind, keeps the counts in "vision.bin" and reports them
// to the tracker endpoint at most once a day; reports opened mailings; writes crash reports into
// "Crashreports" and uploads them at the next start.
class _QNUserTracker
{
public:
    // Counter indices: 0 online, 1 against the computer, 2 two players on one device, 3 two nearby
    // devices, 4 every game.
    static constexpr int kCounterCount = 5;
    static constexpr int32_t kFileVersion = 4;
    static constexpr float kReportInterval = 86400.0f;
    static constexpr float kReportDelay = 5.0f;
    // Reports are a log dump and a few lines; a larger one is not sent.
    static constexpr uint64_t kMaxCrashReportSize = 1u << 20;

    // Reads "vision.bin" at once.
    _QNUserTracker();
    _QNUserTracker(const _QNUserTracker&) = delete;
    _QNUserTracker& operator=(const _QNUserTracker&) = delete;
    ~_QNUserTracker();

    void Load();
    void Save();
    void CountGame(int index);
    bool IsReportDue() const;
    void ScheduleReport();
    void SendReport();
    void SendMailingReport(int mailingId);
    void UploadCrashReports();

    // From the platform's notification handling: reported at once, or kept until Load.
    static void OnMailingOpened(int mailingId);
    // Writes one crash report file; works without a tracker (the program is about to end).
    static void WriteCrashReport(const char* text);

    int32_t GetCounter(int index) const { return _counters.at(static_cast<size_t>(index)); }
    // Wall-clock seconds since 1970 of the last answered report.
    float GetLastReportTime() const { return _lastReportTime; }

    // The bundle part of a client version text "<model>_<bundle>_<version>_<system>": the third
    // piece from the end, since a model name may itself hold "_"; empty with fewer than four pieces.
    static std::string GetBundleFromClientVersion(const std::string& version);

    static const char* kVisionFile;
    static const char* kCrashFolder;

private:
    void ReadCounters();
    void OnReportTimer(void* argument);
    void OnReportAnswer(_QNHTTPQuery* query, int status);
    void OnCrashUploaded(_QNHTTPQuery* query, int status);
    void UploadNextCrashReport();

    std::array<int32_t, kCounterCount> _counters{};
    // Wall-clock seconds, so a reboot does not move the next report.
    float _lastReportTime;
    _QNTimer _reportTimer;

    std::deque<std::string> _crashReports;  // paths waiting for upload, in list order
    std::string _crashUrl;
    std::string _uploadingReport;
    int64_t _uploadId = 0;
    int64_t _reportId = 0;
};

// The store page of this application for kinds 0 and 1, else that of the second application.
const char* GetAppStoreLink(int kind);
const char* GetOwnAppStoreLink();
const char* GetSiblingAppStoreLink();

extern _QNUserTracker* g_QNUserTracker;
