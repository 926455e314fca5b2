/*
 * Gives callers the engine's global managers and settings through plain calls, so they need not
 * touch the globals themselves. Apart from OpenReplay, the methods look up their global at the
 * moment of the call and tolerate its absence: requests are dropped, and questions get false, an
 * empty string, 0 or -1. The server's port and the screen kind are checked before they are passed
 * on. The sign-in part turns login candidates into player objects and posts them on the event bus.
 */
#include "QNEngineServices.h"

#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIManager.h"
#include "QNGame.h"
#include "QNIntent.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNOnlinePlayer.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNServerManager.h"
#include "QNSoundManager.h"
#include "QNSettings.h"
#include "QNSocialNetworkManager.h"

#include <charconv>
#include <memory>
#include <vector>
#include <cstring>

// Host and port are written only on success, so the caller's values survive a failure.
bool _QNEngineServices::GetGameServer(std::string& host, int& port)
{
    if (g_QNSettings == nullptr)
        return false;
    const char* name = g_QNSettings->GetValue(_QNSettings::kHosts, "GameServer", "host");
    const char* number = g_QNSettings->GetValue(_QNSettings::kHosts, "GameServer", "port");
    if (name == nullptr || number == nullptr)
        return false;
    // The whole attribute must be the number: "80x" is a broken setting, not port 80.
    int value = 0;
    const char* end = number + std::strlen(number);
    const auto [stop, error] = std::from_chars(number, end, value);
    // The conditions stop different texts: "" and "abc" hold no number, "99999999999" overflows an
    // int, and "70000" parses in full but lies above 65535.
    if (error != std::errc() || stop != end || value <= 0 || value > 65535) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The game server's port \"%s\" is not a port number", number);
        return false;
    }
    host = name;
    port = value;
    return true;
}

std::string _QNEngineServices::GetTestUrl()
{
    const char* path = g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, "TestUrl", "path") : nullptr;
    return path != nullptr ? path : "";
}

int32_t _QNEngineServices::GetPackListVersion()
{
    // Either the manager or its list may be missing; both cases give version 0.
    const _QNPackList* list = g_QNResourceManager != nullptr ? g_QNResourceManager->GetPackList() : nullptr;
    return list != nullptr ? list->GetVersion() : 0;
}

void _QNEngineServices::CheckPackListVersion(int32_t version)
{
    if (g_QNResourceManager != nullptr)
        g_QNResourceManager->CheckVersion(version);
}

std::string _QNEngineServices::GetLanguageCode()
{
    return g_QNLocalization != nullptr ? g_QNLocalization->GetCode() : std::string();
}

int32_t _QNEngineServices::GetCurrentGameMode()
{
    // -1 tells the caller that there is no game.
    return g_QNGame != nullptr ? g_QNGame->GetMode() : -1;
}

void _QNEngineServices::PostIntent(int32_t code)
{
    // The intent is allocated only when a manager is there to receive it. The cast wraps negative
    // codes: -1 becomes 4294967295.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->PostIntent(new _QNIntent(static_cast<std::uint32_t>(code)));
}

bool _QNEngineServices::HasGUIManager()
{
    return g_QNGUIManager != nullptr;
}

int _QNEngineServices::GetCurrentScreenKind()
{
    return g_QNGUIManager != nullptr ? g_QNGUIManager->_currentKind : -1;
}

void _QNEngineServices::SwitchScreen(int kind)
{
    // A kind that came off the wire is checked here: the manager takes only screen kinds.
    if (g_QNGUIManager != nullptr && _QNGUIManager::IsScreenKind(kind))
        g_QNGUIManager->SwitchScreen(kind);
}

bool _QNEngineServices::IsWindowOpen(int type)
{
    // Also false when there is no manager; HasGUIManager tells the two cases apart.
    return g_QNGUIManager != nullptr && g_QNGUIManager->IsWindowOpen(type);
}

void _QNEngineServices::OpenWindow(int type, std::unique_ptr<_QNNetworkPacket> packet)
{
    // release() hands the raw packet to the manager, and this method no longer frees it. Without a
    // manager the packet stays in the unique_ptr and is destroyed on return.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->OpenWindow(type, packet.release());
}

void _QNEngineServices::CloseWindow(int type)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->CloseWindow(type);
}

void _QNEngineServices::SetServerTime(double seconds)
{
    if (g_QNServerManager != nullptr)
        g_QNServerManager->SetServerTime(float(seconds));
}

void _QNEngineServices::ResendTransactions()
{
    if (g_QNServerManager != nullptr)
        g_QNServerManager->ResendTransactions();
}

void _QNEngineServices::ClearSignals()
{
    if (g_QNServerManager != nullptr)
        g_QNServerManager->ClearSignals();
}

// The leading "::" below picks the free function; without it the name would mean this method,
// which takes only two arguments.
void _QNEngineServices::OpenReplay(int mode, const std::string& path)
{
    // Logs why when the record cannot be read; no game is left behind then.
    ::OpenReplay(mode, path, 0.0f);
}

void _QNEngineServices::PlaySound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

// ---- sign-in ----

bool _QNEngineServices::IsAuthorizationShown()
{
    return g_QNGUIManager != nullptr && g_QNGUIManager->IsAuthorizationShown();
}

void _QNEngineServices::LogOutOfSocialNetworks()
{
    if (g_QNSocialNetworkManager != nullptr)
        g_QNSocialNetworkManager->LogOutAll();
}

void _QNEngineServices::PostRegistrationCandidates(int32_t status, const std::vector<_QNLoginCandidate>& players)
{
    // The players live for the post; the registration window keeps copies.
    std::vector<std::unique_ptr<_QNOnlinePlayer>> list;
    for (const _QNLoginCandidate& candidate : players) {
        auto player = std::make_unique<_QNOnlinePlayer>();
        player->SetId(candidate.id);
        player->SetName(candidate.name.c_str());
        player->SetColor(candidate.colour);
        player->SetPhoto(candidate.photo.c_str());
        list.push_back(std::move(player));
    }
    if (g_QNEventBus == nullptr)
        return;
    // The payload's type depends on the status. For 5 it is the first player, or null for an empty
    // list, because front() needs an element. For any other status it is the address of the whole
    // vector, even an empty one. A handler has to know which of the two it gets before using it.
    if (status == 5)
        g_QNEventBus->Post(kEventDisconnected, list.empty() ? nullptr : list.front().get());
    else
        g_QNEventBus->Post(kEventDisconnected, &list);
}
