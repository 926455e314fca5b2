#pragma once

#include <cstdint>

class _QNNetworkPacket;

// Moves the player's purchases to the maker's companion application. It holds no data: at every
// sign-in it offers the move on one presenter page whose "Continue" asks the server (1025); the
// answer (1026) opens the companion's store page. A server request of kind 6 says the move is
// done: the player is congratulated, the request confirmed, and after the next collected reward
// the ad-free mode is offered again, when the store has a product for it.
class _QNTransferingManager
{
public:
    static constexpr int32_t kPacketRequest = 1025;
    static constexpr int32_t kPacketAnswer = 1026;
    static constexpr int32_t kAdFreeItem = 27;
    // Picture 4 of the media alert, unique, large.
    static constexpr std::uint64_t kAlertFlags = 0x884;

    _QNTransferingManager() = default;
    ~_QNTransferingManager();
    _QNTransferingManager(const _QNTransferingManager&) = delete;
    _QNTransferingManager& operator=(const _QNTransferingManager&) = delete;

    // The second start-up phase: the answer's handler, the sign-in event, the request listener.
    // A second call changes nothing.
    void Start();

    void OnLoggedIn(void* unused);
    bool OnTransferAnswer(_QNNetworkPacket* packet);
    void OnRequest(void* signal);
    void OnTransferAccepted(void* button);
    void OnRewardCollected(void* unused);

    bool IsStarted() const { return _started; }

private:
    void SendRequest(void* unused);

    bool _started = false;
};

extern _QNTransferingManager* g_QNTransferingManager;
