// What the player does in the chat besides writing: the settings popover, the room choice, the
// player menu and the actions on invitation cards, and the smile panel's picks.
#include "QNChat.h"

#include "QNBaseWindow.h"
#include "QNBlueButton.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCloud.h"
#include "QNCommunicationChannel.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIEditBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNInvitationMessage.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPopover.h"
#include "QNPopupMenu.h"
#include "QNSmilePanel.h"
#include "QNCheckedFormat.h"
#include "QNText.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <string>

namespace {

// The chat palette of ".chatcolor": 0 is white.
constexpr int kColors[10][3] = {{255, 255, 255}, {255, 0, 0},     {124, 252, 0},  {30, 144, 255}, {255, 255, 0},
                                {147, 112, 219}, {255, 105, 180}, {255, 165, 0},  {62, 172, 4},   {0, 255, 255}};
// Red, green, blue and alpha on a 0 to 255 scale. The plain brown colours label text as well as
// button frames, so a change here shows in both.
constexpr float kBrown[4] = {66, 44, 43, 255};
constexpr float kBrownPressed[4] = {143, 95, 93, 255};
constexpr float kWhite[4] = {255, 255, 255, 255};

// Null while there is no network client or while the client holds no session, so callers test the
// result before using it.
_QNMyPlayer* LocalPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

// A key without a text comes back as itself, so it shows up on screen instead of an empty string.
// The key must not be null, because a std::string is built from it.
std::string Text(const char* key)
{
    const char* text = LookupText(key);
    return text != nullptr ? text : key;
}

// When the checked fill yields nothing, the unfilled format is returned, so the player still reads
// the sentence, though without the name. Callers turn a missing name into an empty string first.
std::string Fill(const char* key, const char* value)
{
    const std::string format = Text(key);
    std::optional<std::string> filled = _QNCheckedFormat::Fill(format.c_str(), {value});
    return filled ? *filled : format;
}

// Sends a packet whose whole body is one integer, which is what the profile and black list
// requests need. The client is tested before the packet is allocated, so nothing is left over when
// there is no connection object.
void SendInt(int32_t type, int32_t value)
{
    if (g_QNNetworkClient == nullptr)
        return;
    auto* packet = new _QNNetworkPacket(16);
    packet->WriteInt(value);
    g_QNNetworkClient->Send(type, packet);
}

// Measures the text against a width of 9999, in effect without a limit, and takes over the
// measured size. The caller can therefore read GetHeight() straight away to place the next part
// below.
_QNGUITextBox* Label(const char* key, float y)
{
    auto* label = new _QNGUITextBox();
    label->SetFont("2", TabletOrPhone(18, 16));
    label->SetColor(kBrown[0], kBrown[1], kBrown[2], kBrown[3]);
    label->SetText(Text(key).c_str());
    const auto size = label->FitToWidth(9999.0f);
    label->SetSize(size.first, size.second);
    label->SetPosition(5.0f, y);
    return label;
}

// The button is fitted to its caption here, so its width and height are ready for the layout.
// Position and callback are left to the caller.
_QNBlueButton* Button(const std::string& caption)
{
    auto* button = new _QNBlueButton();
    button->SetTextAndFit(caption.c_str());
    button->SetFrameColors(kBrown, kBrownPressed);
    button->SetCaptionColors(kWhite, kWhite);
    button->ApplyState();
    button->_enabled = true;
    button->_touchable = true;
    return button;
}

// Room 2, for example, looks up the key "Channel_2".
std::string RoomName(int room)
{
    return Text(("Channel_" + std::to_string(room)).c_str());
}

// Lays the parts of a popover content out one below another, centred, and sizes the content.
void FinishContent(_QNGUIComponent* content)
{
    // No part is moved here: the callers have already set every position. The loop finds the
    // farthest right and bottom edges and adds 5 to each, so a part at x 5 with width 100 asks for
    // a content width of 110.
    float width = 0.0f;
    float bottom = 0.0f;
    for (int i = 0; i < content->GetSubviewCount(); ++i) {
        const _QNGUIComponent* part = content->GetSubview(i);
        width = std::max(width, part->GetMarginX() + part->GetWidth());
        bottom = std::max(bottom, part->GetMarginY() + part->GetHeight());
    }
    content->SetSize(width + 5.0f, bottom + 5.0f);
}

// Changes the x position and keeps y. In a width of 220 a part 100 wide lands at x 60; a part
// wider than the content stays at 0 instead of sliding off to the left.
void Centre(_QNGUIComponent* part, float width)
{
    part->SetPosition(std::max(0.0f, (width - part->GetWidth()) / 2.0f), part->GetMarginY());
}

// Common placement of the settings and the smile popover, which differ in anchor and kind. The
// caller can still add to the description, as ToggleSmilePanel does with its closed callback.
_QNPopoverDescription CloudAt(_QNGUIComponent* anchor, int kind)
{
    _QNPopoverDescription description;
    description.kind = kind;
    description.bubbleKind = _QNCloud::kGrit;
    description.anchor = anchor;
    description.placement = _QNPopoverDescription::kPreferAbove | _QNPopoverDescription::kPreferLeft;
    description.offsets[1] = -10.0f;
    return description;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings popover

bool _QNChat::OnSettingsTapped(_QNGUIComponent*)
{
    GameServices().PlaySound("button_sound");
    DropFocus();
    ShowSettings();
    return true;
}

// Builds the content anew on each call, with y as a cursor that moves down past each part. The
// room choice appears when the global chat is shown, the notification box when the channel is a
// conversation with a known friend; colours, black list and cleaning are there in either case.
void _QNChat::ShowSettings()
{
    if (g_QNGUIManager == nullptr)
        return;
    auto* content = new _QNGUIComponent();
    // ShowRoomChoice searches the open popover for this tag to find the content again and refill
    // it.
    content->_tag = kSettingsTag;
    content->_enabled = true;
    float y = 5.0f;
    const bool room = g_QNCommunicationManager != nullptr && _currentChannel != nullptr &&
                      _currentChannel == g_QNCommunicationManager->GetGlobalChat();
    // Width of the colour grid: 10 plus five steps of 42, which makes 220. The notification label
    // below is wrapped to a share of it.
    const float rowsWidth = 10.0f + (32.0f + 10.0f) * 5.0f;
    std::vector<_QNGUIComponent*> centred;
    if (room) {
        _QNGUITextBox* label = Label("Channel:", y);
        content->AddSubview(label);
        y += label->GetHeight() + 5.0f;
        // Without a configuration room 1 is named, the same fallback that ShowRoomChoice uses to
        // mark the current room.
        _QNBlueButton* choice = Button(RoomName(g_QNConfig != nullptr ? g_QNConfig->_publicChatChannel : 1));
        choice->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnRoomButtonTapped));
        choice->SetPosition(0.0f, y);
        content->AddSubview(choice);
        centred.push_back(choice);
        y += choice->GetHeight() + 10.0f;
    }
    _QNGUITextBox* colours = Label("MessageColor:", y);
    content->AddSubview(colours);
    y += colours->GetHeight() + 5.0f;
    // Ten colours in two rows of five, 42 units from one to the next. Number 7 falls in column 2
    // of the second row: x is 10 + 84 = 94 and top is y + 42.
    for (int number = 0; number < 10; ++number) {
        const float x = 10.0f + (32.0f + 10.0f) * float(number % 5);
        const float top = y + float(number / 5) * (32.0f + 10.0f);
        // The half-transparent black disc is 34 wide and starts 1 unit up and left of the 32 wide
        // button, which leaves a dark rim of 1 unit around the colour.
        auto* disc = new _QNGUIImage();
        disc->SetImage("round_white.png");
        disc->SetSize(34.0f, 34.0f);
        disc->SetColor(0, 0, 0, 127);
        disc->SetPosition(x - 1.0f, top - 1.0f);
        content->AddSubview(disc);
        auto* button = new _QNGUIButton();
        // OnColorTapped reads the palette number back from the tag, so the tags must stay in step
        // with the rows of kColors.
        button->_tag = number;
        button->_enabled = true;
        button->_touchable = true;
        button->SetSize(32.0f, 32.0f);
        _QNButtonStateDescription look;
        look.SetName("round_white.png", 0);
        look.SetColor(0, float(kColors[number][0]), float(kColors[number][1]), float(kColors[number][2]), 255);
        // State 1 uses the same colour at half strength: orange 255, 165, 0 becomes 127.5, 82.5,
        // 0.
        look.SetColor(1, float(kColors[number][0]) / 2.0f, float(kColors[number][1]) / 2.0f, float(kColors[number][2]) / 2.0f, 255);
        button->AddImageState(look);
        button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnColorTapped));
        button->SetPosition(x, top);
        content->AddSubview(button);
    }
    // Two rows of 32 and the gap of 10 between them, 74 in all, bring the cursor to the lower edge
    // of the grid.
    y += 2.0f * 32.0f + 10.0f;
    const _QNMyPlayer* me = LocalPlayer();
    const _QNOnlinePlayer* mate = nullptr;
    // The friend is looked up by channel id. If none is found, mate stays null and the
    // notification box is left out.
    if (_currentChannel != nullptr && _currentChannel->GetKind() == _QNCommunicationChannel::kConversation && me != nullptr)
        mate = me->FindFriendByChannel(int(_currentChannel->GetId()));
    if (mate != nullptr) {
        y += 15.0f;
        auto* label = new _QNGUITextBox();
        label->SetFont("1", 16);
        label->SetColor(kBrown[0], kBrown[1], kBrown[2], kBrown[3]);
        label->SetMultiline(true);
        label->SetLineBreakMode(kLineBreakWord);
        label->SetText(Fill("GetFriendNotifications", mate->GetName() != nullptr ? mate->GetName() : "").c_str());
        // The text wraps at 176, which is 0.8 of 220, so that a long friend's name does not make
        // the popover much wider than the colour grid.
        const auto size = label->FitToWidth(0.8f * rowsWidth);
        label->SetSize(size.first, size.second);
        auto* box = new _QNCheckBox();
        box->SetLabel(label, false);
        box->FitToLabel();
        // The stored state is set before the callback is attached. In the other order, setting it
        // could call OnNotificationsChanged and send a packet for a change the player never made.
        box->SetChecked(mate->HasFlag(_QNOnlinePlayer::kFlagNotifications));
        box->SetCallbacks(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnNotificationsChanged), nullptr);
        box->SetPosition(5.0f, y);
        content->AddSubview(box);
        y += box->GetHeight();
    }
    y += 15.0f;
    _QNBlueButton* blackList = Button(Text("BlackList"));
    blackList->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnBlackListTapped));
    blackList->SetPosition(0.0f, y);
    content->AddSubview(blackList);
    centred.push_back(blackList);
    y += blackList->GetHeight() + 8.0f;
    _QNBlueButton* clean = Button(Text("CleanChat"));
    clean->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnCleanTapped));
    clean->SetPosition(0.0f, y);
    content->AddSubview(clean);
    centred.push_back(clean);
    FinishContent(content);
    // Centring has to wait for FinishContent, because the final width is known once all parts have
    // been added.
    for (_QNGUIComponent* part : centred)
        Centre(part, content->GetWidth());
    _QNPopoverDescription description = CloudAt(_settingsButton, _QNPopoverDescription::kCloud);
    g_QNGUIManager->ShowPopover(content, description);
}

