#pragma once

#include "QNPacket.h"

#include <string>

// A String field of a peer's record as text: an absent or cut field reads as empty, and
// `present` (when given) tells whether the field was there at all.
inline std::string TakePeerString(_QNPacket& packet, bool* present = nullptr)
{
    char* text = packet.ReadString();
    if (present != nullptr)
        *present = text != nullptr;
    std::string result = text != nullptr ? text : "";
    delete[] text;
    return result;
}
