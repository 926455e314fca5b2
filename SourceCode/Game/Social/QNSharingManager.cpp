/*
 * Gathers invitation keys, keeps them on disk and sends them to the game server. Links arrive
 * through OpenURL and HandleURL, launcher keys through SendLauncherReport and OnLauncherReply, and
 * both ways end in AddKey, which sends the list when there is a session. OnKeysTaken then empties
 * the list and removes the file. The pending-report flag is stored beside the keys, so that Start
 * can repeat a report that was never answered.
 */
#include "QNSharingManager.h"

#include "Clipboard.h"
#include "DeviceClass.h"
#include "DeviceIdentity.h"
#include "QNAtomicFile.h"
#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNGUIComponent.h"
#include "QNGUIManager.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNSettings.h"
#include "QNText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>

_QNSharingManager* g_QNSharingManager = nullptr;

namespace {

constexpr const char* kScheme = "velmora";
constexpr const char* kHost = "addlink";
constexpr std::size_t kMinCodePoints = 6;
constexpr float kToastSeconds = 5.0f;

// A URL opened before the manager started: only the last one counts.
std::string& KeptURL()
{
    // A local static is created on first use, so a URL can be kept before any manager exists.
    static std::string url;
    return url;
}

// Code points of UTF-8 text, counting every byte that does not continue a sequence (so invalid
// text is counted without failing).
std::size_t CodePoints(const std::string& text)
{
    // Continuation bytes have the form 10xxxxxx, which the mask turns into 0x80. The two bytes C3
    // A9 count as one: C3 is counted, A9 is not.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::string> SplitNonEmpty(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size())
    {
        // A search without a hit is cut back to the text's size, so the last part ends there and
        // the next start lies beyond it, which ends the loop. "a&&b" gives "a" and "b"; the empty
        // part between them is dropped.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool SignedIn()
{
    return g_QNNetworkClient && g_QNNetworkClient->_session;
}

// Null without a file manager, so callers test the path before they use it.
QNOwnedText FilePath()
{
    return g_QNFileManager ? g_QNFileManager->GetDocumentsPath(_QNSharingManager::kFileName) : QNOwnedText();
}

}  // namespace

_QNSharingManager::_QNSharingManager() = default;

// Handler, subscription and query all hold a pointer to this object and are taken back here. The
// global is cleared only if it names this instance, so destroying another one leaves it alone.
_QNSharingManager::~_QNSharingManager()
{
    if (g_QNNetworkClient)
        g_QNNetworkClient->RemoveHandler(kKeysTakenPacket, this);
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventDeviceIdAssigned, this);
    if (g_QNHTTPManager)
        g_QNHTTPManager->Cancel(_launcherQuery, false);
    if (g_QNSharingManager == this)
        g_QNSharingManager = nullptr;
}

const std::string& _QNSharingManager::GetKeptURL()
{
    return KeptURL();
}

void _QNSharingManager::Start()
{
    // Load appends to the list, so a second run would hold each stored key twice.
    if (_started)
        return;
    _started = true;
    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventDeviceIdAssigned,
                                new _QNDefaultCallback<_QNSharingManager>(this, &_QNSharingManager::OnDeviceIdAssigned));
    // Must come before the kept URL is handled: AddKey saves the whole list, and without the
    // stored keys in it that save would overwrite them.
    Load();
    if (_reportPending)
        SendLauncherReport();
    if (!KeptURL().empty())
    {
        const std::string url = std::move(KeptURL());
        // A moved-from string has an unspecified value; clearing it makes sure the URL is not kept
        // any longer.
        KeptURL().clear();
        HandleURL(url.c_str());
    }
}

void _QNSharingManager::Load()
{
    const QNOwnedText path = FilePath();
    if (!path)
        return;
    // What a save killed half-way left behind.
    _QNAtomicFile::RemoveStaleTemporaries(path.get());
    if (!_QNFileManager::FileExists(path.get()))
        return;
    const std::unique_ptr<_QNPacket> loaded(_QNPacket::LoadFile(&_QNNetworkPacket::FromFile, path.get()));
    auto* file = static_cast<_QNNetworkPacket*>(loaded.get());
    if (!file || (file->GetType() != 0 && file->GetType() != kFileVersion))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "%s cannot be read; no invitation keys from it", kFileName);
        return;
    }
    // A file of type 0 has no flag byte and begins with the count, so the flag is read only for
    // the current version.
    if (file->GetType() == kFileVersion)
        _reportPending = file->ReadByte() != 0;
    const int32_t count = file->ReadInt();
    // A count the file cannot hold stops at its end.
    for (int32_t i = 0; i < count; ++i)
    {
        // Absent keys are written as " ": a key that cannot be read is damage.
        const std::unique_ptr<char[]> text(file->ReadString());
        // One byte must be left for the flag after the text, or the key is dropped. The index
        // equals the number of keys read so far: damage in the third entry logs 2.
        if (!text || file->GetRemaining() < 1)
        {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "%s ends early; %d of its keys are read", kFileName, i);
            break;
        }
        const bool newDevice = file->ReadBool();
        _keys.push_back({text.get(), newDevice});
    }
}