bool _QNChat::OnColorTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr)
        ChooseColor(sender->_tag);
    return true;
}

// The choice goes out as a line of chat: number 3 sends ".chatcolor 3", the one-digit form that
// MatchColourCommand accepts. The number must therefore be a single digit, which the grid's tags 0
// to 9 are. The popover closes even when there is no channel to send to.
void _QNChat::ChooseColor(int number)
{
    if (_currentChannel != nullptr)
        _currentChannel->SendText((".chatcolor " + std::to_string(number)).c_str());
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HidePopover();
}

// The argument is the check box itself. The cast is unchecked, so this handler may be attached to
// nothing but a _QNCheckBox.
void _QNChat::OnNotificationsChanged(void* argument)
{
    const auto* box = static_cast<const _QNCheckBox*>(argument);
    if (box != nullptr)
        SetFriendNotifications(box->IsChecked());
}

// Does nothing unless the current channel belongs to a friend. The flag on the friend object is
// changed first and stays changed even when there is no client to tell, so ShowSettings shows the
// new state when it next opens.
void _QNChat::SetFriendNotifications(bool on)
{
    const _QNMyPlayer* me = LocalPlayer();
    if (_currentChannel == nullptr || me == nullptr)
        return;
    _QNOnlinePlayer* mate = me->FindFriendByChannel(int(_currentChannel->GetId()));
    if (mate == nullptr)
        return;
    mate->SetFlag(_QNOnlinePlayer::kFlagNotifications, on);
    if (g_QNNetworkClient == nullptr)
        return;
    // The body is the channel id, not the friend's player id, followed by the new state. The order
    // of the two writes is part of the message format.
    auto* packet = new _QNNetworkPacket(16);
    packet->WriteInt(int32_t(_currentChannel->GetId()));
    packet->WriteBool(on);
    g_QNNetworkClient->Send(kPacketNotifications, packet);
}

