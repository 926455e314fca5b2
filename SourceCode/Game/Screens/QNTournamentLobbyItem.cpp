/*
 * Draws one tournament as a row of the lobby list and turns taps on it into server requests. The
 * constructor builds every part once; Refresh then hides the optional ones and shows those that
 * fit the record's state: open for registration, running, finished with a winner, or canceled.
 * Update keeps the countdown going between refreshes. Information and play requests are sent
 * straight from the row, while registering and cancelling first ask the player, and the answer
 * goes to the page and not back to the row.
 */
#include "QNTournamentLobbyItem.h"

#include "QNCallback.h"
#include "QNClock.h"
#include "QNDevicePair.h"
#include "QNGUIButton.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNNickname.h"
#include "QNOnlinePlayer.h"
#include "QNScreensCommon.h"
#include "QNTextFit.h"
#include "QNTournament.h"
#include "QNTournamentLobbyPage.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kTextAlpha = 230.0f;

// The answer to a row's register or cancel question, bound to what the player was asked about.
class TournamentAnswer : public _QNCallback
{
public:
    TournamentAnswer(const _QNTournamentLobbyPage::Token& page, int64_t id, int packetType, int32_t fee)
        : _page(page), _id(id), _packetType(packetType), _fee(fee)
    {
    }
    void Invoke(void* button) override
    {
        // The page can be gone by the time the player answers. The token then no longer locks, or
        // holds null, and the answer is dropped. Just the button tagged 1 confirms.
        const auto page = _page.lock();
        if (page && *page && button && static_cast<_QNGUIComponent*>(button)->_tag == 1)
            (*page)->SendConfirmed(_id, _packetType, _fee);
    }
    void* GetTarget() const override
    {
        const auto page = _page.lock();
        return page ? *page : nullptr;
    }

private:
    std::weak_ptr<_QNTournamentLobbyPage*> _page;
    int64_t _id;
    int _packetType;
    int32_t _fee;
};

// The id goes out as a 32-bit Int, so its upper half is cut off. Without a network client the tap
// does nothing.
void SendWithId(int type, int64_t id)
{
    if (!g_QNNetworkClient)
        return;
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteInt(static_cast<int32_t>(id));
    g_QNNetworkClient->Send(type, packet);
}

}  // namespace

_QNTournamentLobbyItem::_QNTournamentLobbyItem(_QNTournamentLobbyPage* page, float width, float height) : _page(page)
{
    SetSize(width, height);
    const float inset = TabletOrPhone(10.0f, 5.0f);

    _rowButton = new _QNGUIButton();
    _rowButton->_swallowTouches = false;
    _rowButton->_visible = false;
    _rowButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNTournamentLobbyItem>(this, &_QNTournamentLobbyItem::OnInfoTap));
    AddSubview(_rowButton);
    _rowButton->FillParent();

    _greenButton = new _QNGreenButton(TabletOrPhone(static_cast<int>(kGreenStandard), static_cast<int>(kGreenAlert)));
    _greenButton->_swallowTouches = false;
    _greenButton->SetText(screens::Text("play"), 1, 1);
    _greenButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNTournamentLobbyItem>(this, &_QNTournamentLobbyItem::OnActionTap));
    AddSubview(_greenButton);
    _greenButton->SetAlignment(kLayoutLeft | kLayoutCenterY, inset, 0.0f);

    // The row is split into two lines, the name above and the countdown or status below. A height
    // of 45 gives two lines of 22.
    const float line = std::floor(height / 2.0f);
    _nameText = MakeText("2", 0);
    _nameText->SetSize(width, line);
    _countdownText = MakeText("1", 0);
    _countdownText->SetSize(TabletOrPhone(250.0f, 125.0f), line);
    // A status is part of the row's tap: it answers taps itself, so that it reads as what a tap on
    // it reaches. A countdown takes none.
    _countdownText->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNTournamentLobbyItem>(this, &_QNTournamentLobbyItem::OnInfoTap));

    const float textWidth = TabletOrPhone(150.0f, 75.0f);
    const float textHeight = TabletOrPhone(18.0f, 12.0f);
    const float down = TabletOrPhone(2.0f, 1.0f);
    _playersText = MakeText("1", 2);
    _playersText->SetSize(textWidth, textHeight);
    _playersText->SetAlignment(kLayoutRight | kLayoutTop, inset, down);
    _feeText = MakeText("1", 2);
    _feeText->SetSize(textWidth, textHeight);
    _feeText->SetAlignment(kLayoutRight | kLayoutBottom, inset, down);

    _winnerLabel = MakeText("1", 2);
    _winnerLabel->SetText(screens::Text("Winner"));
    // Fitted once, as the label's text never changes. Refresh reuses this width and adapts the
    // height alone.
    _winnerLabel->FitToWidth(9999.0f);

    _nickname = new _QNNickname();
    _nickname->_enabled = true;
    _nickname->_touchable = true;
    _nickname->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNLobbyItem>(this, &_QNLobbyItem::OnPlayerTap));
    AddSubview(_nickname);
    _nickname->SetAlignment(kLayoutRight | kLayoutTop, inset, TabletOrPhone(2.0f, 0.0f));
}

