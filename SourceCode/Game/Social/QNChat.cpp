/*
 * Builds and runs the full-screen chat: a top bar of tabs over a content area that holds a message
 * table with an input bar, a list of conversations or an emote picker. SetMode and
 * OpenConversation choose the mode and the current channel, then ShowCurrentMode arranges the
 * views and RefreshMessages groups the channel's units by day for the table. The selected
 * conversation and the saved mode live in the communication manager. The channel pointer and the
 * grouped units are borrowed from there, so bus events have to refresh or drop them. BuildTree
 * runs first, since the other methods use its views without null checks.
 */
#include "QNChat.h"

#include "DeviceClass.h"
#include "QNBlackList.h"
#include "QNCallback.h"
#include "QNChatLookups.h"
#include "QNCommunicationChannel.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNEmoPreviews.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIEditBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIScroll.h"
#include "QNGUITable.h"
#include "QNGUITextBox.h"
#include "QNBadge.h"
#include "QNGameServices.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNMatch.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPopover.h"
#include "QNSmilePanel.h"
#include "QNTableCallback.h"
#include "QNText.h"
#include "QNTouchCallback.h"
#include "QNTopPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// UpdateTabs finds the parts of a tab by these tags: the shine and the caption from the tab, the
// icon, the text and the badge from the caption. MakeTab has to nest them the same way.
constexpr int kTabShine = 1;
constexpr int kTabCaption = 2;
constexpr int kTabIcon = 3;
constexpr int kTabText = 4;
constexpr int kTabBadge = 5;

using chat_lookups::LocalPlayer;
using chat_lookups::Text;

// The button comes back without a parent, a position or a callback; the caller sets these and adds
// it to a view.
_QNGUIButton* ImageButton(const char* image, float width, float height)
{
    auto* button = new _QNGUIButton();
    button->SetSize(width, height);
    button->SetTapThrottle(true);
    _QNButtonStateDescription look;
    look.SetName(image, 0);
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    button->AddImageState(look);
    button->_enabled = true;
    button->_touchable = true;
    return button;
}

// The emotes tab: the gallery, or an online match that is played here.
bool OffersEmotes()
{
    // The gallery is tested first because it needs no match.
    if (g_QNGUIManager != nullptr && g_QNGUIManager->_currentKind == kScreenGallery)
        return true;
    const _QNMatch* match = GetCurrentMatch();
    // The same match modes and view-only test as in FollowMatch, so a change here has to be made
    // there too.
    return match != nullptr && (match->_mode == 3 || match->_mode == 7) && !match->_viewOnly;
}

// Also false while there is no local player, which leaves the personal tab out.
bool HasFriend()
{
    const _QNMyPlayer* player = LocalPlayer();
    return player != nullptr && !player->GetFriends().empty();
}

}  // namespace

bool _QNChat::IsTablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}

_QNChatPanel* _QNChat::Make()
{
    return new _QNChat();
}

// Touches the communication manager only, so it works before a chat panel exists: Open later takes
// its mode from there. If the opponent is not a friend of the player, the emotes mode is still set
// and the selected conversation stays as it was.
void _QNChat::FollowMatch(const _QNMatch& match)
{
    if ((match._mode != 3 && match._mode != 7) || match._viewOnly || g_QNCommunicationManager == nullptr)
        return;
    g_QNCommunicationManager->SetChatMode(kModeEmotes);
    const _QNMyPlayer* player = LocalPlayer();
    const _QNBasePlayer* opponent = match.PlayerOfSide(1);
    const _QNOnlinePlayer* mate = player != nullptr && opponent != nullptr ? player->FindFriend(int(opponent->GetId())) : nullptr;
    if (mate != nullptr)
        g_QNCommunicationManager->SelectConversation(mate->GetChatChannel());
}

void _QNChat::Register()
{
    _QNGUIManager::SetChatFactory(&_QNChat::Make);
    _QNBlackList::Register();
}

// The tree is built before subscribing because the event handlers and UpdateColorDot use its
// views. Tabs are not built here: Open makes them when it finds none.
_QNChat::_QNChat()
{
    BuildTree();
    if (g_QNEventBus != nullptr) {
        g_QNEventBus->Subscribe(kEventChatColourChanged, new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnColorChanged));
        g_QNEventBus->Subscribe(kEventFriendChanged, new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnFriendChanged));
        g_QNEventBus->Subscribe(kEventNewChannelUnits, new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnNewUnits));
        g_QNEventBus->Subscribe(kEventChatMessage, new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnNewUnits));
        g_QNEventBus->Subscribe(kEventBlackListChanged, new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnBlackListChanged));
        g_QNEventBus->Subscribe(kEventDisconnected, new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnDisconnected));
    }
    UpdateColorDot();
}

_QNChat::~_QNChat()
{
    // This list has to match the subscriptions in the constructor, since an event left out would
    // keep a callback to a destroyed chat.
    if (g_QNEventBus != nullptr)
        for (int event : {kEventChatColourChanged, kEventFriendChanged, kEventNewChannelUnits, kEventChatMessage,
                          kEventBlackListChanged, kEventDisconnected})
            g_QNEventBus->Unsubscribe(event, this);
    DeleteSmilePanel();
}

void _QNChat::DeleteSmilePanel()
{
    if (_smilePanel == nullptr)
        return;
    // Shown, it sits in the popover, whose close callback would reach back into this chat.
    if (_smilePanel->GetParent() != nullptr) {
        if (g_QNGUIManager != nullptr && g_QNGUIManager->GetPopover() != nullptr)
            g_QNGUIManager->GetPopover()->SetClosedCallback(nullptr);
        _smilePanel->RemoveFromParent();
    }
    delete _smilePanel;
    // The flag is cleared together with the pointer: OnKeyboard and SendInput call
    // ToggleSmilePanel while it is set, which would act on a panel that is gone.
    _smilePanel = nullptr;
    _smileSelected = false;
}

