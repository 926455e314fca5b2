#pragma once

#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventQueue.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameRound.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNMatch.h"
#include "QNMatchStatistics.h"
#include "QNNetworkPacket.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNTimerManager.h"
#include "../../Engine/Data/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// Stands in for the statistics store, the tracker, sound and the GUI manager; keeps every call.
struct FakeServices : _QNGameServices {
    std::string GetAppVersion() override { return "9.9.9"; }
    void CountGame(int counter) override { usage.push_back(counter); }
    void WriteCrashReport(const std::string& text) override
    {
        if (onCrashReport)
            onCrashReport();
        crashReports.push_back(text);
    }
    void PlaySound(const char* name) override { sounds.push_back(std::string("play ") + name); }
    void StopSound(const char* name) override { sounds.push_back(std::string("stop ") + name); }
    const _QNMyPlayer* GetSignedInPlayer() override { return account; }
    bool HasStatisticsStore() override { return true; }
    void AddGame(int counters) override { ++games[counters]; }
    void AddWin(int counters) override { ++wins[counters]; }
    void AddLoss(int counters) override { ++losses[counters]; }
    void AddPlayTime(int counters, float seconds) override { playTime[counters] += seconds; }
    void SetLastMatch(MatchKind kind, std::unique_ptr<_QNNetworkPacket> record) override
    {
        lastMatches.emplace_back(kind, std::move(record));
    }
    int GetFinishedMatchCount() override { return finished; }
    void SetFinishedMatchCount(int count) override { finished = count; }
    void SaveStatistics() override { ++saves; }
    bool IsAlertQueued() override { return alertQueued; }
    void SwitchScreen(int kind) override { screens.push_back(kind); }
    void PostRestartIntent(int mode, bool positionEditor) override { restarts.emplace_back(mode, positionEditor); }
    void HideChat() override { ++chatHidden; }
    bool EnqueueAlert(_QNGameAlert alert) override
    {
        queuedAlerts.push_back(std::move(alert));
        return true;
    }
    bool ShowMessageAlert(_QNGameAlert alert) override
    {
        messageAlerts.push_back(std::move(alert));
        return true;
    }
    void ShowNotEnoughMoneyAlert(const char* text) override { alerts.push_back(std::string("money ") + text); }
    void ShowVoteAlert() override { alerts.push_back("vote"); }
    void ShowPlayOnlineOffer() override { alerts.push_back("play online"); }

    std::vector<int> usage;
    std::vector<std::string> crashReports;
    std::function<void()> onCrashReport; // runs as the report is written
    std::vector<std::string> sounds;
    const _QNMyPlayer* account = nullptr;
    std::map<int, int> games, wins, losses;
    std::map<int, float> playTime;
    std::vector<std::pair<MatchKind, std::unique_ptr<_QNNetworkPacket>>> lastMatches;
    int finished = 0;
    int saves = 0;
    bool alertQueued = false;
    std::vector<int> screens;
    std::vector<std::pair<int, bool>> restarts;
    int chatHidden = 0;
    std::vector<_QNGameAlert> queuedAlerts;
    std::vector<_QNGameAlert> messageAlerts;
    std::vector<std::string> alerts;
};

// The events a match's queue has applied, counted frame by frame: Note after each frame.
class AppliedEvents
{
public:
    explicit AppliedEvents(const _QNEventQueue& queue) : _queue(queue), _last(Count()) {}

    size_t Count() const
    {
        return _queue.GetHistory().size() - _queue.GetPending().size() - _queue.GetReady().size();
    }
    // Those applied since the last note.
    size_t Note()
    {
        const size_t now = Count();
        const size_t since = now - _last;
        _last = now;
        _most = std::max(_most, since);
        return since;
    }
    // The most one note counted.
    size_t Most() const { return _most; }

private:
    const _QNEventQueue& _queue;
    size_t _last;
    size_t _most = 0;
};

using Points = std::initializer_list<std::pair<int, int>>; // (stored index, count)

// A position in storage numbering, perspective 0; checkers not placed are borne off.
inline _QNBoardPosition Stored(int variant, Points side0, Points side1, int bar0 = 0, int bar1 = 0)
{
    _QNBoardPosition p;
    p.SetVariant(variant);
    int left[2] = {15 - bar0, 15 - bar1};
    for (auto [index, count] : side0) {
        p.SetChips(0, index, count);
        left[0] -= count;
    }
    for (auto [index, count] : side1) {
        p.SetChips(1, index, count);
        left[1] -= count;
    }
    p.SetBar(0, bar0);
    p.SetBar(1, bar1);
    p.SetBorneOff(0, left[0]);
    p.SetBorneOff(1, left[1]);
    return p;
}

