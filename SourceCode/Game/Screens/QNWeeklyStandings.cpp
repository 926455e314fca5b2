// The standings half of the weekly match panel: the wins bar and its chest, the leaderboard
// numbers, the previous winner and the ranking (packets 192 to 197 and the watch eye's 37 / 52).
#include "QNWeeklyMatchPanel.h"

#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNChallenge.h"
#include "QNComboBox.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIResizeAnimation.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNLoading.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNRankingList.h"
#include "QNWeeklyParts.h"
#include "QNScreensCommon.h"
#include "QNServerFields.h"
#include "QNServerManager.h"
#include "QNStretchedImageDescription.h"
#include "QNTextFit.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The wait before the bar moves on to a new number of wins, and again the wait between a full bar
// and its reward.
constexpr float kShowDelay = 1.0f;
// Shorter than kShowDelay, so the bar has finished growing before ShowRewardReady recolours it.
constexpr float kBarResize = 0.7f;
// A reward's call to the player: three pulses every five seconds.
constexpr float kRewardPulseEvery = 5.0f;


// Only the width is meant to stretch: the two caps and the middle start from the same width, and
// the height is fixed.
_QNGUIStretchedImage* ThreePart(const char* image, float cap, float height)
{
    auto* frame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.kind = _QNStretchedImageDescription::kHorizontal;
    look.SetImage(image);
    look.leftWidth = look.middleWidth = look.rightWidth = cap;
    look.height = height;
    frame->Apply(look);
    return frame;
}

// Three pulses, then a pause, for ever: the first after the pause.
_QNGUIPulseAnimation* CallingPulse(_QNGUIComponent* target)
{
    // Sets only the rhythm. The caller picks what pulses, brightness or scale, and how strongly.
    _QNGUIPulseAnimation* pulse = target->Pulse();
    pulse->_period = 0.3f;
    pulse->_pulsesPerGroup = 3;
    pulse->_groupPause = kRewardPulseEvery;
    pulse->_groupPauseCountdown = kRewardPulseEvery;
    return pulse;
}

}  // namespace

// ---- building ----

void _QNWeeklyMatchPanel::BuildStandingsPart()
{
    // The order of the build calls matters. The previous winner's card stands below the chest
    // strip, the values and the leaderboard are placed from the card, and LayoutStandings measures
    // the result.
    _standingsPart = screens::MakeContainer();
    // The height is a placeholder until LayoutStandings sets it.
    _standingsPart->SetSize(GetWidth(), 1.0f);
    // No variant has been asked for yet; RequestStandings puts the requested one here.
    _standingsPart->_tag = -1;
    _standingsPart->_visible = false;
    BuildChestStrip();
    BuildPreviousCard();
    BuildLeaderboardValues();
    BuildLeaderboardSection();
    LayoutStandings();
}

