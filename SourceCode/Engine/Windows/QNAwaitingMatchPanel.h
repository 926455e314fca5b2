#pragma once

#include "QNBaseAlertWindow.h"

#include <cstdint>

// The waiting-for-opponent window as the GUI manager holds it: at most one, outside the window
// stack, made by the feature that owns it (registered like the screens).
class _QNAwaitingMatchPanel : public _QNBaseAlertWindow
{
public:
    // What came with the window: the quick search (mode 0) takes the server's search state, a
    // _QNNetworkPacket it deletes; the friendly match (mode 1) copies what it needs of the friend.
    virtual void SetData(void* data) = 0;
    // 0 the quick search, 1 the friendly match: only the search takes the server's search states.
    virtual int GetMode() const = 0;
    // The server found an opponent at this stake.
    virtual void OnOpponentFound(std::int32_t stake) = 0;
};