void _QNChat::BuildTree()
{
    const float width = ScreenWidth();
    const float height = ScreenHeight();
    const float topBarHeight = TabletOrPhone(76.0f, 39.0f);
    SetSize(width, height);
    _enabled = true;
    _touchable = true;

    _rootPanel = new _QNGUIComponent();
    _rootPanel->SetSize(width, height);
    _rootPanel->SetBackgroundColor(0, 0, 0, 166);
    _rootPanel->_enabled = true;
    _rootPanel->_touchable = true;
    _rootPanel->_swallowTouches = true;
    AddSubview(_rootPanel);

    _contentPanel = new _QNGUIComponent();
    _contentPanel->_enabled = true;
    _contentPanel->SetSize(width, height - TabletOrPhone(42.0f, 28.0f));
    _contentPanel->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, 0.0f);
    _rootPanel->AddSubview(_contentPanel);

    // The list of conversations, parked below the content panel.
    _conversationPanel = new _QNGUIComponent();
    _conversationPanel->_enabled = true;
    _conversationPanel->SetSize(width, _contentPanel->GetHeight());
    auto* substrate = new _QNGUIImage();
    substrate->SetImage("substrate_board.png");
    substrate->FillParent();
    _conversationPanel->AddSubview(substrate);
    _conversationTable = new _QNGUITable();
    _conversationTable->_enabled = true;
    _conversationTable->_touchable = true;
    // The top bar's curved lower edge hangs over the content panel; the first row starts below it.
    const float barOverhang = topBarHeight - (height - _contentPanel->GetHeight());
    // With the sizes above the overhang is 76 - 42 = 34 on a tablet and 39 - 28 = 11 on a phone.
    _conversationTable->SetLayout(kLayoutFill, 0.0f, barOverhang, 0.0f, 0.0f);
    _conversationTable->SetDataSource(new _QNDefaultTableCallback<_QNChat>(
        this, &_QNChat::ConversationSections, &_QNChat::ConversationHeaderHeight, &_QNChat::ConversationHeader,
        &_QNChat::ConversationRows, &_QNChat::ConversationRowHeight, &_QNChat::ConversationCell));
    _conversationTable->SetScrollbarInFront(false);
    _conversationPanel->AddSubview(_conversationTable);
    // The panel is as high as the content panel, so an offset of its own height puts it just below
    // the lower edge. ShowCurrentMode brings it to 0 and HideConversationPanel returns it to this
    // offset.
    _conversationPanel->SetPosition(0.0f, _conversationPanel->GetHeight());
    _conversationPanel->_visible = false;
    _contentPanel->AddSubview(_conversationPanel);

    // The input bar at the bottom of the content panel.
    _inputLimits[0] = _inputMetrics[1];
    const int fontSize = TabletOrPhone(26, 22);
    // The two limits are the lowest and highest input bar that FitInputBar allows. The upper one
    // adds two font sizes, 52 on a tablet and 44 on a phone; longer text scrolls inside the bar.
    _inputLimits[1] = _inputLimits[0] + 2.0f * float(fontSize);
    _inputBar = new _QNGUIComponent();
    _inputBar->_enabled = true;
    _inputBar->SetBackgroundColor(255, 255, 255, 255);
    _inputBar->SetSize(width, _inputLimits[0]);
    _inputBar->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, 0.0f);
    _contentPanel->AddSubview(_inputBar);

    _settingsButton = ImageButton("icon_chat_settings.png", 30.0f, 30.0f);
    _settingsButton->SetAlignment(kLayoutRight | kLayoutTop, 3.0f, 0.0f);
    _settingsButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnSettingsTapped));
    _inputBar->AddSubview(_settingsButton);
    _colorDot = new _QNGUIImage();
    _colorDot->SetImage("round_white.png");
    _colorDot->SetSize(8.0f, 8.0f);
    _colorDot->SetAlignment(kLayoutRight | kLayoutBottom, 0.0f, TabletOrPhone(0.0f, 1.0f));
    _settingsButton->AddSubview(_colorDot);

    // The resting place of the smile button, kept because OnKeyboard moves the button away and
    // LowerContent and ShowCurrentMode bring it back. The settings button takes up 3 + 30 = 33
    // from the right, so the smile button touches it on a phone and leaves a gap of 3 on a tablet.
    _smileHome[0] = TabletOrPhone(36.0f, 33.0f);
    _smileHome[1] = 0.0f;
    _smileButton = ImageButton("smile.png", 30.0f, 30.0f);
    _smileButton->SetAlignment(kLayoutRight | kLayoutTop, _smileHome[0], _smileHome[1]);
    _smileButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnSmileTapped));
    _inputBar->AddSubview(_smileButton);

    _inputScroll = new _QNGUIScroll();
    _inputScroll->_enabled = true;
    _inputScroll->_touchable = true;
    _inputScroll->SetHorizontalScroll(false);
    // The right inset keeps the text clear of both buttons: 36 + 30 + 5 = 71 on a tablet, 33 + 30
    // + 5 = 68 on a phone.
    _inputScroll->SetLayout(kLayoutFill, 0.0f, 0.0f, _smileHome[0] + 30.0f + 5.0f, 0.0f);
    _inputBar->AddSubview(_inputScroll);
    _inputBox = new _QNGUIEditBox();
    _inputBox->SetFont("1", fontSize);
    _inputBox->SetColor(0, 0, 0, 255);
    _inputBox->SetMultiline(true);
    _inputBox->SetLineBreakMode(kLineBreakWord);
    // Opaque grey: the translucent grey of old reads at under 2:1 on the white bar.
    _inputBox->SetPlaceholder(Text("ChatTextFieldPlaceholder").c_str(), 100, 100, 100, 255);
    // Its own grey, not the box's black.
    if (_inputBox->GetPlaceholder() != nullptr)
        _inputBox->GetPlaceholder()->SetInheritColor(false);
    _inputBox->SetMaxLength(kMaxInput);
    _inputBox->_enabled = true;
    _inputBox->_touchable = true;
    _inputBox->SetLayout(kLayoutFill, TabletOrPhone(10.0f, 5.0f), TabletOrPhone(2.0f, 4.0f), TabletOrPhone(10.0f, 5.0f), 0.0f);
    _inputBox->SetKeyboardCallback(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnKeyboard));
    _inputBox->SetChangeCallback(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnTextChanged));
    _inputScroll->AddSubview(_inputBox);

    _messageTable = new _QNGUITable();
    _messageTable->_enabled = true;
    _messageTable->_touchable = true;
    _messageTable->SetScrollbarStyle(1);
    _messageTable->SetDataSource(new _QNDefaultTableCallback<_QNChat>(
        this, &_QNChat::MessageSections, &_QNChat::MessageHeaderHeight, &_QNChat::MessageHeader,
        &_QNChat::MessageRows, &_QNChat::MessageRowHeight, &_QNChat::MessageCell));
    // Leaves room for an input bar of the lowest height; PlaceMessageTable works out the size and
    // position again once there are rows.
    _messageTable->SetSize(width - _inputMetrics[0], _contentPanel->GetHeight() - _inputLimits[0]);
    _messageTable->SetPosition(_tableOrigin[0], 0.0f);
    _messageTable->_visible = false;
    _contentPanel->AddSubview(_messageTable);
    // The table and the bar start hidden and are shown together by ShowCurrentMode, when there is
    // a channel to read and write.
    _inputBar->_visible = false;

    // The conversation header: the whole bar is the back button.
    _conversationHeader = new _QNGUIButton();
    _conversationHeader->_enabled = true;
    _conversationHeader->_touchable = true;
    _conversationHeader->SetBackgroundColor(66, 44, 43, 230);
    _conversationHeader->SetSize(width, TabletOrPhone(60.0f, 40.0f));
    _conversationHeader->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnBackTapped));
    auto* arrow = new _QNGUIImage();
    arrow->SetImage("arrow_icon.png");
    arrow->SetSize(TabletOrPhone(54.0f * 0.75f, 27.0f), TabletOrPhone(20.0f * 0.75f, 10.0f));
    arrow->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, TabletOrPhone(6.0f, 4.0f));
    _conversationHeader->AddSubview(arrow);
    _headerName = new _QNGUITextBox();
    _headerName->SetFont("2", TabletOrPhone(19, 16));
    _headerName->SetOutline(true);
    _headerName->SetHorizontalAlignment(1);
    _headerName->SetVerticalAlignment(1);
    _headerName->SetSize(width, TabletOrPhone(30.0f, 22.0f));
    _headerName->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, TabletOrPhone(4.0f, 2.0f));
    _conversationHeader->AddSubview(_headerName);
    // Parked just above the content panel; ShowConversationHeader moves it to 0.
    _conversationHeader->SetPosition(0.0f, -_conversationHeader->GetHeight());
    _conversationHeader->_visible = false;
    _contentPanel->AddSubview(_conversationHeader);

    _topBar = new _QNGUIImage();
    static_cast<_QNGUIImage*>(_topBar)->SetImage(TopPanelPicture());
    _topBar->_enabled = true;
    _topBar->SetSize(width, topBarHeight);
    // The bar waits above the screen edge until Open slides it down. Close and OnClosed use the
    // same offset.
    _topBar->SetPosition(0.0f, -_topBar->GetHeight());
    _rootPanel->AddSubview(_topBar);
    _exitButton = ImageButton("exit_button.png", TabletOrPhone(64.0f, 32.0f), TabletOrPhone(64.0f, 32.0f));
    _exitButton->SetAlignment(kLayoutRight | kLayoutTop, TabletOrPhone(30.0f, 20.0f), 0.0f);
    _exitButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnExitTapped));
    _topBar->AddSubview(_exitButton);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void _QNChat::Open(_QNIntent* intent)
{
    // The opening steps are skipped for a visible panel, but the intent below is followed either
    // way, so a request for a friend's chat also works while the chat is open.
    if (!_visible) {
        _visible = true;
        _rootPanel->FadeIn(nullptr, true, kFadeSeconds);
        if (_topBar->GetMarginX() != 0.0f || _topBar->GetMarginY() != 0.0f)
            _topBar->MoveTo(nullptr, 0.0f, 0.0f, kFadeSeconds);
        // Set before SetMode runs: ShowCurrentMode slides its views when this is set and puts them
        // in place at once when it is not.
        _shown = true;
        _QNMyPlayer* player = LocalPlayer();
        // An empty item list causes a request at each opening until the player has at least one
        // item.
        if (player != nullptr && player->GetItems().empty() && g_QNNetworkClient != nullptr)
            g_QNNetworkClient->Send(kPacketOwnedEmotes, new _QNNetworkPacket(16));
        // Tabs are missing at the first opening and after OnDisconnected. They have to exist
        // before SetMode, whose UpdateTabs returns at once when there are none.
        if (_tabs.empty())
            BuildTabs();
        // Taking the mode from the manager restores the last tab tapped or the emotes mode that
        // FollowMatch stored.
        SetMode(g_QNCommunicationManager != nullptr ? g_QNCommunicationManager->GetChatMode() : kModeGlobal);
    }
    if (intent != nullptr && (intent->GetCode() & kIntentFriendChat) != 0) {
        const _QNMyPlayer* player = LocalPlayer();
        const _QNOnlinePlayer* mate = player != nullptr ? player->FindFriend(int(intent->_words[0])) : nullptr;
        if (mate != nullptr) {
            // The mode has to be personal before the conversation opens, because OpenConversation
            // leaves the mode alone and ShowCurrentMode picks the views by it. An id that belongs
            // to no friend leaves the panel as it is.
            SetMode(kModePersonal);
            OpenConversation(mate->GetChatChannel());
        }
    }
}

