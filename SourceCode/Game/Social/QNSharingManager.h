#pragma once

#include <cstdint>
#include <string>
#include <vector>

class _QNHTTPQuery;
class _QNNetworkPacket;

// Collects invitation keys (from an opened invitation link or the web launcher's report for a new
// device) and keeps them in "sharing.bin" until the game server has taken them.
class _QNSharingManager
{
public:
    static constexpr int32_t kFileVersion = 1;
    static constexpr int32_t kKeysPacket = 115;
    static constexpr int32_t kKeysTakenPacket = 116;
    static constexpr std::size_t kKeyLength = 8;
    static constexpr const char* kFileName = "sharing.bin";
    static constexpr const char* kPlatformWord = "Linux";

    struct Key
    {
        std::string text;
        bool newDevice = false;
        bool operator==(const Key& other) const { return text == other.text && newDevice == other.newDevice; }
    };

    _QNSharingManager();
    ~_QNSharingManager();
    _QNSharingManager(const _QNSharingManager&) = delete;
    _QNSharingManager& operator=(const _QNSharingManager&) = delete;

    void Start();
    // The application's entry for an opened URL: handled now once started, else kept (the last
    // one) for Start. True when the URL is ours to answer.
    static bool OpenURL(const char* url);
    bool HandleURL(const char* url);
    void AddKey(const char* key, bool newDevice);
    void SendKeys();
    bool Save();
    void DeleteFile();
    void SendLauncherReport();
    // The desktop's share sheet: the text goes to the clipboard and a toast says whether it did.
    void ShowShareSheet(const char* text, float left, float top, float right, float bottom);

    // "%s###%s###%s###%s###%d": platform, system version, language, "<w>x<h>" points, minutes west.
    static std::string LauncherText(const std::string& version, const std::string& language, int width, int height,
                                    int minutesWest);

    bool IsStarted() const { return _started; }
    bool IsReportPending() const { return _reportPending; }
    const std::vector<Key>& GetKeys() const { return _keys; }
    // The URL kept before the start (empty when none).
    static const std::string& GetKeptURL();

private:
    void Load();
    void OnDeviceIdAssigned(void* unused);
    bool OnKeysTaken(_QNNetworkPacket* packet);
    void OnLauncherReply(_QNHTTPQuery* query, int status);

    bool _started = false;
    bool _reportPending = false;
    std::vector<Key> _keys;
    int64_t _launcherQuery = 0;
};

extern _QNSharingManager* g_QNSharingManager;
