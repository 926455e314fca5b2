/*
 * Draws a two-layer chat button and makes it pulse for unread messages. Bus events reach
 * OnMessages, which leads to StartHighlight; SetActive goes the same way when the communication
 * manager counts unread messages. _highlighted records that the pulse was asked for, so repeated
 * news does not start it again.
 */
#include "QNChatButton.h"

#include "QNBaseCommunicationUnit.h"
#include "QNCallback.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGameServices.h"

#include <vector>

namespace {

// Chat news on the event bus: new personal messages, and new units of the global chat.
constexpr int kMessagesArrived = 9;
constexpr int kMessagesChanged = 49;

_QNChatButton::ChatShownQuery s_chatShown = nullptr;

}  // namespace

void _QNChatButton::SetChatShownQuery(ChatShownQuery query)
{
    s_chatShown = query;
}

_QNChatButton::_QNChatButton()
{
    SetSize(TabletOrPhone(100.0f, 51.0f), TabletOrPhone(75.0f, 39.0f));
    SetTapThrottle(true);
    _QNButtonStateDescription chat;
    chat.SetName("button_chat.png", 0);
    chat.colorMode = _QNButtonStateDescription::kStateBrightness;
    AddImageState(chat);
    _QNButtonStateDescription frame;
    frame.SetName("button_game_green_frame.png", 0);
    frame.colorMode = _QNButtonStateDescription::kNoColor;
    AddImageState(frame);
    // Has to follow the AddImageState calls: SetActive greys the first layer, the chat image,
    // while the frame keeps its colours.
    SetActive(false);
    if (g_QNEventBus)
    {
        g_QNEventBus->Subscribe(kMessagesChanged, new _QNDefaultCallback<_QNChatButton>(this, &_QNChatButton::OnMessages));
        g_QNEventBus->Subscribe(kMessagesArrived, new _QNDefaultCallback<_QNChatButton>(this, &_QNChatButton::OnMessages));
    }
}

_QNChatButton::~_QNChatButton()
{
    if (g_QNEventBus)
    {
        // The callbacks were made with this pointer, so both subscriptions must end with the
        // button.
        g_QNEventBus->Unsubscribe(kMessagesChanged, this);
        g_QNEventBus->Unsubscribe(kMessagesArrived, this);
    }
}

void _QNChatButton::SetActive(bool active)
{
    if (!_layers.empty())
        _layers.front().component->SetSaturation(active ? 0.0f : -1.0f);
    if (active && g_QNCommunicationManager != nullptr && g_QNCommunicationManager->GetChatUnreadCount() != 0)
        StartHighlight();
    // Going inactive also clears the flag; otherwise StartHighlight would refuse to pulse after
    // the next activation.
    if (!active && _highlighted)
    {
        _highlighted = false;
        StopPulse();
    }
}

void _QNChatButton::StartPulse()
{
    if (!g_QNGUIAnimationManager)
        return;
    _QNGUIPulseAnimation* pulse = Pulse();
    pulse->_period = 0.7f;
    pulse->_pulseBrightness = true;
    pulse->_brightnessAmplitude = 0.5f;
}

// Follows the caller alone: unlike StartHighlight it asks neither the chat query nor the
// notification option.
void _QNChatButton::SetHighlight(bool on)
{
    if (_highlighted == on)
        return;
    _highlighted = on;
    if (on)
        StartPulse();
    else
        StopPulse();
}

void _QNChatButton::StartHighlight()
{
    if ((s_chatShown && s_chatShown()) || !GameOptions()._chatNotification || _highlighted)
        return;
    _highlighted = true;
    StartPulse();
}

// One unread unit is enough, so the scan stops there. Null, empty or fully read lists leave a
// running pulse alone.
void _QNChatButton::OnMessages(void* argument)
{
    const auto* units = static_cast<const std::vector<_QNBaseCommunicationUnit*>*>(argument);
    if (!units)
        return;
    for (const _QNBaseCommunicationUnit* unit : *units)
        if (unit && !unit->HasFlag(kUnitRead))
        {
            StartHighlight();
            return;
        }
}