void _QNChat::Close()
{
    // The panel stays visible while it fades; OnClosed hides it when the fade ends.
    _rootPanel->FadeOut(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnClosed), false, kFadeSeconds);
    if (_topBar->GetMarginY() != -_topBar->GetHeight())
        _topBar->MoveTo(nullptr, 0.0f, -_topBar->GetHeight(), kFadeSeconds);
    DropFocus();
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HidePopover();
    // Cleared at once, ahead of _visible, so that view changes made during the fade are placed
    // directly and RefreshMessages does nothing unless forced.
    _shown = false;
}

void _QNChat::OnClosed(void*)
{
    // Undoes what the fade changed, for the next opening. The bar's own move runs for the same
    // time as the fade and may not have quite ended, so it is stopped and the bar is put at its
    // final offset.
    _rootPanel->SetAlpha(255.0f);
    _topBar->StopAllAnimations();
    _topBar->SetPosition(0.0f, -_topBar->GetHeight());
    _visible = false;
}

bool _QNChat::OnExitTapped(_QNGUIComponent*)
{
    GameServices().PlaySound("button_sound");
    // A chat that the GUI manager holds is closed through the manager; one that it does not hold
    // closes itself.
    if (g_QNGUIManager != nullptr && g_QNGUIManager->GetChat() == this)
        g_QNGUIManager->HideChat();
    else
        Close();
    return true;
}