void _QNWeeklyMatchPanel::BuildChestStrip()
{
    // Everything in the strip is placed from its own corner, except the fill, which is a child of
    // the bar's frame. The button covers the frame exactly and carries the bar's caption.
    const float width = GetWidth() - TabletOrPhone(255.0f, 60.0f);
    _chestStrip = MakeAlertField();
    _chestStrip->_enabled = true;
    _chestStrip->_touchable = true;
    _chestStrip->_swallowTouches = false;
    _chestStrip->SetSize(width, TabletOrPhone(70.0f, 50.0f));
    _standingsPart->AddSubview(_chestStrip);
    _chestStrip->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 0.0f);

    _chestIcon = new _QNGUIImage();
    _chestIcon->SetImage("icon_chest.png");
    const float icon = TabletOrPhone(40.0f, 30.0f);
    _chestIcon->SetSize(icon, icon);
    _chestIcon->_tag = kChestIconTag;
    _chestStrip->AddSubview(_chestIcon);
    _chestIcon->SetPosition(16.0f, TabletOrPhone(20.0f, 16.0f));

    const float barX = 16.0f + icon + 5.0f;
    const float barHeight = TabletOrPhone(27.0f, 23.0f);
    // The bar is placed from the strip's bottom: 70 - 27 - 8 = 35 on a tablet, 50 - 23 - 4 = 23 on
    // a phone.
    const float barY = _chestStrip->GetHeight() - barHeight - TabletOrPhone(8.0f, 4.0f);
    _barFrame = ThreePart("frame_checkbox_cube.png", TabletOrPhone(9.0f, 7.0f), TabletOrPhone(29.0f, 23.0f));
    // A panel 800 wide on a tablet has a strip of 545 and a bar of 545 - 61 - 20 = 464. The floor
    // of 30 keeps the bar from shrinking to nothing on a narrow panel.
    _barFrame->SetSize(std::max(30.0f, width - barX - 20.0f), barHeight);
    _barFrame->SetPosition(barX, barY);
    _chestStrip->AddSubview(_barFrame);

    _barFill = ThreePart("art_gem_progress_2.png", TabletOrPhone(6.0f, 5.0f), TabletOrPhone(18.0f, 15.0f));
    // UpdateWinsBar uses the same least width of 12, which holds both end caps: 6 + 6 on a tablet,
    // 5 + 5 on a phone.
    _barFill->SetSize(12.0f, TabletOrPhone(18.0f, 15.0f));
    // The left inset of 5 / 4 is half of the 10 / 8 that UpdateWinsBar takes off the frame's
    // width, so a full bar keeps the same margin on the right.
    _barFill->SetPosition(TabletOrPhone(5.0f, 4.0f), 2.5f);
    _barFill->_visible = false;
    _barFrame->AddSubview(_barFill);

    _barTitle = MakeGoldText(TabletOrPhone(19, 13));
    _barTitle->SetText(screens::Text("WinsBarTitle"));
    _barTitle->SetSize(_barFrame->GetWidth(), static_cast<float>(TabletOrPhone(20, 14)));
    _barTitle->SetPosition(barX, barY - _barTitle->GetHeight() - 1.0f);
    _chestStrip->AddSubview(_barTitle);

    _barButton = new _QNGUIButton();
    _barButton->SetTapThrottle(true);
    _QNButtonStateDescription caption;
    caption.SetName("2", _QNGUIButton::kNormal);
    caption.fontSizes[_QNGUIButton::kNormal] = TabletOrPhone(19, 14);
    caption.SetColor(_QNGUIButton::kNormal, 255, 255, 255, 255);
    caption.SetColor(_QNGUIButton::kPressed, 200, 200, 200, 255);
    _QNGUITextBox* text = _barButton->AddCaptionState(caption);
    text->SetOutline(true);
    // The caption stands on the green fill as well as on the dark frame.
    text->SetOutlineColor(0, 0, 0, 230);
    _barButton->SetSize(_barFrame->GetWidth(), _barFrame->GetHeight());
    _barButton->SetPosition(_barFrame->GetX(), _barFrame->GetY());
    // Stays off until ShowRewardReady finds a chest to claim.
    _barButton->_enabled = false;
    _barButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnClaimReward));
    _chestStrip->AddSubview(_barButton);
}

void _QNWeeklyMatchPanel::BuildPreviousCard()
{
    // The card is built once and hidden. OnStandings fills it, shows it when there was a previous
    // winner, and puts into its tag the id that OnPreviousWinnerTap sends.
    _previousCard = new _QNGUIButton();
    _previousCard->_swallowTouches = false;
    _QNButtonStateDescription frame;
    frame.SetName("button_glass.png", _QNGUIButton::kNormal);
    const float part = TabletOrPhone(17.0f, 9.0f);
    const float sizes[6] = {part, TabletOrPhone(9.0f, 5.0f), part, part, TabletOrPhone(9.0f, 5.0f), part};
    std::copy(std::begin(sizes), std::end(sizes), frame.frameSizes);
    frame.colorMode = _QNButtonStateDescription::kStateBrightness;
    _previousCard->AddFrameState(frame);
    _previousCard->SetSize(TabletOrPhone(200.0f, 120.0f), TabletOrPhone(240.0f, 136.0f));
    _previousCard->SetPosition(TabletOrPhone(80.0f, 30.0f), _chestStrip->GetHeight() + TabletOrPhone(15.0f, 7.0f));
    _previousCard->_visible = false;
    _previousCard->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnPreviousWinnerTap));
    _standingsPart->AddSubview(_previousCard);

    _QNGUITextBox* title = MakeGoldText(TabletOrPhone(16, 12));
    title->SetOutline(false);
    title->SetMultiline(true);
    title->SetText(screens::Text("PreviousChallengeTitle"));
    title->SetSize(_previousCard->GetWidth() - 8.0f, TabletOrPhone(32.0f, 24.0f));
    _previousCard->AddSubview(title);
    title->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, TabletOrPhone(13.0f, 10.0f));

    // The crown stands on the ring just under the title: the card is too short to centre the photo
    // without the crown covering the title.
    const float photo = TabletOrPhone(128.0f, 66.0f);
    // On a tablet this is 13 + 32 + 1 + 39 = 85, so the photo ends at 213 and the name, half below
    // that edge, at 226 of the card's 240. On a phone it is 55, 121 and 130 of 136. A higher title
    // or photo soon runs out of card.
    const float photoTop = title->GetY() + title->GetHeight() + 1.0f + WinnerCrownRise();
    _previousPhoto = AddWinnerPortrait(_previousCard, photo, TabletOrPhone(145.0f, 75.0f), photoTop, &_previousName);
}

