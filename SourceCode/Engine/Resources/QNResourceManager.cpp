/*
 * Runs the resource update cycle: read the pack lists, load settings, ask the mirror for a newer
 * version, then plan downloads for the packs that do not verify. The order in Load matters,
 * because the mirror address comes from the settings, which come from a pack in the list. Answers
 * arrive through callbacks: a higher version replaces the plan with a list download, and finished
 * tasks lead to a new plan until nothing is left. The task vector is the shared plan, and screens
 * and event listeners learn of its state through intents and events.
 */
#include "QNResourceManager.h"

#include "HTTPClient.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLog.h"
#include "QNPackList.h"
#include "QNResourcePack.h"
#include "QNResourceTask.h"
#include "QNSettings.h"

#include <cctype>
#include <climits>
#include <cstdio>

_QNResourceManager* g_QNResourceManager = nullptr;

namespace
{
_QNResourceScreens* g_screens = nullptr;

void PostEvent(int id)
{
    if (g_QNEventBus)
        g_QNEventBus->Post(id, nullptr);
}
} // namespace

// The pointer is borrowed and not freed here, so it has to be replaced or set to null before the
// screens object goes away.
void _QNResourceManager::SetScreens(_QNResourceScreens* screens) { g_screens = screens; }

_QNResourceManager::_QNResourceManager() = default;

_QNResourceManager::~_QNResourceManager()
{
    // The probe's callback points at this object, so a running query is cancelled first.
    if (_probe && g_QNHTTPManager)
        g_QNHTTPManager->Cancel(_probe, true);
    DeleteTasks();
    delete _packList;
    delete g_QNSettings;
    g_QNSettings = nullptr;
}

std::string _QNResourceManager::GetDownloads() const
{
    return g_QNFileManager ? std::string(g_QNFileManager->GetDownloadsPath().get()) : std::string();
}

std::string _QNResourceManager::GetMirror() const
{
    const char* mirror = g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, "SourceMirror1", "path") : nullptr;
    return mirror ? mirror : "";
}

// Finished and failed tasks stay in the plan until it is rebuilt, so a failed download keeps this
// false.
bool _QNResourceManager::IsReady() const { return _packList && _packList->GetVersion() > 0 && _tasks.empty(); }

void _QNResourceManager::Load()
{
    LoadPackLists();
    LoadSettings();
    CheckVersion(_packList->GetVersion());
    PrepareDownloads();
}

void _QNResourceManager::LoadPackLists()
{
    // The update marks live on packs that are about to be deleted, so their names are saved and
    // the marks are put on the new packs below.
    if (_packList)
        for (const auto& [name, pack] : _packList->GetPacks())
            if (pack->HasFlag(_QNResourcePack::kUpdated))
                _updatedNames.push_back(name);
    delete _packList;
    _packList = new _QNPackList();
    _packList->Load(1);

    _QNPackList downloaded;
    if (downloaded.Load(3))
    {
        // The packaged list is the base. Packaged 5 with downloaded 7 merges; packaged 8 with
        // downloaded 7, or equal versions, removes the whole downloads folder.
        if (downloaded.GetVersion() > _packList->GetVersion())
            _packList->Merge(downloaded);
        else
            _QNFileManager::RemovePath(GetDownloads().c_str()); // an update shipped newer packs
    }
    // kReloadWanted tells users of the pack, such as the localization, to read it again. A name
    // that is gone from the new list is dropped.
    for (const std::string& name : _updatedNames)
        if (_QNResourcePack* pack = _packList->GetPack(name))
            pack->SetFlag(_QNResourcePack::kUpdated | _QNResourcePack::kReloadWanted, true);
    _updatedNames.clear();
}

void _QNResourceManager::LoadSettings()
{
    delete g_QNSettings;
    g_QNSettings = new _QNSettings();
    // The HTTP client's availability probe asks the registry of the moment for "TestUrl".
    HTTPClient::SetTestUrlProvider([] {
        const char* url = g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, "TestUrl", "path") : nullptr;
        return std::string(url ? url : "");
    });
    _QNResourcePack* pack = _packList ? _packList->GetPack("settings") : nullptr;
    if (!pack)
    {
        // A broken installation: go on with an empty registry, so the launch screen can still
        // show (and a mirror named elsewhere could still bring the packs).
        _QNLog::Instance().Write(_QNLog::Error, "No \"settings\" pack: the settings registry is empty");
        return;
    }
    // A downloaded settings pack is used just when it verifies; otherwise the packaged documents
    // are read, so a partial download cannot feed the registry.
    const int location = pack->GetLocation() == 3 && pack->IsValid(GetDownloads()) ? 3 : 1;
    g_QNSettings->LoadDocuments(location);
}