bool _QNChat::OnKeyPress(int keyCode)
{
    switch (keyCode) {
    case kKeyClose:
        return OnExitTapped(nullptr);
    case kKeyKeyboardHidden:
        // Only a keyboard that covered the panel takes the popover with it when it goes: the
        // desktop's undocked one also reports going after a tap that opened a popover.
        if (_keyboardUp)
            LowerContent();
        else
            DropFocus();
        return true;
    case kKeyReturn:
        // The first Return only puts the cursor in the box and the next one sends. A normal send
        // drops the focus, so the following Return starts the cycle again.
        if (!_inputBox->IsFocused()) {
            _inputBox->Focus();
            return true;
        }
        SendInput();
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Tabs and modes

_QNGUIButton* _QNChat::MakeTab(int32_t mode)
{
    auto* tab = new _QNGUIButton();
    // The tag carries the mode: OnTabTapped passes it to SelectTab, and UpdateTabs compares it
    // with _mode to find the active tab.
    tab->_tag = mode;
    tab->_enabled = true;
    tab->_touchable = true;
    tab->SetSize(TabletOrPhone(220.0f, 110.0f), TabletOrPhone(37.0f, 24.0f));
    tab->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnTabTapped));
    auto* shine = new _QNGUIImage();
    shine->_tag = kTabShine;
    shine->SetImage("lobby_top_pannel_active_shine.png");
    shine->SetSize(TabletOrPhone(209.0f, 108.0f), TabletOrPhone(37.0f, 24.0f));
    shine->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    tab->AddSubview(shine);
    auto* mark = new _QNGUIImage();
    mark->SetImage("icon_lobby_top_pannel_active.png");
    mark->SizeToImage();
    mark->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, -TabletOrPhone(26.0f, 19.0f));
    shine->AddSubview(mark);
    // The icon, the text and later the badge share this parent, so that UpdateTabs can centre and
    // scale them as one. Their sizes and positions are not set here.
    auto* caption = new _QNGUIComponent();
    caption->_tag = kTabCaption;
    tab->AddSubview(caption);
    auto* icon = new _QNGUIImage();
    icon->_tag = kTabIcon;
    caption->AddSubview(icon);
    auto* text = new _QNGUITextBox();
    text->_tag = kTabText;
    text->SetFont("2", TabletOrPhone(23, 15));
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetVerticalAlignment(1);
    std::string title;
    if (mode == kModeGlobal) {
        const int room = g_QNConfig != nullptr ? g_QNConfig->_publicChatChannel : 1;
        // The room number is part of the text key, so room 3 looks up "Channel_3"; without a
        // config it is room 1.
        title = Text(("Channel_" + std::to_string(room)).c_str());
    } else {
        title = Text(mode == kModePersonal ? "GameChat" : "Emotes");
    }
    text->SetText(title.c_str());
    caption->AddSubview(text);
    return tab;
}

// Deletes the old tab buttons and makes new ones, between one and three. The new ones have no
// position and no icon picture until UpdateTabs runs, so a caller has to follow with UpdateTabs or
// SetMode.
void _QNChat::BuildTabs()
{
    for (_QNGUIButton* tab : _tabs) {
        tab->RemoveFromParent();
        delete tab;
    }
    _tabs.clear();
    _tabs.push_back(MakeTab(kModeGlobal));
    if (HasFriend())
        _tabs.push_back(MakeTab(kModePersonal));
    if (OffersEmotes())
        _tabs.push_back(MakeTab(kModeEmotes));
    for (_QNGUIButton* tab : _tabs)
        _topBar->AddSubview(tab);
}

