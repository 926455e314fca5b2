#pragma once

#include <cstdint>
#include <string>

// One message of a support ticket's conversation.
class _QNTicketMessage
{
public:
    static constexpr int32_t kPlayer = 0;
    static constexpr int32_t kSupport = 1;

    int32_t _id = 0;
    int32_t _owner = kPlayer;
    int64_t _date = 0;  // as the server sends it
    std::string _text;  // empty: none
};