bool _QNChat::OnBlackListTapped(_QNGUIComponent*)
{
    if (g_QNGUIManager != nullptr) {
        g_QNGUIManager->HidePopover();
        g_QNGUIManager->OpenWindow(kWindowBlackList, nullptr);
    }
    return true;
}

bool _QNChat::OnCleanTapped(_QNGUIComponent*)
{
    CleanChat();
    return true;
}

// Closes the popover even when there is no channel to clean. The units are marked as removed, not
// dropped from the channel here, and the message table is refreshed last so that it works from the
// new marks.
void _QNChat::CleanChat()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HidePopover();
    if (_currentChannel == nullptr)
        return;
    _currentChannel->MarkAllRemoved();
    // The messages are saved here for a conversation; for other kinds of channel the marks are set
    // in memory without a save.
    if (_currentChannel->GetKind() == _QNCommunicationChannel::kConversation && g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SaveMessages();
    RefreshMessages(false);
}

// ---------------------------------------------------------------------------------------------
// Room choice

bool _QNChat::OnRoomButtonTapped(_QNGUIComponent*)
{
    ShowRoomChoice();
    return true;
}

// Turns the open settings popover into the room choice by emptying its content and filling it with
// a title and three buttons. It opens no popover of its own, so without one, or with one already
// closing, it does nothing.
void _QNChat::ShowRoomChoice()
{
    _QNPopover* popover = g_QNGUIManager != nullptr ? g_QNGUIManager->GetPopover() : nullptr;
    if (popover == nullptr || popover->IsClosing())
        return;
    GameServices().PlaySound("button_sound");
    // The settings content, inside the popover's bubble.
    _QNGUIComponent* content = nullptr;
    // Searches from the popover downwards, each round stepping into the first child, until the tag
    // is found or a part has no children. A hit on the searched part itself is passed over, since
    // the content must lie below it.
    for (_QNGUIComponent* part = popover; part != nullptr && content == nullptr;) {
        _QNGUIComponent* found = part->FindSubviewByTag(kSettingsTag);
        if (found != nullptr && found != part)
            content = found;
        part = part->GetSubviewCount() > 0 ? part->GetSubview(0) : nullptr;
    }
    if (content == nullptr)
        return;
    // Remembered before the settings parts go, because FinishContent sets the width from the new
    // parts alone.
    const float width = content->GetWidth();
    content->RemoveAllSubviews(true);
    auto* title = new _QNGUITextBox();
    title->SetFont("2", TabletOrPhone(18, 16));
    title->SetColor(kBrown[0], kBrown[1], kBrown[2], kBrown[3]);
    title->SetText(Text("ChooseChannel").c_str());
    const auto size = title->FitToWidth(9999.0f);
    title->SetSize(size.first, size.second);
    title->SetPosition(0.0f, 5.0f);
    content->AddSubview(title);
    float y = 5.0f + size.second + 5.0f;
    const int current = g_QNConfig != nullptr ? g_QNConfig->_publicChatChannel : 1;
    for (int room = 1; room <= 3; ++room) {
        _QNBlueButton* button = Button(RoomName(room));
        // The room number travels in the tag to OnRoomTapped, which hands it to ChooseRoom.
        button->_tag = room;
        button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnRoomTapped));
        button->SetPosition(0.0f, y);
        // The room in use cannot be tapped; ChooseRoom turns down the same number as well.
        button->SetEnabled(room != current);
        // Disabled, the room still reads: a lighter shade than the engine's half grey.
        if (room == current)
            button->SetColor(200, 200, 200, 255);
        content->AddSubview(button);
        y += button->GetHeight() + 5.0f;
    }
    FinishContent(content);
    // Keeps the content at least as wide as the settings were: if they took 230 and the rooms need
    // 140, it stays 230 wide. The centring below uses this final width.
    content->SetSize(std::max(width, content->GetWidth()), content->GetHeight());
    for (int i = 0; i < content->GetSubviewCount(); ++i)
        Centre(content->GetSubview(i), content->GetWidth());
}