void _QNChat::UpdateTabs()
{
    const float width = GetWidth();
    const int n = int(_tabs.size());
    if (n == 0)
        return;
    // The tabs share the middle 80% of the width, each centred in an equal part. With a width of
    // 1000 and two tabs 220 wide, a part is 400 and the offset in it 90, so the tabs start at 190
    // and 590. The cast to int keeps that offset whole.
    const float each = 0.8f * width / float(n);
    for (int i = 0; i < n; ++i) {
        _QNGUIButton* tab = _tabs[size_t(i)];
        const bool active = tab->_tag == _mode;
        tab->SetPosition(0.1f * width + float(i) * each + float(int((each - tab->GetWidth()) / 2.0f)), 0.0f);
        _QNGUIComponent* shine = tab->FindSubviewByTag(kTabShine);
        if (shine != nullptr)
            shine->_visible = active;
        _QNGUIComponent* caption = tab->FindSubviewByTag(kTabCaption);
        if (caption == nullptr)
            continue;
        auto* icon = static_cast<_QNGUIImage*>(caption->FindSubviewByTag(kTabIcon));
        auto* text = static_cast<_QNGUITextBox*>(caption->FindSubviewByTag(kTabText));
        const char* names[3][2] = {{"icon_global_chat_inactive.png", "icon_global_chat.png"},
                                   {"icon_game_chat_inactive.png", "icon_game_chat.png"},
                                   {"icon_emotes_chat_inactive.png", "icon_emotes_chat.png"}};
        // Picks the row of the table above, whose columns are inactive and active. A tag that is
        // neither global nor personal gets the emotes icons.
        const int row = tab->_tag == kModeGlobal ? 0 : (tab->_tag == kModePersonal ? 1 : 2);
        icon->SetImage(names[row][active ? 1 : 0]);
        icon->SizeToImage();
        if (active)
            text->SetColor(255, 255, 255, 230);
        else
            text->SetColor(210, 185, 167, 255);
        const float textWidth = text->FitToWidth(9999.0f).first;
        // The line is as high as the taller of the text and the icon, and the icon is centred in
        // it. A font size of 23 gives 27, so an icon 20 high sits at 3.5, while one 30 high raises
        // the line to 30 and sits at 0.
        const float textHeight = std::max(float(text->GetFontSize()) + 4.0f, icon->GetHeight());
        text->SetSize(textWidth, textHeight);
        icon->SetPosition(0.0f, (textHeight - icon->GetHeight()) / 2.0f);
        text->SetPosition(icon->GetWidth() + 3.0f, 0.0f);
        caption->SetSize(icon->GetWidth() + 3.0f + textWidth, textHeight);
        caption->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
        caption->SetScale(active ? 1.2f : 1.0f);
        // The badge counts unread units; the emotes tab has none.
        int count = 0;
        if (g_QNCommunicationManager != nullptr) {
            if (tab->_tag == kModeGlobal && g_QNCommunicationManager->GetGlobalChat() != nullptr)
                count = g_QNCommunicationManager->GetGlobalChat()->GetUnreadCount();
            else if (tab->_tag == kModePersonal)
                count = g_QNCommunicationManager->GetPersonalUnreadCount();
        }
        auto* badge = static_cast<_QNBadge*>(caption->FindSubviewByTag(kTabBadge));
        // The badge is created at the first unread unit, then kept and hidden while the count is
        // 0. It hangs outside the caption's width, so the caption does not shift when it appears.
        if (badge == nullptr && count != 0) {
            badge = new _QNBadge();
            badge->_tag = kTabBadge;
            if (IsTablet())
                badge->SetScale(0.7f);
            caption->AddSubview(badge);
        }
        if (badge != nullptr) {
            badge->SetCount(count);
            badge->SetPosition(caption->GetWidth() + 3.0f, (textHeight - badge->GetHeight()) / 2.0f);
            badge->_visible = count != 0;
        }
    }
}

bool _QNChat::OnTabTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr)
        SelectTab(sender->_tag);
    return true;
}

void _QNChat::SelectTab(int32_t mode)
{
    // A tap on the active tab changes nothing, so an open conversation stays open; the way back to
    // the list is the conversation header.
    if (mode == _mode)
        return;
    GameServices().PlaySound("tab_sound");
    DropFocus();
    // SetMode does not store the mode, so it is saved here for the next opening.
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SetChatMode(mode);
    SetMode(mode);
}

// Sets the mode and the channel that goes with it, then redraws. The channel is null for emotes,
// for the personal tab with no conversation selected, and without a manager.
void _QNChat::SetMode(int32_t mode)
{
    _mode = mode;
    _currentChannel = nullptr;
    if (g_QNCommunicationManager != nullptr) {
        if (mode == kModePersonal)
            _currentChannel = g_QNCommunicationManager->GetSelectedConversation();
        else if (mode == kModeGlobal)
            _currentChannel = g_QNCommunicationManager->GetGlobalChat();
    }
    // Units are marked read before UpdateTabs, so the badge no longer counts what is about to be
    // shown.
    if (_currentChannel != nullptr)
        _currentChannel->MarkAllRead();
    UpdateTabs();
    ShowCurrentMode();
}

// Expects the personal mode to be set already. If the manager has no selected conversation after
// the call, the channel stays null and ShowCurrentMode falls back to the list.
void _QNChat::OpenConversation(int32_t channelId)
{
    _currentChannel = nullptr;
    if (g_QNCommunicationManager != nullptr) {
        g_QNCommunicationManager->SelectConversation(channelId);
        _currentChannel = g_QNCommunicationManager->GetSelectedConversation();
    }
    UpdateTabs();
    ShowCurrentMode();
}

bool _QNChat::OnBackTapped(_QNGUIComponent*)
{
    GameServices().PlaySound("button_sound");
    DropFocus();
    // ShowCurrentMode chooses between the list and the messages by the manager's selection, not by
    // _currentChannel, so the selection has to be reset before it runs.
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SelectConversation(0);
    _currentChannel = nullptr;
    ShowCurrentMode();
    return true;
}