void _QNWeeklyMatchPanel::BuildLeaderboardValues()
{
    // The column runs from the card's right side to the panel's edge and starts level with the
    // card. It keeps that place even while the card is hidden.
    AddLeaderboardValues(_standingsPart, _previousCard->GetX() + _previousCard->GetWidth(), GetWidth(),
                         _previousCard->GetY(), 4.0f, _values);
}

void _QNWeeklyMatchPanel::BuildLeaderboardSection()
{
    _leaderboard = screens::MakeContainer();
    _leaderboard->SetSize(GetWidth(), 1.0f);
    // Placed from the card's frame whether or not the card is shown: on a tablet 70 + 15 + 240 +
    // 20 = 345.
    _leaderboard->SetPosition(0.0f, _previousCard->GetY() + _previousCard->GetHeight() + TabletOrPhone(20.0f, 5.0f));
    _leaderboard->_visible = false;
    _standingsPart->AddSubview(_leaderboard);
    const float below = AddLeaderboardCaption(_leaderboard);
    _rankingList = new _QNRankingList();
    // The height of 1 is a placeholder for the empty list; LayoutStandings reads the list's height
    // again after each answer.
    _rankingList->SetSize(GetWidth() - 20.0f, 1.0f);
    _rankingList->SetPosition(10.0f, below + TabletOrPhone(10.0f, 5.0f));
    _leaderboard->AddSubview(_rankingList);
}

void _QNWeeklyMatchPanel::LayoutStandings()
{
    // Works from the inside out: the list's height gives the section's, and the section's bottom
    // gives the part's. It has to run again whenever the ranking or its visibility changes.
    _leaderboard->SetSize(_leaderboard->GetWidth(), _rankingList->GetY() + _rankingList->GetHeight());
    // Without a ranking the part ends below the card. The card's bottom counts even when the card
    // is hidden, because the three values stand beside it.
    const float bottom = _leaderboard->_visible ? _leaderboard->GetY() + _leaderboard->GetHeight()
                                                : _previousCard->GetY() + _previousCard->GetHeight();
    _standingsPart->SetSize(_standingsPart->GetWidth(), bottom);
}

// ---- requests ----

int _QNWeeklyMatchPanel::StandingsVariant() const
{
    // A registered player sees the standings of the variant he plays in, whatever the chooser
    // says. Without a registration the chooser decides, and without a chooser -1 makes
    // RequestStandings give up.
    if (_challenge && _challenge->IsRegistered())
        return _challenge->GetVariant();
    return _variantChooser ? _variantChooser->GetSelectedId() : -1;
}

void _QNWeeklyMatchPanel::RefreshStandings()
{
    // A collapsed challenge asks for nothing.
    if (_challenge && !_challenge->_collapsed)
        RequestStandings();
}