bool _QNChat::OnRoomTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr)
        ChooseRoom(sender->_tag);
    return true;
}

// Accepts rooms 1 to 3 other than the current one; any other number leaves configuration and chat
// untouched. The new room is stored before the tabs and the view are rebuilt, so whatever they
// read from the configuration is already up to date.
void _QNChat::ChooseRoom(int room)
{
    if (room < 1 || room > 3 || g_QNConfig == nullptr || room == g_QNConfig->_publicChatChannel)
        return;
    g_QNConfig->_publicChatChannel = room;
    g_QNConfig->Save();
    GameServices().PlaySound("button_sound");
    _QNCommunicationChannel* chat = g_QNCommunicationManager != nullptr ? g_QNCommunicationManager->GetGlobalChat() : nullptr;
    // One channel object serves as the global chat whichever room is chosen. Its joined mark,
    // participants and lines belong to the old room and are cleared, so that they do not mix with
    // those of the new one.
    if (chat != nullptr) {
        chat->SetJoined(0);
        chat->ClearParticipants();
        chat->ClearUnits();
    }
    BuildTabs();
    UpdateTabs();
    ShowCurrentMode();
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HidePopover();
}

// ---------------------------------------------------------------------------------------------
// Players of the rows

bool _QNChat::OnPlayerTouched(_QNGUIComponent* sender)
{
    // The sender's id is noted when the finger goes down. The tap and the hold handlers both work
    // from this field, and 0 means that no player is meant.
    if (sender != nullptr)
        _touchedPlayer = sender->_tag;
    return true;
}