void _QNChat::ShowCurrentMode()
{
    // Everything that depends on the mode is hidden first and the branches below show only what
    // they need, so the result does not depend on which mode came before.
    _messageTable->_visible = false;
    _inputBar->_visible = false;
    if (_emotePicker != nullptr)
        _emotePicker->_visible = false;
    // A keyboard may have raised the content and moved the buttons. Animations are stopped before
    // each reset, as one still running would carry the view away from its resting place again.
    _contentPanel->StopAllAnimations();
    _contentPanel->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, 0.0f);
    _smileButton->StopAllAnimations();
    _smileButton->SetAlignment(kLayoutRight | kLayoutTop, _smileHome[0], _smileHome[1]);
    _settingsButton->StopAllAnimations();
    _settingsButton->_visible = true;
    _settingsButton->SetAlpha(255.0f);
    bool showHeader = false;
    // Without a manager the personal tab still shows the list, with no rows.
    const bool personalList = _mode == kModePersonal &&
                              (g_QNCommunicationManager == nullptr || g_QNCommunicationManager->GetSelectedConversation() == nullptr);
    if (personalList) {
        // Rebuilt from the manager at every show: a kept list could hold channels it has freed.
        _conversationList.clear();
        if (g_QNCommunicationManager != nullptr)
            _conversationList = g_QNCommunicationManager->GetChannelsOfKind(_QNCommunicationChannel::kConversation);
        // A stable sort leaves conversations that compare equal in the order the manager gave, so
        // their rows do not swap places between shows.
        std::stable_sort(_conversationList.begin(), _conversationList.end(), &_QNCommunicationChannel::IsNewerConversation);
        _conversationTable->ReloadData();
        _conversationPanel->_visible = true;
        _conversationPanel->StopAllAnimations();
        if (_shown)
            _conversationPanel->MoveTo(nullptr, 0.0f, 0.0f, kSlideSeconds);
        else
            _conversationPanel->SetPosition(0.0f, 0.0f);
    } else {
        if (_mode == kModeEmotes) {
            // The picker is created when the emotes are first shown and reused afterwards, but it
            // is opened with a new callback each time.
            if (_emotePicker == nullptr) {
                _emotePicker = new _QNEmoPreviews();
                _contentPanel->AddSubview(_emotePicker);
            }
            _emotePicker->_visible = true;
            _emotePicker->BringToFront();
            _emotePicker->Open(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnEmotePreviewPicked));
        } else if (_currentChannel != nullptr) {
            _messageTable->_visible = true;
            _inputBar->_visible = true;
            if (_mode == kModeGlobal) {
                // The join goes out whenever the global chat is shown, not just the first time.
                _currentChannel->SendJoin();
            } else {
                const _QNMyPlayer* player = LocalPlayer();
                const _QNOnlinePlayer* mate =
                    player != nullptr ? player->FindFriendByChannel(int(_currentChannel->GetId())) : nullptr;
                if (mate != nullptr) {
                    const auto colour = _QNOnlinePlayer::GetColorRGBA(mate->GetColor());
                    _headerName->SetColor(colour[0], colour[1], colour[2], colour[3]);
                    _headerName->SetText(mate->GetName());
                }
                showHeader = true;
            }
            DropFocus();
            // Each channel keeps its own unsent text, which OnTextChanged stores and this line
            // restores. It comes before the refresh because the text can change the height of the
            // bar, and the table is fitted to that height; scrolling comes last, when the rows are
            // in place.
            SetInputText(_currentChannel->GetPendingText());
            // Forced, because a friend change can lead here while the panel is closed.
            RefreshMessages(true);
            ScrollToBottom();
        }
        HideConversationPanel();
    }
    ShowConversationHeader(showHeader);
}

void _QNChat::HideConversationPanel()
{
    if (!_conversationPanel->_visible)
        return;
    const float bottom = _conversationPanel->GetHeight();
    _conversationPanel->StopAllAnimations();
    // When the panel is closed, or the list is already at its parking offset, there is nothing to
    // animate and the list is hidden at once.
    if (!_shown || _conversationPanel->GetMarginY() == bottom) {
        _conversationPanel->SetPosition(0.0f, bottom);
        _conversationPanel->_visible = false;
        return;
    }
    // The list stays visible while it slides out; OnConversationPanelHidden hides it at the end.
    _conversationPanel->MoveTo(new _QNDefaultCallback<_QNChat>(this, &_QNChat::OnConversationPanelHidden), 0.0f,
                               bottom, kSlideSeconds);
}

void _QNChat::OnConversationPanelHidden(void*)
{
    _conversationPanel->_visible = false;
}

void _QNChat::ShowConversationHeader(bool show)
{
    const float top = -_conversationHeader->GetHeight();
    _conversationHeader->StopAllAnimations();
    if (show) {
        _conversationHeader->_visible = true;
        _conversationHeader->BringToFront();
        if (_shown)
            _conversationHeader->MoveTo(nullptr, 0.0f, 0.0f, kSlideSeconds);
        else
            _conversationHeader->SetPosition(0.0f, 0.0f);
        return;
    }
    // Hiding takes effect at once, unlike showing, which slides while the chat is open.
    _conversationHeader->SetPosition(0.0f, top);
    _conversationHeader->_visible = false;
}

// ---------------------------------------------------------------------------------------------
// Messages

void _QNChat::RefreshMessages(bool force)
{
    // The force flag overrides only the test for a closed panel; without a channel nothing is
    // rebuilt.
    if ((!_shown && !force) || _currentChannel == nullptr)
        return;
    _dayGroups.clear();
    for (const auto& unit : _currentChannel->GetUnits()) {
        // Skipped units are passed over before the date is compared, so a day that has nothing
        // else gets no group and no header.
        if (unit->HasFlag(kUnitRemoved | kUnitBlackListed))
            continue;
        const QNOwnedText date = FormatLocalizedDate(unit->GetTime());
        const std::string text = date ? date.get() : "";
        // A unit is compared with the last group only, so grouping relies on the channel's units
        // being in time order: dates A, A, B give groups of two and one, while A, B, A would give
        // three. Units without a date text share the empty one.
        if (_dayGroups.empty() || _dayGroups.back().date != text)
            _dayGroups.push_back({text, {}});
        // The channel owns the units and the groups hold plain pointers, so the groups have to be
        // rebuilt or cleared when the channel drops units.
        _dayGroups.back().units.push_back(unit.get());
    }
    _messageTable->ReloadData();
    // Follows the reload because it reads the height of the new rows.
    PlaceMessageTable();
}

// Fits the table between the top of the content panel and the input bar. With a panel 400 high and
// a bar of 40, 360 is available: rows of 100 in total give a table 100 high at y 260, while rows
// of 500 give one 360 high at y 0 that scrolls.
void _QNChat::PlaceMessageTable()
{
    // Short of rows, the table is as high as its rows and sits on the input bar, never over it.
    const float available = std::max(0.0f, _contentPanel->GetHeight() - _tableOrigin[1]);
    const float before = _messageTable->GetHeight();
    _messageTable->SetSize(GetWidth() - _inputMetrics[0], available);
    const float rows = _messageTable->GetContentHeight();
    float y = 0.0f;
    if (rows < available) {
        y = available - rows;
        _messageTable->SetSize(GetWidth() - _inputMetrics[0], rows);
    }
    // The table lays out the rows in view when it reloads: a table that grew (from no rows at all,
    // say) shows the rows it now has room for only after another.
    if (_messageTable->GetHeight() != before)
        _messageTable->ReloadData();
    if (_messageTable->GetMarginY() != y)
        _messageTable->MoveTo(nullptr, _tableOrigin[0], y, 0.2f);
}

