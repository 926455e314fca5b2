#pragma once

#include "QNGUIComponent.h"

class _QNIntent;

// The chat panel as the GUI manager sees it: made by the social feature (registered like the
// screens), opened with an intent or null and closed with its fade.
class _QNChatPanel : public _QNGUIComponent
{
public:
    // A friend-chat intent (0x200000, the friend's id in the first word) opens his conversation.
    virtual void Open(_QNIntent* intent) = 0;
    virtual void Close() = 0;
};