void _QNResourceManager::CheckVersion(int version)
{
    // Load passes the list's own version, which gets through; an older number is not worth asking
    // about.
    if (!_packList || version < _packList->GetVersion())
        return;
    const std::string mirror = GetMirror();
    if (mirror.empty() || !IsAllowedMirrorUrl(mirror))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "No usable resource mirror (\"%s\")", mirror.c_str());
        PostEvent(kEventFailed);
        return;
    }
    // One probe runs at a time, and _probe holds its id until the final answer.
    if (_probe)
        g_QNHTTPManager->Cancel(_probe, false);
    // For version 12 this asks for "/version_12.txt" on the mirror; the body is expected to start
    // with the version on offer.
    const std::string url = mirror + "/version_" + std::to_string(version) + ".txt";
    _probe = g_QNHTTPManager->Get(
        url.c_str(), new _QNDefaultHTTPQueryCallback<_QNResourceManager>(this, &_QNResourceManager::OnVersionAnswer),
        true, 0);
}

void _QNResourceManager::OnVersionAnswer(_QNHTTPQuery* query, int status)
{
    if (status == _QNHTTPQuery::kProgress)
        return;
    // Cleared once the query has ended, so a later CheckVersion or the destructor does not cancel
    // a finished query.
    _probe = 0;
    const char* bytes = query->GetResponseBytes();
    const int64_t length = query->GetResponseLength();
    if (status != _QNHTTPQuery::kDone || !bytes || length <= 0)
    {
        PostEvent(kEventFailed);
        return;
    }
    // Leading digits; anything after them is ignored. A number beyond int is refused, not wrapped.
    int64_t number = 0;
    // "14" followed by a line break gives 14. A body without leading digits gives 0, which is not
    // above the list's version and so starts nothing.
    for (int64_t i = 0; i < length && std::isdigit(static_cast<unsigned char>(bytes[i])); ++i)
    {
        number = number * 10 + (bytes[i] - '0');
        if (number > INT_MAX)
        {
            _QNLog::Instance().Write(_QNLog::Error, "The mirror's version answer is out of range");
            PostEvent(kEventFailed);
            return;
        }
    }
    if (number > _packList->GetVersion())
        DownloadPackList(static_cast<int>(number));
}

void _QNResourceManager::DeleteTasks()
{
    // The swap empties the plan before the first delete, so code that looks at _tasks meanwhile
    // does not meet freed tasks.
    std::vector<_QNResourceTask*> tasks;
    tasks.swap(_tasks);
    for (_QNResourceTask* task : tasks)
        delete task;
}

void _QNResourceManager::DownloadPackList(int version)
{
    _retries = 0;
    DeleteTasks();
    const std::string file = _QNPackList::GetFileName();
    const std::string url = GetMirror() + "/v" + std::to_string(version) + "/" + file;
    auto* task = new _QNResourceTask(new _QNDefaultCallback<_QNResourceManager>(this, &_QNResourceManager::OnTaskEvent),
                                     url, file, nullptr, GetDownloads());
    // The store-only mark is what makes OnTaskEvent reload the lists when this task is done,
    // instead of just planning again.
    task->SetFlag(_QNResourceTask::kStoreOnly, true);
    _tasks.push_back(task);
    task->Start();
}

// Adds the task to the plan without starting it; StartDownloads does that.
void _QNResourceManager::AddPackTask(const std::string& url, const std::string& file, _QNResourcePack* pack)
{
    auto* task = new _QNResourceTask(new _QNDefaultCallback<_QNResourceManager>(this, &_QNResourceManager::OnTaskEvent),
                                     url, file, pack, GetDownloads());
    task->SetFlag(_QNResourceTask::kUnpack, true);
    _tasks.push_back(task);
}

