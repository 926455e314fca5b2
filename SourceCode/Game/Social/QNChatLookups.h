#pragma once

#include "QNFormat.h"
#include "QNNetworkClient.h"

#include <string>

// Look-ups the chat window and its pickers share.
namespace chat_lookups {

// The signed-in player, or null.
inline _QNMyPlayer* LocalPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

// The localised text of a key; the key itself when no table has it.
inline std::string Text(const char* key)
{
    const char* text = LookupText(key);
    return text != nullptr ? text : key;
}

}  // namespace chat_lookups