void _QNWeeklyMatchPanel::RequestStandings()
{
    // One request at a time, and none once the standings are there. OnStandings ends the wait, and
    // Clear takes both flags back so that the next challenge can ask.
    if (_requestPending || _standingsLoaded || !_challenge || !g_QNNetworkClient)
        return;
    const int variant = StandingsVariant();
    if (variant < 0)
        return;
    // Set only after the variant has proved valid; set earlier, a return without sending would
    // block every later request until Clear.
    _requestPending = true;
    // The spinner is found by its tag and reused, so repeated requests do not pile up spinners.
    // The cast relies on kSpinnerTag being used for a _QNLoading alone.
    auto* spinner = static_cast<_QNLoading*>(FindSubviewByTag(kSpinnerTag));
    if (!spinner)
    {
        spinner = new _QNLoading();
        spinner->_tag = kSpinnerTag;
        spinner->SetColor(255, 255, 255, 230);
        AddSubview(spinner);
    }
    spinner->Start("", nullptr, 0.0f);
    spinner->Show();
    PlaceSpinner();
    _QNGUIColorAnimation* dim = _standingsPart->ColorTo();
    dim->_animateAlpha = true;
    // The old standings stay readable but dim, at 100 of 255, until HideBusy fades them back in.
    dim->_endAlpha = 100;
    dim->SetDuration(kFade);

    // Registered before the request goes out, so that the answer cannot come before there is a
    // handler for it.
    g_QNNetworkClient->AddHandler(kPacketStandings,
                                  new _QNPacketCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnStandings));
    // Keeps the variant this request was made for.
    _standingsPart->_tag = variant;
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteByte(variant);
    g_QNNetworkClient->Send(kPacketStandingsRequest, packet);
}

void _QNWeeklyMatchPanel::HideBusy()
{
    if (auto* spinner = FindSubviewByTag(kSpinnerTag))
        spinner->_visible = false;
    _standingsPart->FadeIn(nullptr, false, kFade);
}

void _QNWeeklyMatchPanel::Clear()
{
    // Both flags fall together with the challenge, which lets RequestStandings start afresh for
    // the next one.
    _standingsLoaded = false;
    _requestPending = false;
    _challenge = nullptr;
    // A timer left running would call back for a challenge that is gone: the bar would move or a
    // reward would be announced.
    _rewardTimer.Cancel();
    _winsTimer.Cancel();
    _boundaryTimer.Cancel();
    if (auto* spinner = FindSubviewByTag(kSpinnerTag))
        spinner->_visible = false;
    _standingsPart->_visible = false;
}

// ---- answers ----

bool _QNWeeklyMatchPanel::OnStandings(_QNNetworkPacket* packet)
{
    // Takes the packet over, so it is freed on the early return as well as at the end.
    std::unique_ptr<_QNNetworkPacket> owned(packet);
    HideBusy();
    _standingsLoaded = true;
    _requestPending = false;
    // The first number is not used, but it must be read to reach the ones behind it.
    packet->ReadInt();
    const int32_t value1 = packet->ReadInt();
    const int32_t count = packet->ReadInt();
    const int32_t percent = packet->ReadInt();
    const int32_t value3 = packet->ReadInt();
    const int32_t wins = packet->ReadInt();
    const int32_t needed = packet->ReadInt();
    const int32_t claimed = packet->ReadInt();
    const int32_t available = packet->ReadInt();
    // The challenge may have been cleared while the answer was on its way. There is then nothing
    // to write the numbers into.
    if (!_challenge)
        return true;
    // These fields must be set before AnimateWins, because UpdateWinsBar reads the needed wins and
    // the chest counts from the challenge.
    _challenge->_wins = wins;
    _challenge->_winsNeeded = needed;
    _challenge->_chestsClaimed = claimed;
    _challenge->_chestsAvailable = available;
    // Read before it is overwritten: the old number is where the bar starts. With 3 shown before
    // and 5 now, the bar goes from 3 to 5; a negative number means none was shown yet, and the bar
    // stands at 5 at once.
    const int shown = LastShownWins();
    SetLastShownWins(wins);
    AnimateWins(shown >= 0 ? shown : wins, wins);

    std::vector<std::unique_ptr<_QNOnlinePlayer>> entries;
    // The nested packet is read even when count is 0, because the previous winner's packet follows
    // it.
    if (std::unique_ptr<_QNPacket> ranking(packet->ReadPacket()); ranking && count > 0)
    {
        // An entry takes at least 25 bytes, so 250 bytes hold ten at the most. Both the reserve
        // and the loop use the capped number rather than the server's.
        const int64_t n = CappedCount(*ranking, count, kRankingEntryBytes);
        entries.reserve(static_cast<std::size_t>(n));
        for (int64_t i = 0; i < n; ++i)
            entries.push_back(ReadRankingEntry(*ranking));
    }

    // Dropped first, so that an answer without a previous winner hides the card below instead of
    // leaving the last one standing.
    _previousWinner.reset();
    if (std::unique_ptr<_QNPacket> previous(packet->ReadPacket()); previous)
    {
        // Two ids follow each other: this one is kept for OnPreviousWinnerTap, the next is the
        // winner's own.
        _previousCard->_tag = previous->ReadInt();
        _previousWinner = std::make_unique<_QNOnlinePlayer>();
        _previousWinner->SetId(previous->ReadInt());
        _previousWinner->SetName(ReadServerText(*previous).c_str());
        _previousWinner->SetPhoto(ReadServerText(*previous).c_str());
        _previousWinner->SetColor(previous->ReadByte());
        ShowWinner(_previousPhoto, _previousName, *_previousWinner, _previousCard->GetWidth() - 8.0f);
    }
    _previousCard->_visible = _previousWinner != nullptr;

    ShowLeaderboardValues(_values, value1, count, percent, value3);

    // The ranking comes first, since it decides whether the leaderboard is visible and how high
    // the list is, and LayoutStandings measures both.
    BuildRanking(std::move(entries));
    LayoutStandings();
    UpdateState();
    PostChanged();
    return true;
}