bool _QNChat::OnPlayerTapped(_QNGUIComponent* sender)
{
    TapPlayer(sender);
    return true;
}

bool _QNChat::OnPlayerHeld(_QNGUIComponent*)
{
    HoldPlayer();
    return true;
}

// The player's own row or a friend's asks for the profile at once; anybody else gets a menu. After
// a hold, HoldPlayer has set _touchedPlayer to 0, so lifting the finger does not open a menu on
// top of it.
void _QNChat::TapPlayer(_QNGUIComponent* anchor)
{
    if (_touchedPlayer == 0)
        return;
    GameServices().PlaySound("button_sound");
    const _QNMyPlayer* me = LocalPlayer();
    if (me != nullptr && (_touchedPlayer == int32_t(me->GetId()) || me->IsFriend(_touchedPlayer))) {
        SendInt(kPacketProfile, _touchedPlayer);
        return;
    }
    // The menu stays open after the touch, and a new touch may overwrite _touchedPlayer. The
    // menu's handlers therefore read this copy.
    _menuPlayer = _touchedPlayer;
    auto* menu = new _QNPopupMenu();
    menu->_tag = _touchedPlayer;
    menu->AddItem(Text("Profile").c_str(), new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnMenuProfile));
    menu->AddItem(Text("AddFriend").c_str(), new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnMenuFriend));
    menu->AddItem(Text("AddToBlackList").c_str(), new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnMenuBlackList));
    menu->ShowAt(anchor != nullptr ? anchor : this, _QNPopoverDescription::kPreferAbove | _QNPopoverDescription::kPreferLeft,
                 0.0f, 0.0f, 0.0f, 0.0f);
}

void _QNChat::OnMenuProfile(void*)
{
    SendInt(kPacketProfile, _menuPlayer);
}

// Same packet type and layout as in AcceptInvitation: a flag, then the player id. The flag is
// false here, for a player picked from the menu, and true when an invitation is accepted.
void _QNChat::OnMenuFriend(void*)
{
    if (g_QNNetworkClient == nullptr)
        return;
    auto* packet = new _QNNetworkPacket(16);
    packet->WriteBool(false);
    packet->WriteInt(_menuPlayer);
    g_QNNetworkClient->Send(kPacketFriendship, packet);
}