void _QNChat::ScrollToBottom()
{
    _messageTable->ScrollToBottom();
}

// ---------------------------------------------------------------------------------------------
// Keyboard and input

void _QNChat::DropFocus()
{
    if (_inputBox->IsFocused())
        _inputBox->Unfocus();
}

void _QNChat::SetInputText(const char* text)
{
    // A null draft counts as empty text. The bar is fitted here as well, so text set by code gets
    // the same height as typed text.
    _inputBox->SetText(text != nullptr ? text : "");
    FitInputBar();
}

// Returns a copy, so SendInput can still use the text after the box has been changed.
std::string _QNChat::GetInputText() const
{
    const char* text = _inputBox->GetText();
    return text != nullptr ? text : "";
}

void _QNChat::OnKeyboard(void*)
{
    // An undocked keyboard (the desktop's, height 0) covers nothing: the bar stays as it is.
    if (!_shown || GetKeyboardHeight() <= 0.0f)
        return;
    // Set only for a keyboard with a height; OnKeyPress reads it to decide whether the content has
    // to come down again.
    _keyboardUp = true;
    _contentPanel->StopAllAnimations();
    // The input bar is at the bottom of the content panel, so moving the panel up by the
    // keyboard's height leaves the bar right above the keyboard.
    _contentPanel->MoveTo(nullptr, 0.0f, -GetKeyboardHeight(), 0.3f);
    // The smile button takes over the place of the settings button, at a margin of 3, while that
    // one fades out.
    _smileButton->MoveTo(nullptr, 3.0f, _smileHome[1], kSlideSeconds);
    _settingsButton->FadeOut(nullptr, false, kSlideSeconds);
    // On a phone the popover and the smile panel give way to the keyboard; on a tablet they stay.
    if (!IsTablet()) {
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->HidePopover();
        if (_smileSelected)
            ToggleSmilePanel();
    }
}

void _QNChat::LowerContent()
{
    // Cleared before the focus is dropped: should that bring another kKeyKeyboardHidden,
    // OnKeyPress takes its short branch and does not come back here.
    _keyboardUp = false;
    if (_shown) {
        _contentPanel->StopAllAnimations();
        _contentPanel->MoveTo(nullptr, 0.0f, 0.0f, 0.3f);
        _smileButton->MoveTo(nullptr, _smileHome[0], _smileHome[1], kSlideSeconds);
        _settingsButton->_visible = true;
        _settingsButton->FadeIn(nullptr, false, kSlideSeconds);
    }
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HidePopover();
    DropFocus();
}

void _QNChat::OnTextChanged(void*)
{
    // The draft is stored at each change, so switching tabs or conversations does not lose it.
    if (_currentChannel != nullptr) {
        const std::string text = GetInputText();
        _currentChannel->SetPendingText(text.c_str());
    }
    FitInputBar();
}

// Makes the input bar as high as its text within _inputLimits. On a phone with a lower limit of 30
// the upper one is 74: text 60 high needs 68 and gets it, while text 90 high needs 98, gets 74 and
// scrolls.
void _QNChat::FitInputBar()
{
    // A box that has not been laid out has no width yet, and 1 stands in so that the text is not
    // measured against zero.
    const float boxWidth = _inputBox->GetWidth() > 0.0f ? _inputBox->GetWidth() : 1.0f;
    float textHeight = 0.0f;
    float textWidth = 0.0f;
    if (_inputBox->GetText() != nullptr) {
        _QNTextMetrics metrics;
        _QNGUITextBox::MeasureText(metrics, _inputBox->GetText(), _inputBox->GetFont(), _inputBox->GetFontSize(),
                                   kLineBreakWord, true, boxWidth, 9999.0f, 0.0f, 0.0f);
        textHeight = metrics.height;
        textWidth = metrics.width;
    }
    // Empty text still counts as one font size, so the bar never asks for less than a line.
    const float needed = std::max(textHeight, float(_inputBox->GetFontSize())) + TabletOrPhone(4.0f, 8.0f);
    const float bar = std::min(_inputLimits[1], std::max(_inputLimits[0], needed));
    if (bar != _inputBar->GetHeight()) {
        _inputBar->SetSize(_inputBar->GetWidth(), bar);
        // PlaceMessageTable takes this value as the space to keep free at the bottom, so it has to
        // be updated first.
        _tableOrigin[1] = bar;
        PlaceMessageTable();
    }
    // The scroll area gets the full height needed, not the limited one; the difference is what can
    // be scrolled.
    _inputScroll->SetContentSize(std::max(textWidth, boxWidth), needed);
}