// One bus post as the board would see it.
struct BusEntry {
    int id;
    intptr_t value;   // the argument as an integer (ids 19, 30, 56), the pointed-to side for 26
    std::string text; // the argument of the text ids
    float clock;
};

// Records the game's bus posts; `onPost` runs inside the post, as a board handler would.
class BusLog
{
public:
    static constexpr int kIds[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30,
                                   31, 32, 33, 34, 35, 36, 37, 56, 60};

    BusLog()
    {
        for (int id : kIds)
            g_QNEventBus->Subscribe(id, new Probe(this, id));
    }
    ~BusLog()
    {
        if (g_QNEventBus != nullptr)
            for (int id : kIds)
                g_QNEventBus->Unsubscribe(id, this);
    }
    BusLog(const BusLog&) = delete;
    BusLog& operator=(const BusLog&) = delete;

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const BusEntry& entry : entries)
            ids.push_back(entry.id);
        return ids;
    }
    int Count(int id) const
    {
        int n = 0;
        for (const BusEntry& entry : entries)
            n += entry.id == id ? 1 : 0;
        return n;
    }
    const BusEntry* Last(int id) const
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    }

    std::vector<BusEntry> entries;
    std::function<void(const BusEntry&)> onPost;

private:
    class Probe : public _QNCallback
    {
    public:
        Probe(BusLog* log, int id) : _log(log), _id(id) {}
        void Invoke(void* argument) override { _log->Note(_id, argument); }
        void* GetTarget() const override { return _log; }

    private:
        BusLog* _log;
        int _id;
    };

    void Note(int id, void* argument)
    {
        BusEntry entry{id, reinterpret_cast<intptr_t>(argument), {}, g_QNGameTime ? g_QNGameTime->clock : 0.0f};
        if (id == kBusRoundScored)
            entry.value = *static_cast<const int*>(argument);
        if ((id == kBusAutoBearoff || id == kBusSideText0 || id == kBusSideText1 || id == kBusWaiting) && argument)
            entry.text = static_cast<const char*>(argument);
        entries.push_back(entry);
        if (onPost)
            onPost(entries.back());
    }
};

// The engine services a game needs (bus, timers, options), the fake services and a virtual clock
// whose wall clock is the dice seed of the next match.
class GameTest : public ::testing::Test
{
protected:
    static constexpr int64_t kStart = 1700000000;
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        // Archives and saved matches go to a folder of the test's own.
        setenv("VELMORA_DATA_DIR", documents.Path().c_str(), 1);
        PlatformEnableVirtualClock(kStart);
        g_QNEventBus = new _QNEventBus;
        g_QNTimerManager = new _QNTimerManager;
        g_QNRandom = new _QNRandom(5489u); // the Novice draws its choices here
        g_QNConfig = new _QNConfig;
        InstallGameServices(&services);
        bus = std::make_unique<BusLog>();
    }
    void TearDown() override
    {
        DestroyGame();
        bus.reset();
        InstallGameServices(nullptr);
        delete g_QNConfig;
        g_QNConfig = nullptr;
        delete g_QNTimerManager;
        delete g_QNRandom;
        g_QNRandom = nullptr;
        g_QNTimerManager = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        PlatformDisableVirtualClock();
        unsetenv("VELMORA_DATA_DIR");
    }

    // A new game of the mode with the options' variant and length; the wall clock seeds the dice.
    _QNMatch& NewGame(int mode, int variant, int length, int64_t start = kStart, bool editor = false)
    {
        PlatformEnableVirtualClock(start);
        g_QNConfig->_trainingVariant = variant;
        g_QNConfig->_matchLength = length;
        EXPECT_NE(CreateGame(mode, nullptr, editor), nullptr);
        return *g_QNGame->GetMatch();
    }

    // The root's frame step: the game's update on its stopwatch, then the timers.
    void Frame(float dt = kFrame)
    {
        PlatformAdvanceVirtualClock(dt);
        if (g_QNGame != nullptr)
            g_QNGame->Update();
        g_QNTimerManager->Update(dt);
    }
    // Frames until the condition holds; false when `seconds` of real time ran out first.
    bool RunUntil(const std::function<bool()>& done, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    void RunFor(float seconds)
    {
        for (float t = 0.0f; t + kFrame / 2 < seconds; t += kFrame)
            Frame();
    }

    _QNMatch& Match() const { return *g_QNGame->GetMatch(); }
    _QNGameRound& Round() const { return *Match().GetRound(); }
    float Clock() const { return g_QNGameTime->clock; }

    TempFolder documents;
    FakeServices services;
    std::unique_ptr<BusLog> bus;
};

} // namespace fixtures
