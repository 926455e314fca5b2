/*
 * Keeps game counters across runs, sends them to a tracker URL, and stores crash reports on disk
 * until an endpoint accepts them. The constructor restores the counters, and Load then starts the
 * network work: a delayed counter report, the crash uploads and a mailing report kept from before
 * the tracker existed. Answers come back through callbacks bound to this object, so the ids of
 * running queries are held for the destructor to cancel. Crash uploads form a chain in which each
 * answer starts the next one. Endpoint URLs come from the settings, and without one the matching
 * request is not made.
 */
#include "QNUserTracker.h"

#include "DeviceIdentity.h"
#include "QNAssert.h"
#include "QNAtomicFile.h"
#include "QNCallback.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNSettings.h"
#include "QNText.h"
#include "QNTimerManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

_QNUserTracker* g_QNUserTracker = nullptr;

const char* _QNUserTracker::kVisionFile = "vision.bin";
const char* _QNUserTracker::kCrashFolder = "Crashreports";

namespace {

// A mailing opened before the tracker existed, reported by Load.
int s_pendingMailingId = 0;

// A float near 1.7e9 moves in steps of 128 seconds, which is coarse but small beside the one-day
// report interval.
float WallNow()
{
    return static_cast<float>(PlatformWallClock());
}

// Returns an empty string when no path can be had; callers test for that before touching the disk.
std::string DocumentsPath(const char* name)
{
    // A crash report may be written when the engine is half gone: the folders are still known.
    std::unique_ptr<_QNFileManager> local(g_QNFileManager == nullptr ? new _QNFileManager() : nullptr);
    QNOwnedText path = (local ? local.get() : g_QNFileManager)->GetDocumentsPath(name);
    return path ? std::string(path.get()) : std::string();
}

const char* SourceUrl(const char* entry)
{
    return g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, entry, "path") : nullptr;
}