bool _QNSharingManager::OpenURL(const char* url)
{
    if (g_QNSharingManager && g_QNSharingManager->IsStarted())
        return g_QNSharingManager->HandleURL(url);
    // A null or empty URL leaves an earlier one in place. Nothing else is checked here; HandleURL
    // does that when Start passes the URL on.
    if (url && *url)
        KeptURL() = url;
    return true;
}

bool _QNSharingManager::HandleURL(const char* url)
{
    if (!url)
        return false;
    const std::string text = url;
    const std::size_t separator = text.find("://");
    if (CodePoints(text) < kMinCodePoints || separator == std::string::npos)
        return false;
    // The scheme has to contain kScheme, while the host below must equal kHost exactly.
    if (text.substr(0, separator).find(kScheme) == std::string::npos)
        return false;
    const std::string rest = text.substr(separator + 3);
    const std::size_t question = rest.find('?');
    if (question == std::string::npos || rest.substr(0, question) != kHost)
        return false;
    std::string key;
    for (const std::string& piece : SplitNonEmpty(rest.substr(question + 1), '&'))
    {
        const std::vector<std::string> parts = SplitNonEmpty(piece, '=');
        // Exactly two parts are needed: "key=" splits into one and "key=a=b" into three, and both
        // are ignored. With several keys the last one wins.
        if (parts.size() == 2 && parts[0] == "key")
            key = parts[1];
    }
    if (!key.empty())
        AddKey(key.c_str(), false);
    return true;
}

void _QNSharingManager::AddKey(const char* key, bool newDevice)
{
    if (newDevice && _reportPending)
    {
        _reportPending = false;
        // Save writes nothing once the flag is down and the list is empty. The old file still has
        // the flag set, so it is removed here in case the key below has the wrong length and is
        // not added.
        if (_keys.empty())
            DeleteFile();
    }
    const std::string text = key ? key : "";
    if (text.size() == kKeyLength)
    {
        // Keys are compared by text alone, so the first one's device flag stays.
        if (std::any_of(_keys.begin(), _keys.end(), [&text](const Key& held) { return held.text == text; }))
            return;
        _keys.push_back({text, newDevice});
        if (SignedIn())
            SendKeys();
    }
    // Saved even when the keys have just been sent, because they count as delivered only when
    // OnKeysTaken runs.
    Save();
}

// Sends the whole list each time, including keys sent before that have not been confirmed.
void _QNSharingManager::SendKeys()
{
    if (_keys.empty() || !g_QNNetworkClient)
        return;
    auto* packet = new _QNNetworkPacket(64 + 16 * _keys.size());
    packet->WriteInt(static_cast<int32_t>(_keys.size()));
    for (const Key& key : _keys)
    {
        packet->WriteString(key.text.empty() ? nullptr : key.text.c_str(), " ");
        packet->WriteBool(key.newDevice);
    }
    g_QNNetworkClient->Send(kKeysPacket, packet);
    // The client keeps one handler per target and type: repeated sends register it once.
    g_QNNetworkClient->AddHandler(kKeysTakenPacket,
                                  new _QNPacketCallback<_QNSharingManager>(this, &_QNSharingManager::OnKeysTaken));
}

bool _QNSharingManager::OnKeysTaken(_QNNetworkPacket* packet)
{
    // The handler owns the packet. Its content is not read: the arrival alone confirms the keys.
    delete packet;
    _keys.clear();
    DeleteFile();
    // A launcher report still pending is written again, so it outlives a quit.
    Save();
    return true;
}

// The result says whether there was anything to keep, not whether the write worked: a failed write
// is logged and still gives true. Callers use false as the sign that an old file can go.
bool _QNSharingManager::Save()
{
    if (!_reportPending && _keys.empty())
        return false;
    const QNOwnedText path = FilePath();
    if (!path)
        return true;
    _QNNetworkPacket file(64 + 16 * _keys.size());
    // Flag, count, then text and flag for each key: Load reads in this same order, so both must
    // change together, along with kFileVersion.
    file.WriteByte(_reportPending ? 1 : 0);
    file.WriteInt(static_cast<int32_t>(_keys.size()));
    for (const Key& key : _keys)
    {
        file.WriteString(key.text.empty() ? nullptr : key.text.c_str(), " ");
        file.WriteBool(key.newDevice);
    }
    file.Build(kFileVersion, 0);
    if (!file.SaveToFile(path.get()))
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot save %s", kFileName);
    return true;
}

