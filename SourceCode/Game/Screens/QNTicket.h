#pragma once

#include "QNTicketMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

// A support ticket: a conversation with the support team, opened by the player with a first
// message of a chosen type; the support side sets its status.
class _QNTicket
{
public:
    static constexpr int32_t kOpen = 0;
    static constexpr int32_t kClosed = 2;

    // The largest message id held, 0 without messages.
    int32_t GetLargestMessageId() const;

    int32_t _id = 0;
    int32_t _type = 0;
    int32_t _status = kOpen;
    bool _read = false;  // false while it has news the player has not opened
    int64_t _date = 0;
    std::vector<std::unique_ptr<_QNTicketMessage>> _messages;  // in arrival order
};