void _QNChat::OnMenuBlackList(void*)
{
    AskBlackList(_menuPlayer);
}

// Asks for confirmation and sends nothing itself; OnBlackListAnswer does that. The player is
// looked up among the participants of the global chat, whatever channel is shown, and nothing is
// asked if he is not there or is already on the list.
void _QNChat::AskBlackList(int32_t playerId)
{
    _QNCommunicationChannel* chat = g_QNCommunicationManager != nullptr ? g_QNCommunicationManager->GetGlobalChat() : nullptr;
    const _QNOnlinePlayer* player = chat != nullptr ? chat->FindParticipant(playerId) : nullptr;
    const _QNMyPlayer* me = LocalPlayer();
    if (player == nullptr || g_QNGUIManager == nullptr || (me != nullptr && me->IsInBlackList(playerId)))
        return;
    GameServices().PlaySound("request");
    // The answer handler is given just the pressed button, so the player in question has to be
    // kept in this field until then.
    _menuPlayer = playerId;
    const std::string text = Fill("CommitBlackList", player->GetName() != nullptr ? player->GetName() : "");
    g_QNGUIManager->ShowMessageAlert(Text("AlertConfirmation").c_str(), text.c_str(), Text("Cancel").c_str(),
                                     Text("Yes").c_str(), new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnBlackListAnswer), 0);
}

// The argument is the pressed button. Tag 1 sends the request; any other tag, or null, ends the
// matter without a packet.
void _QNChat::OnBlackListAnswer(void* button)
{
    if (button != nullptr && static_cast<_QNGUIComponent*>(button)->_tag == 1)
        SendInt(kPacketBlackList, _menuPlayer);
}

// Adds the held player's name to the text being written, followed by a space: "hi " and a player
// named Ann give "hi Ann ".
void _QNChat::HoldPlayer()
{
    if (_touchedPlayer == 0 || _currentChannel == nullptr)
        return;
    const int32_t id = _touchedPlayer;
    // Cleared before the look-up, so the tap that ends the hold finds 0 even when the player is no
    // longer a participant.
    _touchedPlayer = 0;
    const _QNOnlinePlayer* player = _currentChannel->FindParticipant(id);
    if (player == nullptr)
        return;
    std::string text = GetInputText() + (player->GetName() != nullptr ? player->GetName() : "") + " ";
    // The limit counts UTF-8 characters, not bytes, so the cut does not split a character. It
    // falls on the end of the text, which can shorten the added name.
    if (Utf8Length(text.c_str()) > kMaxInput) {
        const QNOwnedText cut = Utf8Substring(text.c_str(), 0, kMaxInput);
        text = cut ? cut.get() : "";
    }
    SetInputText(text.c_str());
    // The channel's pending text is kept equal to what the input box now shows.
    _currentChannel->SetPendingText(text.c_str());
    _inputBox->Focus();
}

// InvitationCell sets the tag to 0 for a card without a player, and such a card requests no
// profile.
bool _QNChat::OnCardTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr && sender->_tag != 0)
        SendInt(kPacketProfile, sender->_tag);
    return true;
}

bool _QNChat::OnAcceptTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr)
        AcceptInvitation(sender->_tag);
    return true;
}

// Works in the global mode alone. The cast gives null both for an id that is no longer in the
// channel and for a unit of another type, so a tap on an outdated card has no effect.
void _QNChat::AcceptInvitation(int64_t unitId)
{
    if (_mode != kModeGlobal || _currentChannel == nullptr)
        return;
    auto* invitation = dynamic_cast<_QNInvitationMessage*>(_currentChannel->FindUnit(unitId));
    if (invitation == nullptr)
        return;
    // The card is marked and the table refreshed before the client is tested, so it is hidden even
    // if nothing can be sent. The invitation is still read after the refresh, which means
    // RefreshMessages must not destroy units marked as removed.
    invitation->SetFlag(kUnitRemoved, true);
    RefreshMessages(false);
    const _QNOnlinePlayer* player = invitation->GetPlayer();
    if (g_QNNetworkClient == nullptr)
        return;
    auto* packet = new _QNNetworkPacket(16);
    packet->WriteBool(true);
    // An invitation without a player object sends its own unit id in place of the player id.
    packet->WriteInt(player != nullptr ? int32_t(player->GetId()) : int32_t(unitId));
    g_QNNetworkClient->Send(kPacketFriendship, packet);
}