// Builds the plan from scratch, so it may be called again after any change to the list. Packs that
// verify by now drop out, which is how the cycle comes to an end.
void _QNResourceManager::PrepareDownloads()
{
    DeleteTasks();
    _total = 0;
    _done = 0;
    if (!_packList)
        return;
    std::vector<_QNResourcePack*> invalid;
    _packList->CollectInvalid(invalid, GetDownloads());
    const std::string mirror = GetMirror();
    for (_QNResourcePack* pack : invalid)
    {
        AddPackTask(mirror + "/v" + std::to_string(_packList->GetVersion()) + "/" + pack->GetFile(), pack->GetFile(),
                    pack);
        _total += pack->GetSize();
    }
    if (_tasks.empty())
    {
        PostEvent(kEventNothingToDownload);
        return;
    }
    const int state = g_screens ? g_screens->GetScreenState() : _QNResourceScreens::kNoScreen;
    if (state == _QNResourceScreens::kNoScreen || state == _QNResourceScreens::kLaunchScreenSwitching)
        return; // the tasks wait for the launch screen's offer
    // A version already offered needs no second offer, so retries and follow-up plans start at
    // once while the launch screen is settled.
    if (state == _QNResourceScreens::kLaunchScreen && _offeredVersions.count(_packList->GetVersion()))
    {
        StartDownloads();
        return;
    }
    // g_screens is set here, because a null pointer was read as kNoScreen and returned above.
    g_screens->PostIntent(kIntentResourcesUpdated);
}

void _QNResourceManager::StartDownloads()
{
    if (_packList)
        _offeredVersions.insert(_packList->GetVersion());
    // A task that fails at once may make a new plan: walk a copy and stop when the plan changed.
    const std::vector<_QNResourceTask*> tasks = _tasks;
    for (_QNResourceTask* task : tasks)
    {
        // Compared before the next Start, since a rebuilt plan means the pointers in the copy may
        // already be freed.
        if (_tasks != tasks)
            break;
        task->Start();
    }
}

void _QNResourceManager::OnTaskEvent(void* argument)
{
    auto* task = static_cast<_QNResourceTask*>(argument);
    if (task->HasFlag(_QNResourceTask::kRunning))
    {
        // Starts from the total and takes off what is still to come. With a total of 300 and tasks
        // of 100 and 200 that received 40 and 0, it is 300 - 60 - 200 = 40.
        int64_t done = _total;
        for (_QNResourceTask* pending : _tasks)
            done += pending->GetReceived() - pending->GetSize();
        _done = static_cast<int>(done);
        PostEvent(kEventProgress);
        return;
    }
    bool open = false, failed = false;
    for (_QNResourceTask* pending : _tasks)
    {
        if (pending->HasFlag(_QNResourceTask::kFailed))
            failed = true;
        else if (!pending->HasFlag(_QNResourceTask::kDone))
            open = true;
        else if (pending->HasFlag(_QNResourceTask::kStoreOnly))
        {
            // The new list replaces the old one and a new plan is made. The return is needed
            // because PrepareDownloads has deleted the tasks this loop walks over.
            LoadPackLists();
            PrepareDownloads();
            return;
        }
    }
    // A failure is held back while another task is still open, so listeners hear of it once the
    // whole plan has settled.
    if (open)
        return;
    if (failed)
    {
        PostEvent(kEventFailed);
        return;
    }
    // All tasks are done, so the packs are verified again. One that still does not verify gets a
    // new task; if none is left, the nothing-to-download event goes out.
    PrepareDownloads();
}

// A plain retry counts up and plans again with the current list. A fresh one resets the count,
// removes the downloaded list file and starts over from the packaged list. Other downloads stay in
// the folder, since LoadPackLists clears it only after reading a downloaded list.
void _QNResourceManager::Retry(bool fresh)
{
    if (!fresh)
    {
        ++_retries;
        PrepareDownloads();
        return;
    }
    _retries = 0;
    std::remove((GetDownloads() + "/" + _QNPackList::GetFileName()).c_str());
    Load();
}

// An unknown pack, or no list yet, reads as location 1, the packaged one.
int _QNResourceManager::GetPackLocation(const std::string& name) const
{
    _QNResourcePack* pack = _packList ? _packList->GetPack(name) : nullptr;
    return pack ? pack->GetLocation() : 1;
}

int _QNResourceManager::GetFileLocation(const std::string& name) const
{
    return _packList ? _packList->GetFileLocation(name) : 1;
}
