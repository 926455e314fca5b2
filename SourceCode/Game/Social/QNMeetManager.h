#pragma once

#include "QNTimer.h"

#include <cstdint>
#include <memory>
#include <vector>

class _QNNetworkPacket;

// The player's upcoming tournament games the server announces with a countdown: polled while a
// session lasts, each kept until its countdown ends. Posts bus event 78 when they may have changed.
class _QNMeetManager
{
public:
    static constexpr int32_t kRequestPacket = 130;
    static constexpr int32_t kReplyPacket = 131;
    static constexpr float kPollSeconds = 30.0f;

    struct Meet
    {
        int32_t id = 0;
        int32_t variant = 0;
        _QNTimer countdown;
        // Seconds until the start; 0 once the countdown is gone.
        float GetTimeLeft() const { return countdown.GetTimeLeft(); }
    };

    _QNMeetManager();
    ~_QNMeetManager();
    _QNMeetManager(const _QNMeetManager&) = delete;
    _QNMeetManager& operator=(const _QNMeetManager&) = delete;

    // Soonest first.
    const std::vector<std::unique_ptr<Meet>>& GetMeets() const { return _meets; }
    bool IsPolling() const { return _pollTimer.IsActive(); }

private:
    void OnSessionStarted(void* unused);
    void OnDisconnected(void* unused);
    void SendRequest(void* unused = nullptr);
    bool OnMeets(_QNNetworkPacket* packet);
    void AddMeet(int32_t id, int32_t variant, int32_t seconds);
    void OnCountdownEnd(void* meet);
    void Clear();
    static void PostChanged();

    _QNTimer _pollTimer;
    std::vector<std::unique_ptr<Meet>> _meets;
};

extern _QNMeetManager* g_QNMeetManager;