_QNGUITextBox* _QNTournamentLobbyItem::MakeText(const char* font, int alignment)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, TabletOrPhone(18, 12));
    text->SetColor(255, 255, 255, kTextAlpha);
    // The registration and running tints lighten the row: an outline keeps the texts readable.
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 150);
    text->SetHorizontalAlignment(alignment);
    text->SetVerticalAlignment(1);
    AddSubview(text);
    return text;
}

// The cast is unchecked, so this row must be given no record but a _QNTournament. A null record
// stays null, and the callers test for it.
_QNTournament* _QNTournamentLobbyItem::GetTournament() const
{
    return static_cast<_QNTournament*>(_record);
}

// Signed out there is no session to compare with, and the answer is false.
bool _QNTournamentLobbyItem::IsRegistered(const _QNTournament& record)
{
    const _QNMyPlayer* me = screens::IsSignedIn() ? g_QNNetworkClient->_session : nullptr;
    return me && record.GetRegisteredCount() >= 1 && record.IsRegistered(static_cast<int32_t>(me->GetId()));
}

// Writes hours, minutes and seconds with at least two digits each: 3725 gives 01:02:05. Hours are
// not wrapped into days, so 360000 gives 100:00:00. Negative time counts as zero.
std::string _QNTournamentLobbyItem::CountdownText(const _QNTournament& record, long long seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[160];
    std::snprintf(text, sizeof text, "%s %.2lld:%.2lld:%.2lld", screens::Text(record.GetType() == 1 ? "ToClose" : "ToStart"),
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

void _QNTournamentLobbyItem::ShowCountdown(long long seconds)
{
    if (const _QNTournament* record = GetTournament())
        _countdownText->SetText(CountdownText(*record, seconds).c_str());
}

void _QNTournamentLobbyItem::SetStatus(const char* key)
{
    // No green button stands in front of a status row, so the name moves to the left margin.
    // Refresh measures the room for the name from this position and must do so after this call.
    _nameText->SetPosition(TabletOrPhone(10.0f, 5.0f), _nameText->GetY());
    _countdownText->SetText(screens::Text(key));
    _countdownText->_visible = true;
    _countdownText->_enabled = _countdownText->_touchable = true;
}

void _QNTournamentLobbyItem::Refresh()
{
    _QNTournament* record = GetTournament();
    if (!record)
        return;
    const float inset = TabletOrPhone(10.0f, 5.0f);
    // Parts shown for an earlier state must not linger, so everything optional starts hidden and
    // each branch below turns on what it needs.
    for (_QNGUIComponent* part : {static_cast<_QNGUIComponent*>(_playersText), static_cast<_QNGUIComponent*>(_nickname),
                                  static_cast<_QNGUIComponent*>(_greenButton), static_cast<_QNGUIComponent*>(_feeText),
                                  static_cast<_QNGUIComponent*>(_countdownText),
                                  static_cast<_QNGUIComponent*>(_winnerLabel)})
        part->_visible = false;
    _countdownText->_enabled = _countdownText->_touchable = false;
    _rowButton->_visible = true;
    // A finished tournament moves this text to the lower line for the reward; this puts it back.
    _playersText->SetAlignment(kLayoutRight | kLayoutTop, inset, TabletOrPhone(2.0f, 1.0f));
    const float line = _nameText->GetHeight();
    const float top = std::floor(GetHeight() / 2.0f) - line;
    // Leaves room for the green button even while it is hidden; SetStatus takes that room back.
    _nameText->SetPosition(inset + _greenButton->GetWidth() + 10.0f, top);
    // OnInfoTap sends this tag as the tournament's id.
    _tag = static_cast<int>(record->GetId());
    // Zeros stand as the default, for a record without a start time or with less than a second to
    // go.
    ShowCountdown(0);

    const bool registered = IsRegistered(*record);
    if (!record->IsFinished() && !record->IsStarted())
    {
        const double left = static_cast<double>(record->GetStartTime()) - _QNClock::Now();
        if (record->GetStartTime() != 0.0f && left >= 1.0)
            ShowCountdown(std::llround(left));
        char players[160];
        // Type 0 shows just the number registered, as in "Players 12"; the other types add the
        // maximum, as in "Players 12/64".
        if (record->GetType() != 0)
            std::snprintf(players, sizeof players, "%s %d/%d", screens::Text("Players"), record->GetRegisteredCount(),
                          record->GetMaxPlayers());
        else
            std::snprintf(players, sizeof players, "%s %d", screens::Text("Players"), record->GetRegisteredCount());
        _playersText->SetText(players);
        _playersText->_visible = true;
        _greenButton->SetText(screens::Text(registered ? "Cancel" : "Register"), 1, 1);
        // The disabled look merely sets Cancel apart from Register. The button still takes taps,
        // and OnActionTap handles both.
        _greenButton->SetLook(registered ? kGreenLookDisabled : kGreenLookEnabled);
        _feeText->SetText(screens::Format("Fee", {record->GetFee()}).c_str());
        _greenButton->_visible = _feeText->_visible = _countdownText->_visible = true;
        _rowButton->_visible = false;
    }
    else if (!record->IsFinished())
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s %d", screens::Text("Players"), record->GetRegisteredCount());
        _playersText->SetText(text);
        std::snprintf(text, sizeof text, "%s %d/%d", screens::Text("Tour"), record->GetRound(), record->GetRounds());
        _feeText->SetText(text);
        _playersText->_visible = _feeText->_visible = true;
        const _QNMyPlayer* me = screens::IsSignedIn() ? g_QNNetworkClient->_session : nullptr;
        // The play button needs a registered player who is in the current pairs while the round is
        // not paused. Other registered players see that they wait for the round, and everybody
        // else that it is ongoing.
        if (registered && !record->IsRoundPaused() && me && record->IsInPairs(static_cast<int32_t>(me->GetId())))
        {
            _rowButton->_visible = false;
            _greenButton->SetText(screens::Text("play"), 1, 1);
            _greenButton->SetLook(kGreenLookEnabled);
            _greenButton->_visible = true;
            _countdownText->_visible = false;
        }
        else
            SetStatus(registered ? "WaitingTourStart" : "Ongoing");
    }
    else if (record->GetWinnerId() >= 1)
    {
        SetStatus("Finished");
        // The reward takes the lower line; the winner's name the upper one.
        _playersText->SetAlignment(kLayoutRight | kLayoutBottom, inset, TabletOrPhone(2.0f, 1.0f));
        _playersText->SetText(screens::Format("Reward", {record->GetReward()}).c_str());
        _playersText->_visible = true;
        _nickname->_tag = record->GetWinnerId();
        const std::array<float, 4> colour = _QNOnlinePlayer::GetColorRGBA(record->GetWinnerColor());
        std::copy(colour.begin(), colour.end(), _nickname->_textColor);
        // The name keeps at most half the row, so the tournament's own name stays readable.
        _nickname->SetText(record->GetWinnerName().c_str(), TabletOrPhone(18, 12), false);
        if (_QNGUITextBox* shown = _nickname->GetTextBox(); _nickname->GetWidth() > GetWidth() / 2.0f)
        {
            ShowShortened(shown, record->GetWinnerName().c_str(), GetWidth() / 2.0f - inset);
            // Copied, then set through the nickname itself, so that its width, which places the
            // label below, belongs to the shortened name.
            const std::string shortened = shown->GetText() ? shown->GetText() : "";
            _nickname->SetText(shortened.c_str(), TabletOrPhone(18, 12), false);
        }
        _nickname->_visible = true;
        _winnerLabel->_visible = true;
        // Laid out from the right edge inwards. On a phone, with a row of 300, a nickname of 100
        // and a label of 40, labelRight is 5 + 100 + 3 = 108 and labelLeft is 300 - 108 - 40 =
        // 152. The tournament's name at 5 then gets 152 - 5 - 5 = 142.
        const float labelRight = inset + _nickname->GetWidth() + TabletOrPhone(5.0f, 3.0f);
        _winnerLabel->SetAlignment(kLayoutRight | kLayoutTop, labelRight, _nickname->GetMarginY());
        _winnerLabel->SetSize(_winnerLabel->GetWidth(), _nickname->GetHeight());
        const float labelLeft = GetWidth() - labelRight - _winnerLabel->GetWidth();
        ShowShortened(_nameText, record->GetName().c_str(), labelLeft - _nameText->GetX() - 5.0f);
    }
    else
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s %d", screens::Text("Players"), record->GetFinalPlayers());
        _playersText->SetText(text);
        _playersText->_visible = true;
        SetStatus("Canceled");
    }
    // In the other states the name ends before the players text. On a phone row of 300 that text
    // starts at 300 - 5 - 75 = 220, which leaves a name at 5 a width of 210.
    if (!(record->IsFinished() && record->GetWinnerId() >= 1))
    {
        const float playersLeft = GetWidth() - inset - _playersText->GetWidth();
        ShowShortened(_nameText, record->GetName().c_str(), playersLeft - _nameText->GetX() - 5.0f);
    }
    // Placed last, since SetStatus may have moved the name it lines up with.
    _countdownText->SetPosition(_nameText->GetX(), top + line);
}