// ---------------------------------------------------------------------------------------------
// Smile panel and the emote picker

bool _QNChat::OnSmileTapped(_QNGUIComponent*)
{
    ToggleSmilePanel();
    return true;
}

// Closes the panel if it is really on screen, otherwise opens it. The panel is created on first
// use and then used again, which is why OnSmileClosed detaches it before its popover is destroyed.
void _QNChat::ToggleSmilePanel()
{
    if (g_QNGUIManager == nullptr)
        return;
    _QNPopover* popover = g_QNGUIManager->GetPopover();
    // The flag alone does not prove that the panel is showing, so an open popover and a parent of
    // the panel are required too. If one is missing, the tap opens the panel.
    if (_smileSelected && popover != nullptr && _smilePanel != nullptr && _smilePanel->GetParent() != nullptr) {
        g_QNGUIManager->HidePopover();
        _smileSelected = false;
        return;
    }
    GameServices().PlaySound("button_sound");
    if (_smilePanel == nullptr) {
        _smilePanel = new _QNSmilePanel();
        _smilePanel->_tag = kSmilePanelTag;
        _smilePanel->SetEmojiCallback(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnEmojiPicked));
        _smilePanel->SetEmoteCallback(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnEmotePicked));
        _smilePanel->SetOwnerSlot(&_smilePanel);
    }
    // A smile popover still fading out would take the panel for its own second tap and delete it.
    if (popover != nullptr && popover->_tag == kSmilePanelTag)
        g_QNGUIManager->DestroyPopover();
    _QNPopoverDescription description = CloudAt(_smileButton, _QNPopoverDescription::kSmile);
    // This has to be in the description before ShowPopover is called: without it the panel would
    // stay inside the popover and be deleted with it.
    description.closed = new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnSmileClosed);
    // Set after the old popover is gone, because OnSmileClosed, which may run as part of that,
    // resets the flag.
    _smileSelected = true;
    g_QNGUIManager->ShowPopover(_smilePanel, description);
    _smilePanel->Refresh();
}

void _QNChat::OnSmileClosed(void*)
{
    // The panel is ours: it leaves the popover before the popover deletes its content.
    if (_smilePanel != nullptr)
        _smilePanel->RemoveFromParent();
    // With the flag cleared, the next tap on the smile button opens the panel instead of trying to
    // close it.
    _smileSelected = false;
}

void _QNChat::OnEmojiPicked(void* text)
{
    PickEmoji(static_cast<const char*>(text));
}

// Puts the emoji into the input box without sending it. A box that already holds kMaxInput
// characters takes no more, and a chat that is not shown ignores the pick.
void _QNChat::PickEmoji(const char* text)
{
    if (!_shown || text == nullptr)
        return;
    const char* typed = _inputBox->GetText();
    if (Utf8Length(typed != nullptr ? typed : "") >= kMaxInput)
        return;
    _inputBox->InsertText(text);
    // On a phone the input box is not given the focus, so picking emoji does not move the player
    // into typing.
    if (IsTablet())
        _inputBox->Focus();
    FitInputBar();
}

// The id itself is carried in the pointer's value. The pointer leads to no object and must not be
// dereferenced.
void _QNChat::OnEmotePicked(void* id)
{
    PickEmote(int32_t(reinterpret_cast<intptr_t>(id)));
}

// Unlike an emoji, an emote is sent at once as a line of its own: id 1234 goes out as "[$1234]".
// MatchEmoteMarkup wants exactly four digits and nothing is padded here, so ids have to lie
// between 1000 and 9999. The panel closes afterwards if it is open.
void _QNChat::PickEmote(int32_t id)
{
    if (_currentChannel != nullptr)
        _currentChannel->SendText(("[$" + std::to_string(id) + "]").c_str());
    if (_smileSelected)
        ToggleSmilePanel();
}

// The picked id is ignored: a pick in the preview acts like a tap on the exit button.
void _QNChat::OnEmotePreviewPicked(void*)
{
    OnExitTapped(nullptr);
}