// "report_<digits>.log", the only names WriteCrashReport gives.
bool IsCrashReportName(const std::string& name)
{
    static const std::string kPrefix = "report_";
    static const std::string kSuffix = ".log";
    // Prefix and suffix take 11 characters, so "report_.log" is refused for lack of a digit, while
    // "report_5.log" with 12 goes on to the digit check.
    if (name.size() <= kPrefix.size() + kSuffix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    for (size_t i = kPrefix.size(); i < name.size() - kSuffix.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return true;
}

}  // namespace

// The counters are read at once, not in the second start-up phase: when that phase never runs (a
// download pending, a broken pack list), the save at exit must not replace them with zeros.
_QNUserTracker::_QNUserTracker() : _lastReportTime(WallNow())
{
    ReadCounters();
}

void _QNUserTracker::ReadCounters()
{
    std::string path = DocumentsPath(kVisionFile);
    if (path.empty())
        return;
    _QNAtomicFile::RemoveStaleTemporaries(path);
    std::unique_ptr<_QNNetworkPacket> record(_QNNetworkPacket::LoadHeaderFile(path.c_str()));
    // A record of another type is ignored whole, which leaves the counters at zero and the report
    // time at the moment of construction.
    if (record && record->GetType() == kFileVersion) {
        _lastReportTime = record->ReadFloat();
        int32_t count = record->ReadInt();
        // The stored count may differ from kCounterCount: surplus values are not read, and
        // counters the file lacks stay zero.
        for (int32_t i = 0; i < count && i < kCounterCount; ++i)
            _counters[static_cast<size_t>(i)] = record->ReadInt();
    }
}

_QNUserTracker::~_QNUserTracker()
{
    // The timer and both queries hold callbacks to this object, so they must be stopped before it
    // goes. Mailing reports pass no callback and need no cancelling.
    _reportTimer.Cancel();
    if (g_QNHTTPManager != nullptr) {
        if (_reportId != 0)
            g_QNHTTPManager->Cancel(_reportId, false);
        if (_uploadId != 0)
            g_QNHTTPManager->Cancel(_uploadId, false);
    }
}

void _QNUserTracker::Load()
{
    if (IsReportDue())
        ScheduleReport();
    UploadCrashReports();
    int mailingId = s_pendingMailingId;
    // Cleared before sending, so a second Load does not report the same mailing again. With
    // nothing pending the id is 0, which SendMailingReport ignores.
    s_pendingMailingId = 0;
    SendMailingReport(mailingId);
}

void _QNUserTracker::Save()
{
    std::string path = DocumentsPath(kVisionFile);
    if (path.empty())
        return;
    _QNNetworkPacket record(64);
    // The order of time, count and counters must match ReadCounters, and the type given to Build
    // is the version it checks.
    record.WriteFloat(_lastReportTime);
    record.WriteInt(kCounterCount);
    for (int32_t counter : _counters)
        record.WriteInt(counter);
    record.Build(kFileVersion, 0);
    if (!record.SaveToFile(path.c_str()))
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot save %s", kVisionFile);
}

void _QNUserTracker::CountGame(int index)
{
    QN_ASSERT(index >= 0 && index < kCounterCount);
    ++_counters[static_cast<size_t>(index)];
}

bool _QNUserTracker::IsReportDue() const
{
    // With a last report at 1,000,000 the next is due from 1,086,400, and then only if at least
    // one game was counted.
    if (WallNow() < _lastReportTime + kReportInterval)
        return false;
    for (int32_t counter : _counters)
        if (counter > 0)
            return true;
    return false;
}

void _QNUserTracker::ScheduleReport()
{
    if (g_QNTimerManager == nullptr)
        return;
    _reportTimer = g_QNTimerManager->Schedule(
        new _QNDefaultCallback<_QNUserTracker>(this, &_QNUserTracker::OnReportTimer), nullptr, false, kReportDelay);
}

void _QNUserTracker::OnReportTimer(void*)
{
    // The timer has fired, so its handle is dropped before the report goes out.
    _reportTimer.Reset();
    SendReport();
}

void _QNUserTracker::SendReport()
{
    const char* base = SourceUrl("TrackerUrl");
    if (base == nullptr || g_QNHTTPManager == nullptr)
        return;
    // The base URL must not hold a query part already, since this adds its own: for example
    // "?version=4&v0=3&v1=0" and so on up to v4.
    std::string url(base);
    char field[64];
    std::snprintf(field, sizeof field, "?version=%d", kFileVersion);
    url += field;
    for (int i = 0; i < kCounterCount; ++i) {
        std::snprintf(field, sizeof field, "&v%d=%d", i, _counters[static_cast<size_t>(i)]);
        url += field;
    }
    _reportId = g_QNHTTPManager->Get(
        url.c_str(), new _QNDefaultHTTPQueryCallback<_QNUserTracker>(this, &_QNUserTracker::OnReportAnswer), true, 0);
}

void _QNUserTracker::OnReportAnswer(_QNHTTPQuery* query, int status)
{
    // Status 2 leaves the id in place, so the destructor can still cancel the query.
    if (status == 2)
        return;
    _reportId = 0;
    // A failed or empty answer changes neither counters nor time, so the report is still due at
    // the next Load.
    if (status != 0 || query->GetResponseLength() == 0)
        return;
    // Only the exact two bytes "OK" clear the counters. Any other non-empty answer keeps them but
    // still moves the report time, so the same counts go out again after another interval.
    if (query->GetResponseLength() == 2 && std::memcmp(query->GetResponseBytes(), "OK", 2) == 0) {
        _counters.fill(0);
        Save();  // with the previous report time; the new one is saved with the next save
    }
    _lastReportTime = WallNow();
}

// Only one id is kept while there is no tracker, so a later mailing replaces an earlier one.
void _QNUserTracker::OnMailingOpened(int mailingId)
{
    if (g_QNUserTracker != nullptr)
        g_QNUserTracker->SendMailingReport(mailingId);
    else
        s_pendingMailingId = mailingId;
}

std::string _QNUserTracker::GetBundleFromClientVersion(const std::string& version)
{
    std::vector<std::string> pieces = SplitString(version.c_str(), "_");
    // Counting from the end copes with "_" in the model: "My_Phone_bundle_1.0_11" gives five
    // pieces, and index 5 - 3 = 2 is "bundle".
    return pieces.size() >= 4 ? pieces[pieces.size() - 3] : std::string();
}

void _QNUserTracker::SendMailingReport(int mailingId)
{
    if (mailingId <= 0)
        return;
    const char* base = SourceUrl("ReporterUrl");
    if (base == nullptr || g_QNHTTPManager == nullptr)
        return;
    std::string bundle = GetBundleFromClientVersion(GetClientVersion());
    // A version text with too few pieces gives no bundle, so the platform's own identifier is
    // used.
    if (bundle.empty())
        bundle = GetBundleIdentifier();

    std::string url(base);
    char field[32];
    std::snprintf(field, sizeof field, "?mailingId=%d&bundle=", mailingId);
    url += field;
    url += bundle;
    g_QNHTTPManager->Get(url.c_str(), nullptr, true, 0);
}

void _QNUserTracker::WriteCrashReport(const char* text)
{
    std::string folder = DocumentsPath(kCrashFolder);
    if (folder.empty() || text == nullptr)
        return;
    _QNFileManager::MakeDirectory(folder.c_str());
    // A second report within the same second takes the next free name instead of replacing one.
    long long seconds = static_cast<long long>(PlatformWallClock());
    std::string path;
    struct stat status;
    // If report_1000.log exists, report_1001.log is tried next. The name stays all digits between
    // prefix and suffix, as IsCrashReportName requires for the upload.
    for (int attempt = 0; attempt < 100; ++attempt, ++seconds) {
        char name[40];
        std::snprintf(name, sizeof name, "report_%lld.log", seconds);
        path = folder + "/" + name;
        if (::stat(path.c_str(), &status) != 0)
            break;
    }
    if (!_QNAtomicFile::WriteWhole(path.c_str(), text, std::strlen(text)))
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot write the crash report %s", path.c_str());
}

void _QNUserTracker::UploadCrashReports()
{
    // A report is in flight and its answer will continue the queue; rebuilding the list now would
    // queue that same file again.
    if (!_uploadingReport.empty())
        return;
    std::string folder = DocumentsPath(kCrashFolder);
    struct stat status;
    // lstat does not follow links, so a link in place of the folder fails the directory test.
    if (folder.empty() || ::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return;  // none, or a link to somewhere else: nothing there is ours to send
    _QNAtomicFile::RemoveStaleTemporaries(folder, IsCrashReportName);
    std::vector<std::string> names = _QNFileManager::ListDirectory(folder.c_str());
    if (names.empty())
        return;
    const char* url = SourceUrl("CrashesUrl");
    if (url == nullptr) {
        _QNLog::Instance().Write(_QNLog::Warning, "Crash reports kept: no CrashesUrl");
        return;
    }
    _crashUrl = url;
    _crashReports.clear();
    // Files with other names are left out of the queue, and they also keep the folder from being
    // removed at the end.
    for (const std::string& name : names)
        if (IsCrashReportName(name))
            _crashReports.push_back(folder + "/" + name);
    UploadNextCrashReport();
}

// One upload at a time: each report is deleted only once the endpoint has taken it.
void _QNUserTracker::UploadNextCrashReport()
{
    while (!_crashReports.empty()) {
        std::string path = std::move(_crashReports.front());
        _crashReports.pop_front();
        // Only our own regular files, bounded: a link, a device, a FIFO or a stranger's file is
        // neither sent nor deleted.
        _QNFileBytes bytes;
        struct stat status;
        if (_QNFileManager::ReadWholeFile(path.c_str(), kMaxCrashReportSize, _QNFileManager::kOwnFile, bytes,
                                          &status) != _QNFileManager::kReadOk)
            continue;
        if (status.st_uid != ::geteuid()) {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Crash report of another user left alone: %s", path.c_str());
            continue;
        }
        // An empty report has nothing to send, so it is deleted here rather than looked at on
        // every start.
        if (bytes.Size() == 0) {
            std::remove(path.c_str());
            continue;
        }
        _uploadingReport = path;
        // The read limit of 1,048,576 bytes keeps the size well within an int.
        _uploadId = g_QNHTTPManager == nullptr ? 0 : g_QNHTTPManager->Upload(
            _crashUrl.c_str(), bytes.Data(), static_cast<int>(bytes.Size()),
            new _QNDefaultHTTPQueryCallback<_QNUserTracker>(this, &_QNUserTracker::OnCrashUploaded), false, 0);
        if (_uploadId != 0)
            return;
        // No upload was started, so no answer will come to continue the queue. The file stays on
        // disk, and clearing the path lets a later UploadCrashReports begin anew.
        _uploadingReport.clear();
        return;
    }
    // Every report went out: the folder goes too (it stays while a report waits for the next start).
    std::string folder = DocumentsPath(kCrashFolder);
    if (!folder.empty() && _QNFileManager::ListDirectory(folder.c_str()).empty())
        _QNFileManager::RemovePath(folder.c_str());
}

void _QNUserTracker::OnCrashUploaded(_QNHTTPQuery*, int status)
{
    if (status == 2)
        return;
    // The id and path are released before the next upload starts, because that call fills them
    // again. A failed report stays on disk, and the queue moves on to the next file.
    _uploadId = 0;
    if (status == 0)
        std::remove(_uploadingReport.c_str());
    else
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Crash report kept for the next start: %s",
                                       _uploadingReport.c_str());
    _uploadingReport.clear();
    UploadNextCrashReport();
}

const char* GetOwnAppStoreLink()
{
    return "https://store.orvane.com/apps/velmora";
}

const char* GetSiblingAppStoreLink()
{
    return "https://store.orvane.com/apps/velmora-classic";
}

const char* GetAppStoreLink(int kind)
{
    // Negative kinds also get this application's own page.
    return kind < 2 ? GetOwnAppStoreLink() : GetSiblingAppStoreLink();
}