void _QNChat::SendInput()
{
    // Empty text sends nothing but still runs the closing steps at the end, so Return in an empty
    // box puts the input away.
    const std::string text = GetInputText();
    if (!text.empty()) {
        if (_currentChannel != nullptr) {
            const _QNMyPlayer* player = LocalPlayer();
            // Only global messages of players who are not exempt go through the check;
            // conversations skip it.
            const bool exempt = player != nullptr && player->GetChatExempt() != 0;
            if (_mode == kModeGlobal && !exempt && g_QNCommunicationManager != nullptr) {
                switch (g_QNCommunicationManager->CheckOutgoingText(text.c_str())) {
                case _QNCommunicationManager::kCheckAccepted:
                    // Accepted text is remembered before it is sent, for the manager's checks on
                    // later messages.
                    g_QNCommunicationManager->RememberOutgoingText(text.c_str());
                    break;
                case _QNCommunicationManager::kCheckRepeated:
                    SetInputText("");
                    // The channel's draft is cleared along with the box, otherwise the rejected
                    // text would return the next time the channel is shown.
                    _currentChannel->SetPendingText(nullptr);
                    if (g_QNGUIManager != nullptr)
                        g_QNGUIManager->ShowToast(Text("RepeatMessage").c_str(), true, ScreenWidth() / 2.0f,
                                                  ScreenHeight() / 2.0f, 5.0f, 255, 255, 255, 255);
                    LowerContent();
                    GameServices().PlaySound("chip_denied");
                    return;
                case _QNCommunicationManager::kCheckTooFast:
                    // The text is kept and the cursor goes to its end, so the player can simply
                    // send it again. The position is counted in characters, not bytes: "é" is two
                    // bytes in UTF-8 but one step of the cursor.
                    _inputBox->Focus();
                    _inputBox->SetCursorPosition(Utf8Length(text.c_str()));
                    GameServices().PlaySound("chip_denied");
                    return;
                default:
                    GameServices().PlaySound("chip_denied");
                    return;
                }
            }
            _currentChannel->SendText(text.c_str());
            // The box is filled from the channel's draft instead of just being emptied, so it
            // shows whatever SendText has left there.
            SetInputText(_currentChannel->GetPendingText());
        }
        ScrollToBottom();
    }
    DropFocus();
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HidePopover();
    // ToggleSmilePanel switches both ways, so it may be called only while the panel is open.
    if (_smileSelected)
        ToggleSmilePanel();
}

// ---------------------------------------------------------------------------------------------
// Bus events

void _QNChat::OnColorChanged(void*)
{
    UpdateColorDot();
}

void _QNChat::UpdateColorDot()
{
    const std::string code = g_QNConfig != nullptr ? g_QNConfig->_chatColor : std::string();
    const int32_t rgb = _QNCommunicationChannel::ColorFromCode(code.c_str());
    // Splits a 0xRRGGBB value into its channels: 0xFF8000 gives 255, 128 and 0.
    _colorDot->SetColor(float((rgb >> 16) & 0xFF), float((rgb >> 8) & 0xFF), float(rgb & 0xFF), 255);
    // A white dot would not show on the white input bar, so it is hidden.
    _colorDot->_visible = rgb != 0xFFFFFF;
}

// The argument is the player who changed, and the friend flag tells the cases apart: set means a
// new or updated friend, clear means one who was lost.
void _QNChat::OnFriendChanged(void* argument)
{
    const auto* player = static_cast<const _QNOnlinePlayer*>(argument);
    if (player == nullptr)
        return;
    if (player->HasFlag(_QNOnlinePlayer::kFlagFriend)) {
        if (_mode == kModePersonal)
            ShowCurrentMode();
        else if (_mode == kModeGlobal)
            RefreshMessages(false);
        const bool hasTab = std::any_of(_tabs.begin(), _tabs.end(), [](const _QNGUIButton* tab) { return tab->_tag == kModePersonal; });
        // The first friend brings the personal tab with it. If no tabs have been built yet,
        // nothing is done here, as Open will build them with the right set.
        if (!hasTab && !_tabs.empty()) {
            BuildTabs();
            UpdateTabs();
        }
        return;
    }
    const bool stillFriend = HasFriend();
    // Three cases follow for a lost friend: their conversation is open, so the view returns to the
    // list; other friends remain, so a visible list is rebuilt; or none remain, so the personal
    // tab goes. Channel 0 is not matched, as it is the value used for no conversation.
    if (_currentChannel != nullptr && player->GetChatChannel() != 0 && _currentChannel->GetId() == player->GetChatChannel() &&
        stillFriend) {
        UpdateTabs();
        if (g_QNCommunicationManager != nullptr)
            g_QNCommunicationManager->SelectConversation(0);
        _currentChannel = nullptr;
        ShowCurrentMode();
    } else if (stillFriend) {
        if (_currentChannel == nullptr && _mode == kModePersonal) {
            UpdateTabs();
            ShowCurrentMode();
        }
    } else {
        // The tabs are rebuilt before SetMode, whose UpdateTabs places them and marks the global
        // one active. The mode is also saved in the manager, so the next opening does not ask for
        // a tab that is gone.
        BuildTabs();
        SetMode(kModeGlobal);
        if (g_QNCommunicationManager != nullptr)
            g_QNCommunicationManager->SetChatMode(kModeGlobal);
    }
}

void _QNChat::OnNewUnits(void*)
{
    // A hidden panel leaves the units unread; SetMode marks the channel read and updates the
    // badges when the chat is opened.
    if (!_visible)
        return;
    // New units in the channel on screen count as read straight away.
    if (_currentChannel != nullptr && _currentChannel->GetUnreadCount() != 0) {
        _currentChannel->MarkAllRead();
        RefreshMessages(false);
        return;
    }
    // A batch may have trimmed the shown channel: its rows must not keep freed units.
    if (_currentChannel != nullptr)
        RefreshMessages(false);
    // Units for other channels show up here only as badge counts and as changes in the
    // conversation list.
    UpdateTabs();
    if (_mode == kModePersonal && _conversationPanel->_visible)
        _conversationTable->ReloadData();
}

void _QNChat::OnBlackListChanged(void*)
{
    // Only the global chat is rebuilt for a change of the black list. If there is no channel at
    // all, both sides can be null, and RefreshMessages then returns at once.
    if (_visible && g_QNCommunicationManager != nullptr && _currentChannel == g_QNCommunicationManager->GetGlobalChat())
        RefreshMessages(false);
}

// Drops everything that points into the manager's data, so that no row or handler reaches a
// channel or unit from the ended connection. The empty tab list makes the next Open build the tabs
// afresh.
void _QNChat::OnDisconnected(void*)
{
    for (_QNGUIButton* tab : _tabs) {
        tab->RemoveFromParent();
        delete tab;
    }
    _tabs.clear();
    _conversationList.clear();
    _currentChannel = nullptr;
    _dayGroups.clear();
    // The tables are reloaded after their lists are emptied, since their data source reads those
    // lists; reloading earlier would build the old rows again.
    _messageTable->ReloadData();
    _conversationTable->ReloadData();
    DeleteSmilePanel();
}
