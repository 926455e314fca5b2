/*
 * Shows the results of one challenge out of a network packet that the window takes over when it is
 * made. BuildUI sets up the title and back button, then gives the packet to BuildContent, which
 * reads it front to back: the challenge record, a block of numbers, and the ranking nested inside
 * that block. All reading is done before the first content widget is made, so a packet that lacks
 * a part leaves just the frame. Layout then runs downwards, with later parts placed by the
 * measured size of earlier ones, and at the end the entries move into the ranking list.
 */
#include "QNChallengeWindow.h"

#include "QNBackButton.h"
#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNChallenge.h"
#include "QNDevicePair.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGame.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNPlatformClock.h"
#include "QNRankingList.h"
#include "QNScreensCommon.h"
#include "QNServerFields.h"
#include "QNStretchedImageDescription.h"
#include "QNTextFit.h"
#include "QNWeeklyParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

_QNChallengeWindow::_QNChallengeWindow(_QNNetworkPacket* packet) : _packet(packet)
{
    _type = kWindowChallenge;
    _style = kAlertNotification;
}

// Defined here because the header only forward-declares _QNNetworkPacket, and the unique_ptr
// member needs the full type to delete it.
_QNChallengeWindow::~_QNChallengeWindow() = default;

// Matches the signature SetWindowFactory expects; the packet's ownership passes through to the new
// window.
_QNBaseWindow* _QNChallengeWindow::Make(_QNNetworkPacket* packet)
{
    return new _QNChallengeWindow(packet);
}

void _QNChallengeWindow::Register()
{
    SetWindowFactory(kWindowChallenge, &_QNChallengeWindow::Make);
}

std::string _QNChallengeWindow::DatesText(int64_t start, int64_t end)
{
    // Zeroed first, so no field is printed from uninitialised memory. tm_mon counts from 0 and
    // tm_year from 1900: a tm_mon of 2 prints as 03 and a tm_year of 100 as 2000.
    std::tm from{}, to{};
    PlatformLocalTime(start, from);
    PlatformLocalTime(end, to);
    char text[96];
    std::snprintf(text, sizeof text, "⏳%02d.%02d.%04d\n⌛️%02d.%02d.%04d", from.tm_mday, from.tm_mon + 1,
                  from.tm_year + 1900, to.tm_mday, to.tm_mon + 1, to.tm_year + 1900);
    return text;
}

void _QNChallengeWindow::BuildUI()
{
    // The base build has to come first, since _closeButton is used below without a null test.
    _QNBaseAlertWindow::BuildUI();
    SetTitle(screens::Text("ChallengeResults"));
    _closeButton->_touchable = true;
    auto* back = new _QNBackButton();
    back->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChallengeWindow>(this, &_QNChallengeWindow::OnBackTapped));
    AddSubview(back);
    _backButton = back;
    // Without a packet the window still opens, with its title and back button but no content.
    if (_packet)
        BuildContent(*_packet);
}

bool _QNChallengeWindow::OnBackTapped(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    // Leaves by the same route as the close button, so both ways out share one clean-up.
    OnCloseButton();
    return true;
}

// Serves both the leader's photo and the ranking rows. The sender goes on unchanged, because it is
// the widget that identifies the player.
bool _QNChallengeWindow::OnPlayerTap(_QNGUIComponent* sender)
{
    RequestProfile(sender);
    return true;
}