void _QNWeeklyMatchPanel::BuildRanking(std::vector<std::unique_ptr<_QNOnlinePlayer>> entries)
{
    _leaderboard->_visible = !entries.empty();
    // Rows are made as they come into view: what they show is taken now.
    const _QNMyPlayer* me = Me();
    // Kept apart from the id, so that an entry with id 0 is not marked as the player's own while
    // nobody is signed in.
    const bool signedIn = me != nullptr;
    const auto myId = signedIn ? me->GetId() : 0;
    // False from the very moment the challenge ends, and then no row gets a watch eye.
    const bool running = _challenge && CurrentTime() < _challenge->GetChallengeEnd();
    // The values are captured by copy because the list calls this later, long after the locals
    // here are gone. Only `this` is a pointer, so the panel must outlive the list's use of it.
    _rankingList->SetEntries(std::move(entries), [this, signedIn, myId, running](const _QNOnlinePlayer& entry, int index,
                                                                                 float width, float shownFor) {
        _QNRankingRowLook look;
        look.eye = running;
        look.own = signedIn && myId == entry.GetId();
        look.shownFor = shownFor;
        // Each row gets callbacks of its own. MakeRankingRow takes both over and frees the watch
        // callback when the row has no eye.
        return MakeRankingRow(
            entry, index, width, look,
            new _QNDefaultTouchCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnPlayerTap),
            new _QNDefaultTouchCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnWatchTap));
    });
}

// The answer to OnClaimReward. The numbers are copied before the packet is deleted, which happens
// ahead of the challenge check so that both ways out free it.
bool _QNWeeklyMatchPanel::OnRewardClaimed(_QNNetworkPacket* packet)
{
    const int32_t wins = packet->ReadInt();
    const int32_t needed = packet->ReadInt();
    const int32_t claimed = packet->ReadInt();
    delete packet;
    if (!_challenge)
        return true;
    _challenge->_winsNeeded = needed;
    _challenge->_chestsClaimed = claimed;
    // Remembered so that the next standings animate from this number and not from the one before
    // the claim.
    SetLastShownWins(wins);
    // Equal arguments redraw the bar without growth. The same call withdraws the claimed reward
    // and shows "Completed" if no chest is left.
    UpdateWinsBar(wins, wins);
    return true;
}

bool _QNWeeklyMatchPanel::OnRoomPreview(_QNNetworkPacket* packet)
{
    // Read before the packet is deleted; the room is opened only if there is a server manager.
    const int32_t room = packet->ReadInt();
    delete packet;
    if (g_QNServerManager)
        g_QNServerManager->OpenRoomPreview(room);
    return true;
}

// ---- taps ----

bool _QNWeeklyMatchPanel::OnClaimReward(_QNGUIComponent*)
{
    // A tap counts only between ShowRewardReady and the next UpdateWinsBar, which is when
    // _rewardReady is set.
    if (!_rewardReady || !_challenge || !g_QNNetworkClient)
        return true;
    screens::PlaySound("restore_timer");
    // The handler goes in ahead of the claim, as in RequestStandings, so that the answer finds it.
    g_QNNetworkClient->AddHandler(kPacketClaimed,
                                  new _QNPacketCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnRewardClaimed));
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteInt(static_cast<int32_t>(_challenge->GetId()));
    g_QNNetworkClient->Send(kPacketClaim, packet);
    return true;
}

