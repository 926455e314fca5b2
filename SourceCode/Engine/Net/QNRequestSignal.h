#pragma once

#include "QNBaseSignal.h"

#include <memory>

// Signal 3: a request of the server that the player confirms (a reward, a challenge result, a
// gift). The record names the request; the screen that shows it marks it shown, and the player's
// answer confirms it to the server (packet 133).
class _QNRequestSignal : public _QNBaseSignal
{
public:
    enum Kind : int32_t
    {
        kRegistrationBonus = 0,
        kInvitationBonus = 1,
        kChallengeResult = 3,
        kReferrerBonus = 4,
        kGift = 5,
        kPurchasesTransferred = 6,
    };
    static constexpr int32_t kPacketConfirm = 133;

    // Reads the end time, the request id, the kind and the request's data. A request on screen is
    // not replaced by another one: a record with a different id leaves it whole.
    void Read(_QNPacket& record) override;

    void SetShown() { _shown = true; }
    bool IsShown() const { return _shown; }
    // The player answered: the request ends, its listeners hear it, and the server is told while
    // somebody is signed in.
    void Confirm();

    int32_t GetRequestKind() const { return _requestKind; }
    int64_t GetRequestId() const { return _requestId; }
    // The request's data as the server sent it (null when it sent none); read from its start.
    _QNPacket* GetData() const;

private:
    int32_t _requestKind = -1;
    int64_t _requestId = 0;
    bool _shown = false;
    std::unique_ptr<_QNPacket> _data;
};