void _QNChallengeWindow::BuildContent(_QNNetworkPacket& packet)
{
    // The reads below follow the order of the packet's fields and can't be rearranged. The nested
    // packets returned here belong to the caller, hence the unique_ptr wrappers.
    std::unique_ptr<_QNPacket> recordPacket(packet.ReadPacket());
    std::unique_ptr<_QNPacket> block(packet.ReadPacket());
    if (!recordPacket || !block)
        return;
    _QNChallenge record;
    record.Read(*recordPacket);
    const int32_t number = block->ReadInt();
    const int32_t value1 = block->ReadInt();
    const int32_t count = block->ReadInt();
    const int32_t percent = block->ReadInt();
    const int32_t value3 = block->ReadInt();
    // These four values are not shown, but they stand before the ranking and must be read past, or
    // ReadPacket would start too early.
    for (int i = 0; i < 4; ++i)
        block->ReadInt();
    std::unique_ptr<_QNPacket> ranking(block->ReadPacket());
    if (count <= 0 || !ranking)
        return;
    std::vector<std::unique_ptr<_QNOnlinePlayer>> entries;
    // The loop runs to n, which CappedCount works out from the announced count, the ranking packet
    // and the entry size. The announced count itself is still what the leaderboard values show.
    const int64_t n = CappedCount(*ranking, count, kRankingEntryBytes);
    for (int64_t i = 0; i < n; ++i)
        entries.push_back(ReadRankingEntry(*ranking));
    // A positive count can still end in no entries, and the leader's card takes entries.front().
    if (entries.empty())
        return;

    // The content sits on a darker felt, which the pale texts need.
    _content->SetBackgroundColor(0, 0, 0, 110);
    const float width = _content->GetWidth(), height = _content->GetHeight();

    _eventPicture = new _QNGUIImage();
    // Large enough for any int: 15 characters before the number, up to 11 for it and 4 after make
    // 30, plus the terminator.
    char picture[48];
    std::snprintf(picture, sizeof picture, "art_week_event_%d.png", record.GetPicture());
    _eventPicture->SetImage(picture);
    // A picture number without an image falls back to picture 0. The second test avoids asking for
    // the same file twice when the number is already 0.
    if (!_eventPicture->GetTexture() && record.GetPicture() != 0)
        _eventPicture->SetImage("art_week_event_0.png");
    _eventPicture->SetSize(TabletOrPhone(801.0f, 400.0f), TabletOrPhone(100.5f, 46.0f));
    _eventPicture->SetSaturation(-0.7f);
    _eventPicture->SetBrightness(-0.1f);
    AddContent(_eventPicture);
    _eventPicture->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 25.0f);

    // The picture's parts stand over it, undimmed.
    auto* over = screens::MakeContainer();
    // Same size and alignment as the picture, so margins inside this container count from the
    // picture's own edges.
    over->SetSize(_eventPicture->GetWidth(), _eventPicture->GetHeight());
    AddContent(over);
    over->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 25.0f);
    _dates = new _QNGUITextBox();
    _dates->SetFont("2", TabletOrPhone(16, 11));
    _dates->SetColor(255, 255, 255, 255);
    _dates->SetMultiline(true);
    _dates->SetHorizontalAlignment(1);
    _dates->SetText(DatesText(record.GetStartTime(), record.GetEndTime()).c_str());
    // The width is larger than the text will need, so lines break at the newline alone and the
    // measured size can shape the frame. On a tablet a text of 120 by 40 gets a frame of 136 by
    // 56.
    const auto [textWidth, textHeight] = _dates->FitToWidth(9999.0f);
    const float inset = TabletOrPhone(8.0f, 4.0f);
    _QNGUIStretchedImage* datesFrame = MakeAlertField();
    datesFrame->SetSize(textWidth + 2.0f * inset, textHeight + 2.0f * inset);
    over->AddSubview(datesFrame);
    datesFrame->SetAlignment(kLayoutRight | kLayoutCenterY, TabletOrPhone(20.0f, 10.0f), 0.0f);
    datesFrame->AddSubview(_dates);
    _dates->SetPosition(inset, inset);
    auto* icon = new _QNGUIImage();
    icon->SetImage("icon_rate_week_challenge.png");
    icon->SetSize(22.0f, 22.0f);
    over->AddSubview(icon);
    icon->SetAlignment(kLayoutLeft | kLayoutCenterY, TabletOrPhone(20.0f, 5.0f), 0.0f);
    auto* name = new _QNGUITextBox();
    name->SetFont("2", TabletOrPhone(22, 16));
    name->SetColor(255, 255, 255, 255);
    name->SetOutline(true);
    name->SetOutlineColor(0, 0, 0, 170);
    name->SetVerticalAlignment(1);
    // A long name shrinks from 22 to 15 at the least on a tablet, and from 16 to 8 on a phone.
    name->_autoShrink = true;
    name->_minFontSize = TabletOrPhone(15, 8);
    // The name gets the space between icon and dates, with 5 units clear at either side, so both
    // must be sized before this. On a phone a dates frame 100 wide gives a nameRight of 10 + 100 +
    // 5 = 115.
    const float nameLeft = icon->GetMarginX() + icon->GetWidth() + 5.0f;
    const float nameRight = TabletOrPhone(20.0f, 10.0f) + datesFrame->GetWidth() + 5.0f;
    // A wide dates frame could use up the whole row; the floor of 1 keeps the width positive.
    name->SetSize(std::max(1.0f, over->GetWidth() - nameLeft - nameRight), over->GetHeight());
    name->SetText(record.GetName().c_str());
    over->AddSubview(name);
    name->SetPosition(nameLeft, 0.0f);

    _number = new _QNGUITextBox();
    _number->SetFont("1", TabletOrPhone(15, 11));
    // Faint, but readable on the darker felt.
    _number->SetColor(255, 255, 255, 170);
    _number->SetHorizontalAlignment(1);
    char text[32];
    std::snprintf(text, sizeof text, "#%d", number);
    _number->SetText(text);
    _number->FitToWidth(9999.0f);
    AddContent(_number);
    _number->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, TabletOrPhone(31.0f, 20.0f));

    const float side = TabletOrPhone(4.0f, 2.0f);
    // The scrolling box starts a little above the picture's lower edge. On a tablet that is 25 +
    // 100.5 - 15 = 110.5, on a phone 25 + 46 - 7 = 64.
    const float top = 25.0f + _eventPicture->GetHeight() - TabletOrPhone(15.0f, 7.0f);
    _stack = new _QNGUIVBox();
    _stack->_enabled = true;
    _stack->_touchable = true;
    _stack->ShowScrollbar(true);
    _stack->SetScrollbarStyle(1);
    _stack->SetSize(width - 2.0f * side, std::max(1.0f, height - top));
    _stack->SetPosition(side, top);
    AddContent(_stack);
    // Read after the size and scrollbar are set. The full-width and centred parts below are
    // measured against this width, not the box's own.
    const float stackWidth = _stack->GetUsableWidth();

    auto* variant = new _QNGUITextBox();
    variant->SetFont("2", TabletOrPhone(16, 12));
    variant->SetColor(255, 255, 255, 200);
    variant->SetOutline(true);
    variant->SetOutlineColor(0, 0, 0, 100);
    variant->SetHorizontalAlignment(1);
    variant->SetText(screens::Text(GetVariantName(record.GetVariant())));
    variant->SetSize(stackWidth, static_cast<float>(TabletOrPhone(20, 15)));
    variant->SetPosition(0.0f, TabletOrPhone(7.0f, 3.0f));
    _stack->AddSubview(variant);
    auto* limiter = new _QNGUIImage();
    limiter->SetImage("menu_limiter_top.png");
    limiter->SetAlpha(170);
    limiter->SetFlipX(true);
    limiter->SetSize(TabletOrPhone(189.0f, 126.0f), TabletOrPhone(9.0f, 6.0f));
    // Rounded down to a whole unit: on a phone a stackWidth of 301 gives (301 - 126) / 2 = 87.5,
    // so 87.
    limiter->SetPosition(std::floor((stackWidth - limiter->GetWidth()) / 2.0f), variant->GetY() + variant->GetHeight());
    _stack->AddSubview(limiter);

    // The leader's card.
    _leaderCard = new _QNGUIComponent();
    _leaderCard->_enabled = true;
    _leaderCard->_touchable = true;
    // Touches pass on from the card, so that it doesn't block the scrolling box it lies in.
    _leaderCard->_swallowTouches = false;
    _leaderCard->SetSize(TabletOrPhone(200.0f, 100.0f), TabletOrPhone(240.0f, 135.0f));
    _leaderCard->SetPosition(TabletOrPhone(135.0f, 55.0f), TabletOrPhone(47.0f, 37.0f));
    _stack->AddSubview(_leaderCard);
    auto* cardFrame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription glass;
    glass.SetImage("button_glass.png");
    const float part = TabletOrPhone(17.0f, 9.0f);
    glass.leftWidth = glass.rightWidth = glass.topHeight = glass.bottomHeight = part;
    glass.middleWidth = glass.middleHeight = TabletOrPhone(9.0f, 5.0f);
    cardFrame->Apply(glass);
    _leaderCard->AddSubview(cardFrame);
    cardFrame->FillParent();
    _QNGUITextBox* caption = MakeGoldText(TabletOrPhone(16, 12));
    caption->SetOutline(false);
    caption->SetMultiline(true);
    caption->SetText(screens::Text("LeaderChallenge"));
    caption->SetSize(_leaderCard->GetWidth() - 6.0f, static_cast<float>(TabletOrPhone(40, 28)));
    _leaderCard->AddSubview(caption);
    caption->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 8.0f);
    const float photo = TabletOrPhone(128.0f, 66.0f);
    // Measured up from the card's bottom edge: 240 - 20 - 128 = 92 on a tablet, 135 - 10 - 66 = 59
    // on a phone.
    const float photoTop = _leaderCard->GetHeight() - TabletOrPhone(20.0f, 10.0f) - photo;
    // Also sets _leaderName through the pointer, so it must run before ShowWinner uses that text
    // box.
    _QNPhoto* leaderPhoto = AddWinnerPortrait(_leaderCard, photo, TabletOrPhone(145.0f, 75.0f), photoTop, &_leaderName);
    // Nothing here sorts: the packet's order decides who stands on this card and who gets the
    // medal in the list.
    const _QNOnlinePlayer& leader = *entries.front();
    ShowWinner(leaderPhoto, _leaderName, leader, _leaderCard->GetWidth());
    // Has no picture of its own; it lies over the photo to catch taps and carries the player's id
    // in its tag.
    auto* leaderButton = new _QNGUIButton();
    leaderButton->SetTapThrottle(true);
    leaderButton->_tag = static_cast<int>(leader.GetId());
    leaderButton->SetSize(photo, photo);
    leaderButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChallengeWindow>(this, &_QNChallengeWindow::OnPlayerTap));
    _leaderCard->AddSubview(leaderButton);
    leaderButton->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, photoTop);

    const float valuesTop = _leaderCard->GetY();
    // Creates the text boxes in _values, which the next call fills, so the two can't be swapped.
    // The column lies at the right, level with the top of the leader's card.
    AddLeaderboardValues(_stack, stackWidth - TabletOrPhone(220.0f, 120.0f), stackWidth, valuesTop,
                         TabletOrPhone(10.0f, 2.0f), _values);
    ShowLeaderboardValues(_values, value1, count, percent, value3);

    // The ranking.
    _stack->OnLayoutChanged();
    auto* section = screens::MakeContainer();
    // The height of 1 is a placeholder, since the list has no rows yet. The final height is set
    // once SetEntries has run.
    section->SetSize(stackWidth, 1.0f);
    section->SetPosition(0.0f, _stack->GetContentHeight() + TabletOrPhone(10.0f, 5.0f));
    const float below = AddLeaderboardCaption(section);
    _rankingList = new _QNRankingList();
    _rankingList->SetSize(stackWidth - 20.0f, 1.0f);
    _rankingList->SetPosition(10.0f, below + TabletOrPhone(10.0f, 5.0f));
    section->AddSubview(_rankingList);
    // Rows are made as they come into view: what they show is taken now.
    const _QNMyPlayer* me = screens::IsSignedIn() ? g_QNNetworkClient->_session : nullptr;
    const bool signedIn = me != nullptr;
    const auto myId = signedIn ? me->GetId() : 0;
    _rankingList->SetEntries(std::move(entries), [this, signedIn, myId](const _QNOnlinePlayer& entry, int index, float width,
                                                                         float shownFor) {
        _QNRankingRowLook look;
        look.medal = index == 0;
        // The flag is tested along with the id: signed out, myId is 0, and an entry with id 0 must
        // not be marked as the player's own.
        look.own = signedIn && myId == entry.GetId();
        look.shownFor = shownFor;
        return MakeRankingRow(entry, index, width, look,
                              new _QNDefaultTouchCallback<_QNChallengeWindow>(this, &_QNChallengeWindow::OnPlayerTap), nullptr);
    });
    // The list's height is known by now: a list at 40 that is 600 high gives 40 + 600 + 10 = 650.
    // The section joins the stack after this, so the stack gets it at full size.
    section->SetSize(stackWidth, _rankingList->GetY() + _rankingList->GetHeight() + 10.0f);
    _stack->AddSubview(section);
}