void _QNSharingManager::DeleteFile()
{
    const QNOwnedText path = FilePath();
    if (path && _QNFileManager::FileExists(path.get()))
        _QNFileManager::RemovePath(path.get());
}

std::string _QNSharingManager::LauncherText(const std::string& version, const std::string& language, int width,
                                            int height, int minutesWest)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Gives, for example, "Linux###6.1###en###1920x1080###-60".
    return std::string(kPlatformWord) + "###" + version + "###" + language + "###" + size + "###" +
           std::to_string(minutesWest);
}

void _QNSharingManager::SendLauncherReport()
{
    const ScreenSize screen = GetScreenSize();
    // The sign is turned to count minutes west: one hour east of GMT is 3600 seconds and gives
    // -60, five hours west gives 300. Only the MD5 of the text goes into the address.
    const std::string text =
        LauncherText(GetSystemVersion(), _QNLocalization::GetDeviceLanguage(true), static_cast<int>(screen.longSide),
                     static_cast<int>(screen.shortSide), static_cast<int>(-GetSecondsFromGMT() / 60));
    const QNOwnedText key = MD5Hex(text.c_str());
    const char* format = g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kSources, "LauncherUrl", "path") : nullptr;
    // The pending flag stays set on this way out, so a stored one makes the next Start try again.
    if (!key || !format || !*format || !g_QNHTTPManager)
        return;
    const std::optional<std::string> url = _QNCheckedFormat::Fill(format, {key.get()});
    if (!url)
    {
        _QNLog::Instance().Write(_QNLog::Warning, "The \"LauncherUrl\" template does not take one key; no report");
        return;
    }
    // Start and a newly assigned device id can both send a report; the earlier query is dropped so
    // that one reply counts.
    g_QNHTTPManager->Cancel(_launcherQuery, false);
    _launcherQuery = g_QNHTTPManager->Get(
        url->c_str(), new _QNDefaultHTTPQueryCallback<_QNSharingManager>(this, &_QNSharingManager::OnLauncherReply), true,
        0);
}

void _QNSharingManager::OnLauncherReply(_QNHTTPQuery* query, int status)
{
    if (status == _QNHTTPQuery::kProgress)
        return;
    _launcherQuery = 0;
    // A failed query leaves the flag set, so the report can be repeated at the next Start.
    if (status != _QNHTTPQuery::kDone)
        return;
    // Lowered before the keys are added, so that the saves in AddKey already store the report as
    // done.
    _reportPending = false;
    const char* bytes = query->GetResponseBytes();
    const int64_t length = query->GetResponseLength();
    // Parsing runs with exceptions off: broken JSON gives a discarded value, which is not an array
    // and adds no keys.
    const nlohmann::json reply = bytes && length > 0 ? nlohmann::json::parse(bytes, bytes + length, nullptr, false)
                                                     : nlohmann::json();
    if (reply.is_array())
    {
        const bool firstInstallation = LoadDeviceIdList().size() < 2;
        for (const nlohmann::json& element : reply)
            if (element.is_string())
                AddKey(element.get_ref<const std::string&>().c_str(), firstInstallation);
    }
    // With no keys held, Save leaves the file as it was, with the flag still set; deleting it
    // stops the next start from reporting again.
    if (!Save())
        DeleteFile();
}

void _QNSharingManager::ShowShareSheet(const char* text, float left, float top, float right, float bottom)
{
    (void)bottom;
    const bool copied = CopyTextToClipboard(text);
    if (!g_QNGUIManager)
        return;
    const char* key = copied ? "InvitationCopied" : "InvitationNotCopied";
    const char* shown = LookupText(key);
    // The toast is centred over the rectangle's top edge: left 100 and right 300 give x 200. A
    // missing translation shows the text's key instead.
    g_QNGUIManager->ShowToast(shown && *shown ? shown : key, true, (left + right) / 2.0f, top, kToastSeconds, 255, 255,
                              255, 255);
}

void _QNSharingManager::OnDeviceIdAssigned(void*)
{
    _reportPending = true;
    // Stored before the request goes out, so a quit before the reply does not lose the report.
    Save();
    SendLauncherReport();
}
