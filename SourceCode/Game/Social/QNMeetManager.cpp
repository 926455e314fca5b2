/*
 * Asks the server for the meets as soon as a login event arrives and then every 30 seconds, and
 * turns each reply into entries that own a one-shot countdown. A later reply adds entries with new
 * ids but leaves running ones alone; an entry goes when its countdown ends, when a reply says
 * there is no list, or on disconnect. Listeners hear of changes through the event bus and then
 * read the sorted vector.
 */
#include "QNMeetManager.h"

#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNLog.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNTimerManager.h"

#include <algorithm>

_QNMeetManager* g_QNMeetManager = nullptr;

namespace {

// Id, variant and seconds of one entry.
constexpr uint64_t kEntryBytes = 12;

}  // namespace

_QNMeetManager::_QNMeetManager()
{
    if (g_QNNetworkClient)
        g_QNNetworkClient->AddHandler(kReplyPacket, new _QNPacketCallback<_QNMeetManager>(this, &_QNMeetManager::OnMeets));
    if (g_QNEventBus)
    {
        g_QNEventBus->Subscribe(kEventLoggedIn, new _QNDefaultCallback<_QNMeetManager>(this, &_QNMeetManager::OnSessionStarted));
        g_QNEventBus->Subscribe(kEventDisconnected, new _QNDefaultCallback<_QNMeetManager>(this, &_QNMeetManager::OnDisconnected));
    }
}

_QNMeetManager::~_QNMeetManager()
{
    if (g_QNNetworkClient)
        g_QNNetworkClient->RemoveHandler(kReplyPacket, this);
    if (g_QNEventBus)
    {
        g_QNEventBus->Unsubscribe(kEventLoggedIn, this);
        g_QNEventBus->Unsubscribe(kEventDisconnected, this);
    }
    for (auto& meet : _meets)
        meet->countdown.Cancel();
    _pollTimer.Cancel();
    if (g_QNMeetManager == this)
        g_QNMeetManager = nullptr;
}

void _QNMeetManager::OnSessionStarted(void*)
{
    SendRequest();
    // A second login event would otherwise leave the earlier repeating poll running beside the new
    // one.
    _pollTimer.Cancel();
    if (g_QNTimerManager)
        _pollTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNMeetManager>(this, &_QNMeetManager::SendRequest),
                                                nullptr, true, kPollSeconds);
}

void _QNMeetManager::OnDisconnected(void*)
{
    Clear();
    _pollTimer.Cancel();
    PostChanged();
}

void _QNMeetManager::SendRequest(void*)
{
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(kRequestPacket, new _QNNetworkPacket(16));
}

bool _QNMeetManager::OnMeets(_QNNetworkPacket* packet)
{
    if (packet->ReadBool())
    {
        const std::unique_ptr<_QNPacket> list(packet->ReadPacket());
        const int32_t count = list ? list->ReadInt() : 0;
        int32_t read = 0;
        // The count comes from the wire, so the bytes left bound the loop too: a count of 5 with
        // 30 bytes left yields two entries and stops at the last 6.
        for (; read < count && list->GetRemaining() >= kEntryBytes; ++read)
        {
            const int32_t id = list->ReadInt();
            const int32_t variant = list->ReadInt();
            // Id and variant are read into locals first because the order in which C++ evaluates
            // arguments is unspecified; only one read may stand inside the call.
            AddMeet(id, variant, list->ReadInt());
        }
        if (read < count)
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "The meets list ends after %d of its %d entries", read, count);
    }
    else
        Clear();
    std::stable_sort(_meets.begin(), _meets.end(),
                     [](const auto& a, const auto& b) { return a->GetTimeLeft() < b->GetTimeLeft(); });
    PostChanged();
    delete packet;
    return true;
}

void _QNMeetManager::AddMeet(int32_t id, int32_t variant, int32_t seconds)
{
    if (seconds <= 0)
        return;
    // A meet already counting keeps its own countdown.
    if (std::any_of(_meets.begin(), _meets.end(), [id](const auto& meet) { return meet->id == id; }))
        return;
    auto meet = std::make_unique<Meet>();
    meet->id = id;
    meet->variant = variant;
    // The timer carries the entry's address, which stays the same when the vector grows or is
    // sorted, since only the owning pointers move.
    if (g_QNTimerManager)
        meet->countdown = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNMeetManager>(this, &_QNMeetManager::OnCountdownEnd), meet.get(), false,
            static_cast<float>(seconds));
    _meets.push_back(std::move(meet));
}

void _QNMeetManager::OnCountdownEnd(void* meet)
{
    // The address is only compared, not followed, until a held entry matches it.
    const auto it = std::find_if(_meets.begin(), _meets.end(), [meet](const auto& held) { return held.get() == meet; });
    if (it == _meets.end())
        return;
    _meets.erase(it);
    PostChanged();
}

void _QNMeetManager::Clear()
{
    for (auto& meet : _meets)
        meet->countdown.Cancel();
    _meets.clear();
}

void _QNMeetManager::PostChanged()
{
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventMeetsChanged, nullptr);
}