bool _QNWeeklyMatchPanel::OnPreviousWinnerTap(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (!g_QNNetworkClient)
        return true;
    auto* packet = new _QNNetworkPacket(64);
    // The id came with the last standings and has waited in the card's tag since.
    packet->WriteInt(_previousCard->_tag);
    g_QNNetworkClient->Send(kPacketPreviousChallenge, packet);
    return true;
}

bool _QNWeeklyMatchPanel::OnPlayerTap(_QNGUIComponent* sender)
{
    // The sender is the tapped row, and its tag is the player's id.
    RequestProfile(sender);
    return true;
}

bool _QNWeeklyMatchPanel::OnWatchTap(_QNGUIComponent* sender)
{
    screens::PlaySound("button_sound");
    // The sign of the watch id chooses the way. -42 opens room 42 directly, 42 is sent to the
    // server, whose answer names the room to OnRoomPreview, and 0 does nothing.
    const int32_t id = sender ? sender->_tag : 0;
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow. It is left
    // out here and fails the next test too, so nothing happens.
    if (id < 0 && id != INT32_MIN)
    {
        if (g_QNServerManager)
            g_QNServerManager->OpenRoomPreview(-id);
    }
    else if (id > 0 && g_QNNetworkClient)
    {
        g_QNNetworkClient->AddHandler(kPacketRoom,
                                      new _QNPacketCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnRoomPreview));
        auto* packet = new _QNNetworkPacket(64);
        packet->WriteInt(id);
        g_QNNetworkClient->Send(kPacketWatch, packet);
    }
    return true;
}

// ---- the wins bar ----

void _QNWeeklyMatchPanel::AnimateWins(int from, int to)
{
    // A step already waiting is left alone. OnWinsShown reads the last wins only when it runs, so
    // it picks up a newer number by itself.
    if (_winsTimer.IsActive())
        return;
    // The old number is shown first and without movement, so the player sees where the bar starts.
    // With 3 of 10 wins growing to 5, it stands at 30% and goes to 50% after kShowDelay.
    UpdateWinsBar(from, from);
    if (from == to || !g_QNTimerManager)
        return;
    // OnWinsShown has no argument for the start, so it is kept in a member.
    _winsFrom = from;
    _winsTimer = g_QNTimerManager->Schedule(
        new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnWinsShown), nullptr, false, kShowDelay);
}

void _QNWeeklyMatchPanel::OnWinsShown(void*)
{
    // Lets go of the timer that has just fired, since AnimateWins refuses to start while
    // _winsTimer is active.
    _winsTimer.Reset();
    const int from = _winsFrom;
    int to = from;
    // Only a growth plays the sound and moves the bar; otherwise both ends stay the same.
    if (from < LastShownWins())
    {
        screens::PlaySound("score_counter");
        to = LastShownWins();
    }
    UpdateWinsBar(from, to);
}

