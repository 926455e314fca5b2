#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class _QNHTTPQuery;
class _QNPackList;
class _QNResourceTask;

// What the resource manager needs of the screens. The GUI manager installs it while it runs;
// without it the download plan waits.
class _QNResourceScreens
{
public:
    enum State
    {
        kNoScreen = 0,
        kLaunchScreen = 1,          // the launch screen, settled
        kLaunchScreenSwitching = 2, // the launch screen while a screen switch is under way
        kOtherScreen = 3,
    };
    virtual ~_QNResourceScreens() = default;
    virtual int GetScreenState() const = 0;
    virtual void PostIntent(int code) = 0;
};

// Keeps the packaged and downloaded pack lists, asks the mirror for newer ones, plans and runs the
// downloads, reports them on the event bus (52 progress, 54 failure, 55 nothing more to download)
// and makes the settings registry from the "settings" pack.
class _QNResourceManager
{
public:
    static constexpr int kEventProgress = 52;
    static constexpr int kEventFailed = 54;
    static constexpr int kEventNothingToDownload = 55;
    static constexpr int kIntentResourcesUpdated = 0x8000000;

    _QNResourceManager();
    // Deletes the list and the tasks (aborting their transfers) and the settings registry.
    ~_QNResourceManager();
    _QNResourceManager(const _QNResourceManager&) = delete;
    _QNResourceManager& operator=(const _QNResourceManager&) = delete;

    void Load();
    void LoadPackLists();
    void LoadSettings();
    void CheckVersion(int version);
    void PrepareDownloads();
    void DownloadPackList(int version);
    void StartDownloads();
    void Retry(bool fresh);

    int GetPackLocation(const std::string& name) const;
    int GetFileLocation(const std::string& name) const;

    _QNPackList* GetPackList() const { return _packList; }
    bool HasPendingTasks() const { return !_tasks.empty(); }
    const std::vector<_QNResourceTask*>& GetTasks() const { return _tasks; }
    int GetTotal() const { return _total; }
    int GetDone() const { return _done; }
    int GetRetries() const { return _retries; }
    // Resources are ready once a list with a version is read and nothing is left to download.
    bool IsReady() const;

    static void SetScreens(_QNResourceScreens* screens);

private:
    void OnVersionAnswer(_QNHTTPQuery* query, int status);
    void OnTaskEvent(void* task);
    void AddPackTask(const std::string& url, const std::string& file, class _QNResourcePack* pack);
    void DeleteTasks();
    std::string GetMirror() const;
    std::string GetDownloads() const;

    std::vector<_QNResourceTask*> _tasks;
    _QNPackList* _packList = nullptr;
    std::set<int> _offeredVersions;
    std::vector<std::string> _updatedNames;
    int _total = 0;
    int _done = 0;
    int _retries = 0;
    int64_t _probe = 0; // the running version probe
};

extern _QNResourceManager* g_QNResourceManager;
