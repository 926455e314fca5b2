/*
 * Answers the game model's questions and requests by passing them to the engine's global services.
 * A missing service is no error: its requests are dropped, and its questions get an empty string,
 * null, zero or false. AddGame, AddWin, AddLoss and AddPlayTime reach the statistics store through
 * StoreCounters, which picks the set of counters or returns null. The class keeps no state of its
 * own.
 */
#include "QNEngineGameServices.h"

#include "QNCore.h"
#include "QNNetworkClient.h"
#include "QNServerManager.h"
#include "QNSoundManager.h"
#include "QNStatisticsStore.h"
#include "QNUserTracker.h"

std::string _QNEngineGameServices::GetAppVersion()
{
    return g_QNCore != nullptr ? g_QNCore->GetVersion() : std::string();
}

void _QNEngineGameServices::CountGame(int counter)
{
    if (g_QNUserTracker != nullptr)
        g_QNUserTracker->CountGame(counter);
}

void _QNEngineGameServices::WriteCrashReport(const std::string& text)
{
    // A static call, so it needs no tracker object and no null check.
    _QNUserTracker::WriteCrashReport(text.c_str());
}

void _QNEngineGameServices::PlaySound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

void _QNEngineGameServices::StopSound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->StopSound(name);
}

const _QNMyPlayer* _QNEngineGameServices::GetSignedInPlayer()
{
    // Null without a network client; otherwise the caller gets the client's own pointer, not a
    // copy of the player.
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

float _QNEngineGameServices::GetServerTimeSince(float serverSeconds)
{
    return g_QNServerManager != nullptr ? g_QNServerManager->GetTimeSince(serverSeconds) : 0.0f;
}

// --- statistics store --------------------------------------------------------------------------

namespace {

// The game's counters: 0 and 1 the computer's levels, kHotseatCounters one device.
_QNPlayCounters* StoreCounters(int counters)
{
    if (g_QNStatisticsStore == nullptr)
        return nullptr;
    // The game and the store each have their own constant for the hot-seat set, so it is
    // translated here; other values go to GetAICounters unchanged.
    if (counters == _QNGameServices::kHotseatCounters)
        return &g_QNStatisticsStore->GetCounters(_QNStatisticsStore::kHotseatCounters);
    return g_QNStatisticsStore->GetAICounters(counters);
}

}  // namespace

bool _QNEngineGameServices::HasStatisticsStore()
{
    return g_QNStatisticsStore != nullptr;
}

void _QNEngineGameServices::AddGame(int counters)
{
    // Null when there is no store, and then the game goes uncounted.
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddGame();
}

void _QNEngineGameServices::AddWin(int counters)
{
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddWin();
}

void _QNEngineGameServices::AddLoss(int counters)
{
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddLoss();
}

void _QNEngineGameServices::AddPlayTime(int counters, float seconds)
{
    // The cast drops the fraction: 59.9 seconds add 59, and a call with 0.9 adds 0.
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddPlayTime(static_cast<int32_t>(seconds));
}

// Takes the record over and moves it to the slot of its kind. With no store, or a kind not listed
// here, the record is destroyed on return.
void _QNEngineGameServices::SetLastMatch(MatchKind kind, std::unique_ptr<_QNNetworkPacket> record)
{
    if (g_QNStatisticsStore == nullptr)
        return;
    if (kind == kComputerMatch)
        g_QNStatisticsStore->SetLastAIMatch(std::move(record));
    else if (kind == kHotseatMatch)
        g_QNStatisticsStore->SetLastHotseatMatch(std::move(record));
    else if (kind == kOnlineMatch)
        g_QNStatisticsStore->SetLastOnlineMatch(std::move(record));
}

int _QNEngineGameServices::GetFinishedMatchCount()
{
    return g_QNStatisticsStore != nullptr ? g_QNStatisticsStore->GetFinishedMatchCount() : 0;
}

void _QNEngineGameServices::SetFinishedMatchCount(int count)
{
    if (g_QNStatisticsStore != nullptr)
        g_QNStatisticsStore->SetFinishedMatchCount(count);
}

void _QNEngineGameServices::SaveStatistics()
{
    if (g_QNStatisticsStore != nullptr)
        g_QNStatisticsStore->Save();
}