// Draws the bar at `shown` and lets it grow to `target`. Each call withdraws a reward that was on
// offer, with its pulses and colours, and a full bar earns it again through _rewardTimer. Equal
// arguments give a still bar.
void _QNWeeklyMatchPanel::UpdateWinsBar(int shown, int target)
{
    if (!_challenge)
        return;
    // Ends the call that ShowRewardReady started on the chest.
    _chestIcon->StopPulse();
    const int needed = _challenge->_winsNeeded;
    // Full unless the branch below finds a number to divide by, which serves the completed state
    // and a chest that needs no wins.
    float targetFraction = 1.0f, startFraction = 1.0f;
    if (_challenge->_chestsClaimed < _challenge->_chestsAvailable)
    {
        char caption[48];
        // Held between 0 and the needed wins: 12 of 10 reads "10/10", and -1 reads "0/10".
        std::snprintf(caption, sizeof caption, "%d/%d", std::min(needed, std::max(target, 0)), needed);
        _barButton->SetText(caption, 1, 1);
        // Takes back the colours and the pulse that ShowRewardReady or the completed state left on
        // the fill.
        _barFill->StopAllAnimations();
        _barFill->SetSaturation(0.0f);
        _barFill->SetBrightness(0.0f);
        _barFill->SetPartsHue(0.0f);
        // The visibility still comes from the previous call, as it is set again only further down.
        // A bar that was empty until now therefore grows without a flash.
        if (shown < target && _barFill->_visible)
        {
            _QNGUIPulseAnimation* flash = _barFill->Pulse();
            flash->_period = 0.3f;
            flash->_brightnessAmplitude = 0.75f;
            flash->_pulseBrightness = true;
            flash->SetDuration(0.3f);
        }
        if (target >= needed && g_QNTimerManager)
        {
            // An earlier timer is cancelled first, so two calls in a row still announce the reward
            // once.
            _rewardTimer.Cancel();
            _rewardTimer = g_QNTimerManager->Schedule(
                new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::ShowRewardReady), nullptr, false,
                kShowDelay);
        }
        // No wins needed: a full bar, and nothing to divide by.
        if (needed > 0)
        {
            // With 3 shown, a target of 5 and 10 needed, the bar goes from 0.3 to 0.5. A target of
            // 12 is held at 1.0, so the fill never leaves its frame.
            targetFraction = std::min(static_cast<float>(std::max(target, 0)) / static_cast<float>(needed), 1.0f);
            startFraction = std::min(static_cast<float>(std::max(shown, 0)) / static_cast<float>(needed), 1.0f);
        }
    }
    else
    {
        // All chests are claimed, so a reward still waiting to be announced must not appear.
        _rewardTimer.Cancel();
        _barButton->SetText(screens::Text("Completed"), 1, 1);
        _barFill->StopAllAnimations();
        _barFill->SetPartsHue(0.0f);
        _barFill->SetSaturation(-1.0f);
        _barFill->SetBrightness(0.5f);
    }
    // Comes off in every case. While the bar grows nothing can be claimed; ShowRewardReady
    // switches both back on.
    _rewardReady = false;
    _barButton->_enabled = false;
    _barButton->StopAllAnimations();
    // An empty bar shows no fill at all, since the least width of 12 would look like progress.
    _barFill->_visible = targetFraction > 0.01f;
    const float room = _barFrame->GetWidth() - TabletOrPhone(10.0f, 8.0f);
    // In a tablet frame 464 wide the room is 454, so 0.3 gives 136.2 and 0.5 gives 227. Small
    // fractions are raised to 12, the width of the caps.
    const float startWidth = std::max(12.0f, startFraction * room);
    _barTargetWidth = std::max(12.0f, targetFraction * room);
    _barFill->SetSize(startWidth, _barFill->GetHeight());
    // Equal fractions give equal widths, and two fractions below the least width both give 12.
    // There is then nothing to animate.
    if (_barTargetWidth != startWidth)
        _barFill->ResizeTo(nullptr, _barTargetWidth, _barFill->GetHeight(), kBarResize);
}

void _QNWeeklyMatchPanel::ShowRewardReady(void*)
{
    _rewardTimer.Reset();
    // Checked again because the challenge may have changed during the delay: another answer can
    // have raised the claimed chests to the available ones.
    if (!_challenge || _challenge->_chestsClaimed >= _challenge->_chestsAvailable)
        return;
    _barFill->SetPartsHue(-0.27f);
    _barFill->SetBrightness(-0.2f);
    // Brightness alone pulses on the fill. Scaling it would disturb the width that stands for the
    // progress.
    _QNGUIPulseAnimation* fill = CallingPulse(_barFill);
    fill->_brightnessAmplitude = 0.75f;
    fill->_pulseBrightness = true;
    _barButton->SetText(screens::Text("GetReward"), 1, 1);
    // The two go together: the button lets the tap through, and OnClaimReward checks _rewardReady.
    _barButton->_enabled = true;
    _rewardReady = true;
    // Chest and button swell in the same rhythm, evenly in both directions to keep their shape,
    // and the chest also brightens. UpdateWinsBar stops both pulses.
    for (_QNGUIComponent* target : {static_cast<_QNGUIComponent*>(_chestIcon), static_cast<_QNGUIComponent*>(_barButton)})
    {
        _QNGUIPulseAnimation* call = CallingPulse(target);
        call->_scaleAmplitude[0] = call->_scaleAmplitude[1] = 0.25f;
        call->_pulseScale = true;
        if (target == _chestIcon)
        {
            call->_brightnessAmplitude = 0.5f;
            call->_pulseBrightness = true;
        }
    }
}
