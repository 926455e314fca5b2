#pragma once

#include "QNGUIButton.h"

// The round chat button of the board, menu and gallery screens: grey while chat is unavailable,
// pulsing while unread chat messages wait.
class _QNChatButton : public _QNGUIButton
{
public:
    // Whether the chat panel is open; none is until the chat panel connects its own.
    using ChatShownQuery = bool (*)();
    static void SetChatShownQuery(ChatShownQuery query);

    _QNChatButton();
    ~_QNChatButton() override;

    void SetActive(bool active);
    void SetHighlight(bool on);
    // Pulses for unread messages unless the chat is open or its notifications are off.
    void StartHighlight();
    // Bus events 9 and 49: a list of message units (std::vector<_QNBaseCommunicationUnit*>) or null.
    void OnMessages(void* argument);

    bool IsHighlighted() const { return _highlighted; }

private:
    void StartPulse();

    bool _highlighted = false;
};
