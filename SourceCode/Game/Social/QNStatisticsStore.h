#pragma once

#include "QNPlayCounters.h"

#include <cstdint>
#include <memory>

class _QNMatchStatistics;
class _QNNetworkPacket;

// The player's local play statistics across runs, one file per device ("statistics.bin"): the
// counters of each kind of offline game, the number of finished matches and the statistics of the
// last finished match against the computer, on one device and online. Created once by the engine
// root, which loads it at once and saves it at the background, termination and restart points; the
// match saves it at every match end.
class _QNStatisticsStore
{
public:
    static constexpr int32_t kVersion = 7;
    static constexpr int32_t kRecordType = 7;
    static constexpr int kCounterCount = 4;
    // Counters 1 and 2 are the computer's levels 0 and 1; 3 is two players on one device. Counters
    // 0 are kept in the file and never counted.
    static constexpr int kHotseatCounters = 3;
    static constexpr const char* kFileName = "statistics.bin";

    // Zero state, then Load.
    _QNStatisticsStore();
    ~_QNStatisticsStore();
    _QNStatisticsStore(const _QNStatisticsStore&) = delete;
    _QNStatisticsStore& operator=(const _QNStatisticsStore&) = delete;

    // Reads the file of the documents folder; without a file service nothing happens.
    void Load();
    // Writes the file through a temporary renamed over it, so a failed save keeps the old file;
    // the failure is logged. False when nothing was written (also without a file service).
    bool Save() const;
    // The whole image as Save writes it.
    std::unique_ptr<_QNNetworkPacket> Write() const;
    // Takes a statistics image of versions 5 to 7 (null: nothing); any other version is ignored.
    // Older options files hand their embedded statistics here too.
    void ReadFromPacket(std::unique_ptr<_QNNetworkPacket> image);
    // The options loader's reader: hands the record (owned, may be null) to the engine's store.
    static void ReadOptionsRecord(_QNPacket* record);

    // Each takes a nested match record; null or one of type -1 (an empty slot) keeps what is there.
    void SetLastAIMatch(std::unique_ptr<_QNNetworkPacket> record);
    void SetLastHotseatMatch(std::unique_ptr<_QNNetworkPacket> record);
    void SetLastOnlineMatch(std::unique_ptr<_QNNetworkPacket> record);
    _QNMatchStatistics* GetLastAIMatch() const { return _lastAIMatch.get(); }
    _QNMatchStatistics* GetLastHotseatMatch() const { return _lastHotseatMatch.get(); }
    _QNMatchStatistics* GetLastOnlineMatch() const { return _lastOnlineMatch.get(); }

    // Level 0 gives counters 1, level 1 counters 2, any other level null.
    _QNPlayCounters* GetAICounters(int32_t level);
    _QNPlayCounters& GetCounters(int index) { return _counters[index]; }
    const _QNPlayCounters& GetCounters(int index) const { return _counters[index]; }

    int32_t GetFinishedMatchCount() const { return _finishedMatchCount; }
    void SetFinishedMatchCount(int32_t count) { _finishedMatchCount = count; }

private:
    static void StoreMatch(std::unique_ptr<_QNMatchStatistics>& slot, std::unique_ptr<_QNNetworkPacket> record);

    _QNPlayCounters _counters[kCounterCount];
    int32_t _finishedMatchCount = 0;
    std::unique_ptr<_QNMatchStatistics> _lastAIMatch;
    std::unique_ptr<_QNMatchStatistics> _lastHotseatMatch;
    std::unique_ptr<_QNMatchStatistics> _lastOnlineMatch;
};

// The engine's store while the root lives; null otherwise.
extern _QNStatisticsStore* g_QNStatisticsStore;