void _QNTournamentLobbyItem::Update(float seconds)
{
    _QNLobbyItem::Update(seconds);
    _QNTournament* record = GetTournament();
    // The countdown runs just before the start; a start time of zero means there is nothing to
    // count.
    if (!record || record->IsFinished() || record->IsStarted() || record->GetStartTime() == 0.0f)
        return;
    const float now = _QNClock::Now();
    // Called with each update, but the text changes at most once a second.
    if (now - _lastTick < 1.0f)
        return;
    _lastTick = now;
    const long long left = std::llround(static_cast<double>(record->GetStartTime()) - now);
    // Clearing the start time ends the ticking through the test above. At 0.4 seconds past the
    // start the value still rounds to 0, so the zeros get shown first.
    if (left < 0)
        record->SetStartTime(0.0f);
    else
        ShowCountdown(left);
}

bool _QNTournamentLobbyItem::OnInfoTap(_QNGUIComponent*)
{
    if (GetTournament())
        SendWithId(kPacketInfo, _tag);
    return true;
}

bool _QNTournamentLobbyItem::OnActionTap(_QNGUIComponent*)
{
    const _QNTournament* record = GetTournament();
    if (!record || record->IsFinished())
        return true;
    const bool registered = IsRegistered(*record);
    // For a registered player the same button means play once the tournament runs, and cancel
    // before that.
    if (registered && record->IsStarted())
    {
        SendWithId(kPacketPlay, record->GetId());
        return true;
    }
    // A running tournament takes no new players, and a question needs both the manager to show it
    // and the page to receive its answer.
    if (record->IsStarted() || !g_QNGUIManager || !_page)
        return true;
    screens::PlaySound("request");
    const int32_t fee = record->GetFee();
    // The id, the packet type and the fee are copied now. The row may show another record when the
    // player answers, and the request still matches the question.
    auto* answer = new TournamentAnswer(_page->GetToken(), record->GetId(),
                                        registered ? kPacketCancel : kPacketRegister, fee);
    if (registered)
        g_QNGUIManager->ShowMessageAlert(screens::Text("AlertWarning"), screens::Text("TournamentCancel"),
                                         screens::Text("Cancel"), screens::Text("Yes"), answer, 0);
    else
        g_QNGUIManager->ShowMessageAlert(screens::Text("AlertConfirmation"),
                                         screens::FormatCount("TournamentRegistration", fee, {fee}).c_str(),
                                         screens::Text("Cancel"), screens::Text("Yes"), answer, 0);
    return true;
}
