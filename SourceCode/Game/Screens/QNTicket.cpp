/*
 * Finds a ticket's highest message id by scanning all its messages.
 */
#include "QNTicket.h"

#include <algorithm>

int32_t _QNTicket::GetLargestMessageId() const
{
    int32_t largest = 0;
    for (const auto& message : _messages)
        largest = std::max(largest, message->_id);
    return largest;
}
