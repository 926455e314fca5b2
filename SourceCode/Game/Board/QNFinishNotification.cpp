/*
 * Builds and runs the screen shown after a match: both player plates, the result, and buttons for
 * statistics, revenge and friendship. BuildUI adds the plates, then calls BuildResult, then adds
 * just the buttons this match allows; a button pointer left null tells the handlers that the
 * action is not on offer. Taps, bus events and one network packet then meet in the buttons' _tag,
 * which records who has asked: kNothingAsked, kAsked or kTheyAsked. Side 0 is the near player and
 * side 1 the opponent throughout.
 */
#include "QNFinishNotification.h"

#include "QNBackButton.h"
#include "QNBasePlayer.h"
#include "QNBlinkEffect.h"
#include "QNBoardSound.h"
#include "QNBoardText.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFinishReason.h"
#include "QNFormat.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameDescription.h"
#include "QNGameMode.h"
#include "QNGameServices.h"
#include "QNGreenButton.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNMatch.h"
#include "QNMatchCounter.h"
#include "QNMatchStatistics.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPlayerStandard.h"
#include "QNQuestionMark.h"
#include "QNStartEvent.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using Touch = _QNDefaultTouchCallback<_QNFinishGameNotification>;
using Callback = _QNDefaultCallback<_QNFinishGameNotification>;

constexpr float kToastSeconds = 5.0f;

// The signed-in account, if any.
const _QNMyPlayer* Account()
{
    return GameServices().GetSignedInPlayer();
}

// False without a signed-in account or an opponent, so callers that must tell "not a friend" from
// "nobody to ask" check both for themselves.
bool IsOpponentFriend(const _QNMatch& match)
{
    const _QNMyPlayer* account = Account();
    const _QNBasePlayer* opponent = match.PlayerOfSide(1);
    return account != nullptr && opponent != nullptr && account->IsFriend(static_cast<int>(opponent->GetId()));
}

// The format must suit the overload: a floating-point conversion here, an integer one in the int
// version. With "%+.2f", 1.5 becomes "+1.50". Text beyond 63 characters is cut off.
std::string Signed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Signed(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Values without a case of their own, 1 among them, take the default glyph.
const char* MedalGlyph(int extra)
{
    switch (extra)
    {
    case 0: return "⟶";
    case 2: return "⟷";
    case 3: return "⟳";
    default: return "⟴";
    }
}

}  // namespace

_QNFinishGameNotification::_QNFinishGameNotification()
{
    _plateAnchors[0][0] = TabletOrPhone(210.0f, 97.0f);
    _plateAnchors[0][1] = TabletOrPhone(320.0f, 158.0f);
    _plateAnchors[1][0] = TabletOrPhone(210.0f, 97.0f);
    _plateAnchors[1][1] = TabletOrPhone(320.0f, 158.0f);
    _backButton = new _QNBackButton;
    _backButton->SetTouchUpInsideCallback(new Touch(this, &_QNFinishGameNotification::Leave));
    AddSubview(_backButton);
    // Without a bus the screen still opens and can be left, but it hears nothing of leaving users,
    // revenge offers or new friends.
    if (g_QNEventBus == nullptr)
        return;
    g_QNEventBus->Subscribe(kBusUserLeft, new Callback(this, &_QNFinishGameNotification::OnUserLeft));
    g_QNEventBus->Subscribe(kBusRevengeAsked, new Callback(this, &_QNFinishGameNotification::OnRevengeOffered));
    g_QNEventBus->Subscribe(kEventFriendChanged, new Callback(this, &_QNFinishGameNotification::OnFriendsChanged));
}

// Every registration made with this pointer has to end here, or a later event would call into a
// deleted screen. _packetHandler is set only where BuildUI added the handler, so nothing is
// removed that was never added.
_QNFinishGameNotification::~_QNFinishGameNotification()
{
    if (_packetHandler && g_QNNetworkClient != nullptr)
        g_QNNetworkClient->RemoveHandler(kFriendRequestReceived, this);
    if (g_QNEventBus == nullptr)
        return;
    for (int event : {static_cast<int>(kBusUserLeft), static_cast<int>(kBusRevengeAsked),
                      static_cast<int>(kEventFriendChanged)})
        g_QNEventBus->Unsubscribe(event, this);
}

// Gives an empty string for null. "{Al}#1" becomes "(Al)№1". Working byte by byte is fine for
// UTF-8, since the three marks are ASCII and never occur inside a multi-byte character.
std::string _QNFinishGameNotification::PlainName(const char* name)
{
    // Hyper texts read "{target}shown#" as a link: names never carry its marks.
    std::string plain;
    for (const char* c = name != nullptr ? name : ""; *c != '\0'; ++c)
    {
        switch (*c)
        {
        case '{': plain += '('; break;
        case '}': plain += ')'; break;
        case '#': plain += "\xE2\x84\x96"; break;  // the numero sign
        default: plain += *c; break;
        }
    }
    return plain;
}

// Picks a sentence by finish reason and puts one player's name in it. A draw, or a reason without
// a case, gives an empty string.
std::string _QNFinishGameNotification::ExplanationText()
{
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr)
        return {};
    const int winner = match->_winner == 1 ? 1 : 0;
    const char* key = nullptr;
    // The sentence is about the loser unless the match was played out. If side 0 wins because the
    // other surrendered, winner is 0 and side 1 is named; if side 0 wins on the board, side is set
    // back to 0.
    int side = 1 - winner;
    switch (match->_finishReason)
    {
    case _QNFinishReason::PlayedOut:
        key = "Match_result_default";
        side = winner;
        break;
    case _QNFinishReason::Surrendered: key = "Match_result_lose"; break;
    case _QNFinishReason::MatchLeft:
    case _QNFinishReason::Exit: key = "Match_result_exit"; break;
    case _QNFinishReason::DoubleDeclined: key = "Match_result_declined"; break;
    case _QNFinishReason::TimeOut: key = "Match_result_timeout"; break;
    case _QNFinishReason::NoShow: key = "Match_result_did_not_appear"; break;
    default: return {};
    }
    const _QNBasePlayer* player = match->PlayerOfSide(side);
    const std::string name = PlainName(player != nullptr ? player->GetName() : nullptr);
    return BoardText(key, {name.c_str()});
}

// Works as a series of early exits, each leaving out the buttons that follow. A draw gets plates
// and result but no buttons, a watched match that is no replay also gets none, and a replay can
// get statistics only.
void _QNFinishGameNotification::BuildUI()
{
    _QNBaseGameNotification::BuildUI();
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr)
        return;
    const int mode = match->_mode;
    SetTitle(LookupText(match->_winner == 0 ? "Victory" : "GameOver"));
    if (match->IsOnline())
    {
        _matchIdText = new _QNGUITextBox;
        _matchIdText->SetFont("1", TabletOrPhone(15, 11));
        // Faint, yet 4.5:1 against the dark green felt (at alpha 60 it read about 2:1).
        _matchIdText->SetColor(255, 255, 255, 150);
        char text[32];
        std::snprintf(text, sizeof text, "#%lld", static_cast<long long>(match->GetMatchId()));
        _matchIdText->SetText(text);
        _matchIdText->FitToWidth(9999);
        _matchIdText->SetCenter(std::trunc(_contentPanel->GetWidth() * 0.5f), TabletOrPhone(86.0f, 45.0f));
        _contentPanel->AddSubview(_matchIdText);
    }
    AddPlayer(0, match->PlayerOfSide(0), mode, false);
    AddPlayer(1, match->PlayerOfSide(1), mode, false);
    // Comes before the draw check because a draw needs its result text too.
    BuildResult();
    if (match->_finishReason == _QNFinishReason::Draw)
        return;
    if (_QNPlayerStandard* winner = _plates[match->_winner == 1 ? 1 : 0])
        winner->ShowWinner();
    if (match->_viewOnly && !match->_replay)
        return;

    const _QNPlayerStandard* plate = _plates[0];
    // The button row hangs below the near player's plate: y is the centre line shared by the
    // buttons, and x is the middle of that plate.
    const float y = plate->GetMarginY() + plate->GetHeight() + TabletOrPhone(10.0f, 2.0f);
    const float x = std::trunc(plate->GetMarginX() + plate->GetWidth() * 0.5f);
    // Only the look is grey: these buttons still take taps. Grey() is what really switches a
    // button off, by clearing _enabled as well.
    const int grey = TabletOrPhone(kGreenMenu, kGreenAlert) | kGreenLookDisabled;
    if (mode != _QNGameMode::Nearby && match->_finishReason != _QNFinishReason::NoShow)
    {
        _statisticsButton = new _QNGreenButton(grey);
        _statisticsButton->SetText(LookupText("Match_result_view_statistics"), 1, 1);
        _statisticsButton->SetTouchUpInsideCallback(new Touch(this, &_QNFinishGameNotification::OnStatisticsTapped));
        _contentPanel->AddSubview(_statisticsButton);
        _statisticsButton->SetCenter(std::trunc(_contentPanel->GetWidth() * 0.5f), y);
    }
    if (match->_replay)
        return;
    const bool offline = mode == _QNGameMode::Computer || mode == _QNGameMode::ComputerOnly;
    // Games against the computer offer revenge whatever _revenge says. For the others 0 means no
    // button, and 2 means a grey one that still answers a tap with the "NotEnoughMoneyForRevenge"
    // toast.
    if (offline || match->_revenge != 0)
    {
        int style = TabletOrPhone(kGreenMenu, kGreenAlert);
        if (!offline && match->_revenge == 2)
            style |= kGreenLookDisabled;
        _revengeButton = new _QNGreenButton(style);
        _revengeButton->SetText(LookupText("Revenge"), 1, 1);
        _revengeButton->SetTouchUpInsideCallback(new Touch(this, &_QNFinishGameNotification::OnRevengeTapped));
        _contentPanel->AddSubview(_revengeButton);
        _revengeButton->SetCenter(x, y);
    }
    if (match->IsOnline() && Account() != nullptr && match->PlayerOfSide(1) != nullptr && !IsOpponentFriend(*match))
    {
        _addFriendButton = new _QNGreenButton(grey);
        _addFriendButton->SetText(LookupText("AddFriendSmart"), 1, 1);
        _addFriendButton->SetTouchUpInsideCallback(new Touch(this, &_QNFinishGameNotification::OnAddFriendTapped));
        _contentPanel->AddSubview(_addFriendButton);
        const float width = _addFriendButton->GetWidth();
        const float height = _addFriendButton->GetHeight();
        // Mirrors the revenge button on the other side of the panel. With x at 158 and a width of
        // 100 the right margin is 108, which puts the button's centre 158 from the right edge.
        _addFriendButton->SetAlignment(kLayoutRight | kLayoutTop, x - std::trunc(width * 0.5f),
                                       y - std::trunc(height * 0.5f));
        // The request arrives through the global handlers' registration of its packet.
        if (g_QNNetworkClient != nullptr && g_QNNetworkClient->FindDescriptor(kFriendRequestReceived) != nullptr)
        {
            g_QNNetworkClient->AddHandler(kFriendRequestReceived, new _QNPacketCallback<_QNFinishGameNotification>(
                                                                      this, &_QNFinishGameNotification::OnFriendRequest));
            _packetHandler = true;
        }
    }
}

// Fills the middle of the screen according to the kind of game. An own online money match gets
// lines for its changes, a tournament match a verdict and perhaps a prize, and a watched, offline
// or kind 0 match the match counter. BuildUI has checked the match for null before calling.
void _QNFinishGameNotification::BuildResult()
{
    const _QNMatch* match = GetCurrentMatch();
    if (match->_finishReason == _QNFinishReason::Draw)
    {
        SetResultText(LookupText("Match_result_draw"));
        return;
    }
    std::string explanation = ExplanationText();
    const int kind = match->GetGameKind();
    const bool played = match->IsOnline() && !match->_viewOnly;
    if (played && _QNGameDescription::IsMoneyKind(kind))
    {
        const _QNGameDescription& d = match->GetDescription();
        const int winner = match->_winner == 1 ? 1 : 0;
        // The stake times the winner's score, capped at _maxBet: with a base bet of 10, a score of
        // 3 and a cap of 20, the amount is 20, not 30.
        const int amount = std::min(d._baseBet * match->_scores[winner], d._maxBet);
        if (const _QNMatchStatistics* stats = match->GetStatistics())
        {
            if (stats->_levelChange != 0)
                AddResultLine(Signed("%+d ⟲", stats->_levelChange).c_str(), 255, 255, 255, 230);
            if (stats->_pointsChange != 0)
                AddResultLine(Signed("%+d ⍟", stats->_pointsChange).c_str(), 255, 255, 255, 230);
            if (stats->_ratingChange != 0.0f)
                AddResultLine(Signed("%+.2f ⟸", static_cast<double>(stats->_ratingChange)).c_str(), 255, 255, 255, 230);
        }
        explanation += "\n";
        if (match->_winner != 0)
            explanation += BoardText("LossesDescription",
                                     {d._baseBet, d._bet, match->_scores[0], match->_scores[1], amount});
        else
        {
            // Dividing by 50 takes twice _moneyExtra as a percentage, which is why the text is
            // also given 2 * _moneyExtra. With an amount of 200 and an extra of 5 the fee is 200 *
            // 5 / 50 = 20, shown as 10, and 180 remains. Integer division drops any fraction of
            // the fee.
            const int fee = amount * d._moneyExtra / 50;
            explanation += BoardText("EarnDescription", {d._baseBet, d._bet, match->_scores[0], match->_scores[1], amount,
                                                         2 * d._moneyExtra, fee, amount, fee, amount - fee});
        }
    }
    else if (played && kind == _QNGameDescription::kTournamentKind)
    {
        const _QNGameDescription& d = match->GetDescription();
        if (match->_winner == 1)
        {
            SetResultText(LookupText("TournamentLoseMatch"));
            if (d._tournamentValues[1] != 0)
                AddResultLine(Signed("+ ⟲%d", d._tournamentValues[1]).c_str(), 255, 255, 255, 255);
        }
        else if (d._roundNumber[0] != d._roundNumber[1])
            SetResultText(LookupText("TournamentWinMatch"));
        else
        {
            // Reached when both round numbers are equal, so this win ends the tournament; while
            // they differ, the branch above announces just the match.
            SetResultText(LookupText("TournamentWin"));
            if (d._tournamentValues[0] != 0)
                AddResultLine(Signed("+ ⟲%d", d._tournamentValues[0]).c_str(), 255, 255, 255, 255);
            const std::string medal = std::string(MedalGlyph(d._tournamentExtra)) + " " + LookupText("TournamentMedal");
            AddResultLine(medal.c_str(), 255, 255, 255, 255);
        }
    }
    else if (!played || kind == 0)
    {
        _matchCounter = new _QNMatchCounter;
        _matchCounter->Refresh();
        _framedContent->AddSubview(_matchCounter);
        _matchCounter->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    }

    // Comes after the branches because the money branch appends the sums to the explanation, and
    // the help text is handed over once.
    _questionMark = new _QNQuestionMark(2);
    _questionMark->SetHelpText(explanation.c_str());
    _centrePanel->AddSubview(_questionMark);
    _questionMark->SetAlignment(kLayoutBottom | kLayoutCenterX, 0.0f, 0.0f);

    if (_resultLines != nullptr)
    {
        // The holder was created with zero height, so its real height is added up now that all
        // lines are in. Without a result text the block simply sits in the centre.
        float height = 0.0f;
        for (int i = 0; i < _resultLines->GetSubviewCount(); ++i)
            height += _resultLines->GetSubview(i)->GetHeight();
        _resultLines->SetSize(_framedContent->GetWidth(), height);
        _resultLines->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
        if (_resultText != nullptr)
        {
            // Result text above, dot between, lines below. On a tablet with 60 of lines, margin is
            // 5 + 60 + 10 = 75: the text stops 75 above the bottom, the 9 high dot sits at 65, and
            // the lines start at 75 - 9 - 2 - 60 = 4, so their top at 64 stays just under the dot.
            const float margin = 5.0f + height + 10.0f;
            _resultText->SetLayout(kLayoutFill, 5.0f, 5.0f, 5.0f, margin);
            auto* dot = new _QNGUIImage;
            dot->SetImage("menu_limiter_dot.png");
            dot->SetAlpha(170);
            const float size = TabletOrPhone(9.0f, 6.0f);
            dot->SetSize(size, size);
            dot->SetAlignment(kLayoutBottom | kLayoutCenterX, 0.0f, margin - size - 1.0f);
            _framedContent->AddSubview(dot);
            _resultLines->SetAlignment(kLayoutBottom | kLayoutCenterX, 0.0f, margin - size - 2.0f - height);
        }
    }
}

// The box is made on first use, so money matches without a verdict have none, and BuildResult
// tells the two layouts apart by that. It fills the frame until BuildResult makes room for result
// lines.
void _QNFinishGameNotification::SetResultText(const char* text)
{
    if (_resultText == nullptr)
    {
        _resultText = new _QNGUITextBox;
        _resultText->SetFont("1", TabletOrPhone(26, 16));
        _resultText->SetColor(255, 255, 255, 230);
        _resultText->SetMultiline(true);
        _resultText->_autoShrink = true;
        _resultText->SetHorizontalAlignment(1);
        _resultText->SetVerticalAlignment(1);
        _framedContent->AddSubview(_resultText);
        _resultText->SetLayout(kLayoutFill, 5.0f, 5.0f, 5.0f, 5.0f);
    }
    _resultText->SetText(text);
}

// Appends a line under the earlier ones. The holder is made on first use, so _resultLines stays
// null when there is nothing to list.
void _QNFinishGameNotification::AddResultLine(const char* text, float r, float g, float b, float a)
{
    if (_resultLines == nullptr)
    {
        _resultLines = new _QNGUIComponent;
        _resultLines->SetSize(_framedContent->GetWidth(), 0.0f);
        _resultLines->_cullOutsideParent = false;
        _framedContent->AddSubview(_resultLines);
    }
    auto* line = new _QNGUITextBox;
    line->SetFont("2", TabletOrPhone(26, 18));
    line->SetColor(r, g, b, a);
    line->_autoShrink = true;
    line->SetHorizontalAlignment(1);
    line->SetText(text);
    const float width = _framedContent->GetWidth();
    line->SetSize(width, line->FitToWidth(9999).second);
    float top = 0.0f;
    // Counted before the new line is added, so it is both the number of lines above and this
    // line's place in the animation order.
    const int index = _resultLines->GetSubviewCount();
    for (int i = 0; i < index; ++i)
        top += _resultLines->GetSubview(i)->GetHeight();
    line->SetPosition(0.0f, top);
    _resultLines->AddSubview(line);
    // Starts at nothing and stays hidden until its delay has passed, so the lines spring up one
    // after another: the first after 2 s, the second after 2.5 s, the third after 3 s.
    line->SetScale(0.0f);
    _QNGUIScaleAnimation* grow = line->ScaleTo(nullptr, 1.0f, 0.5f);
    grow->_easing = kEasingSpring;
    grow->_p1 = 0.5f;
    grow->_p2 = 4.7f;
    grow->SetDelay(2.0f + 0.5f * static_cast<float>(index));
}

// In OnlineComputer mode the revenge is requested at once, as if its button had been tapped. That
// relies on BuildUI having run: without a revenge button the call does nothing.
void _QNFinishGameNotification::Show()
{
    const _QNMatch* match = GetCurrentMatch();
    if (match != nullptr && match->_mode == _QNGameMode::OnlineComputer)
        OnRevengeTapped(nullptr);
    FadeIn(nullptr, true, 0.15f);
}

bool _QNFinishGameNotification::OnKeyPress(int keyCode)
{
    if (keyCode == kKeyClose)
        return Leave();
    return false;
}

// Shared by the back button and the close key. Leaving only posts an intent for the lobby, and
// after an online match that intent also carries the sign-in flag.
bool _QNFinishGameNotification::Leave(_QNGUIComponent*)
{
    _QNBoardSound::Play("button_sound", 1.0f, 1.0f);
    const _QNMatch* match = GetCurrentMatch();
    std::uint64_t code = kIntentForMenu | kIntentLobby;
    if (match != nullptr && match->IsOnline())
        code |= kIntentNeedsSignIn;
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->PostIntent(new _QNIntent(code));
    return true;
}

bool _QNFinishGameNotification::OnStatisticsTapped(_QNGUIComponent*)
{
    _QNBoardSound::Play("mech_movement", 1.0f, 1.0f);
    const _QNMatch* match = GetCurrentMatch();
    if (g_QNGUIManager == nullptr || match == nullptr)
        return true;
    // A watched match brings its own statistics. Since BuildUI gives buttons to view-only matches
    // only when they are replays, a tap gets here just for those; other matches go through the
    // running game's mode.
    if (match->_viewOnly)
        g_QNGUIManager->ShowPreviewStatistics(match->GetStatistics());
    else if (g_QNGame != nullptr)
        g_QNGUIManager->ShowStatistics(g_QNGame->GetMode(), 4);
    return true;
}

void _QNFinishGameNotification::ToastOver(_QNGUIComponent* button, const char* key)
{
    if (g_QNGUIManager == nullptr)
        return;
    // Centres the toast on the button, 30 units higher: bounds of 100, 200, 300, 240 give the
    // point 200, 190.
    const float* b = button->GetBounds();
    g_QNGUIManager->ShowToast(LookupText(key), false, (b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f - 30.0f,
                              kToastSeconds, 255, 255, 255, 255);
}

// The order of the checks matters: a request already made comes first, then games that can restart
// without asking anyone, then the lack of money, and only then is a request sent.
bool _QNFinishGameNotification::OnRevengeTapped(_QNGUIComponent*)
{
    const _QNMatch* match = GetCurrentMatch();
    if (_revengeButton == nullptr || match == nullptr)
        return true;
    if (_revengeButton->_tag == kAsked)
    {
        _QNBoardSound::Play("chip_denied", 1.0f, 1.0f);
        ToastOver(_revengeButton, "WaitOpponent");
        return true;
    }
    const int mode = match->_mode;
    // Nobody has to agree here, so the game restarts directly and the button's tag stays
    // untouched.
    if (mode != _QNGameMode::Nearby && !match->IsOnline())
    {
        _QNBoardSound::Play("button_sound", 1.0f, 1.0f);
        if (g_QNGame != nullptr)
            g_QNGame->RequestRestart();
        return true;
    }
    if (match->_revenge == 2)
    {
        _QNBoardSound::Play("chip_denied", 1.0f, 1.0f);
        ToastOver(_revengeButton, "NotEnoughMoneyForRevenge");
        return true;
    }
    _QNBoardSound::Play("button_sound", 1.0f, 1.0f);
    // Marks the request as made, so the next tap ends in the "WaitOpponent" toast instead of
    // sending a second one.
    _revengeButton->_tag = kAsked;
    _revengeButton->ShowBusy(nullptr, 0.0f);
    if (match->IsOnline() && g_QNGame != nullptr)
    {
        _QNStartEvent request;
        g_QNGame->SendEvent(request);
    }
    return true;
}

bool _QNFinishGameNotification::OnAddFriendTapped(_QNGUIComponent*)
{
    AskFriend(true);
    return true;
}

// Serves both the tap and the automatic answer from OnFriendRequest, which passes false to stay
// silent. The tag decides what is sent: kNothingAsked makes a new request, kTheyAsked an
// acceptance, and kAsked only shows a toast.
void _QNFinishGameNotification::AskFriend(bool withSound)
{
    if (_addFriendButton == nullptr)
        return;
    if (_addFriendButton->_tag == kAsked)
    {
        ToastOver(_addFriendButton, "FriendRequestAlreadyExist");
        return;
    }
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr || Account() == nullptr || match->PlayerOfSide(1) == nullptr || IsOpponentFriend(*match))
        return;
    if (withSound)
        _QNBoardSound::Play("button_sound", 1.0f, 1.0f);
    // Read before the tag changes below, since the tag is what tells an acceptance from a first
    // request.
    const bool accept = _addFriendButton->_tag == kTheyAsked;
    if (_addFriendButton->_tag == kNothingAsked)
    {
        _addFriendButton->_tag = kAsked;
        _addFriendButton->ShowBusy(nullptr, 0.0f);
    }
    if (g_QNNetworkClient == nullptr)
        return;
    auto* packet = new _QNNetworkPacket(16);
    // The flag goes first and the player id second, the same order in which OnFriendRequest reads
    // them.
    packet->WriteBool(accept);
    packet->WriteInt(static_cast<std::int32_t>(match->PlayerOfSide(1)->GetId()));
    g_QNNetworkClient->Send(kFriendRequest, packet);
}

// Returns true only when the packet concerns this opponent and has been consumed. With false the
// packet is not deleted here.
bool _QNFinishGameNotification::OnFriendRequest(_QNNetworkPacket* packet)
{
    const _QNMatch* match = GetCurrentMatch();
    const _QNBasePlayer* opponent = match != nullptr ? match->PlayerOfSide(1) : nullptr;
    if (packet == nullptr || opponent == nullptr)
        return false;
    const bool accepted = packet->ReadBool();
    const std::int32_t id = packet->ReadInt();
    // Rewinds after the peek, so that a packet refused below can be read again from its start.
    packet->ResetOffset();
    if (id != static_cast<std::int32_t>(opponent->GetId()))
        return false;
    // Taken: deleted here, once, whatever happens below.
    std::unique_ptr<_QNNetworkPacket> taken(packet);
    // An acceptance needs no answer. The button is hidden in OnFriendsChanged, once the account
    // lists the opponent as a friend.
    if (accepted || _addFriendButton == nullptr)
        return true;
    if (_addFriendButton->_tag == kNothingAsked)
    {
        _QNBoardSound::Play("request", 1.0f, 1.0f);
        if (_plates[1] != nullptr)
            _plates[1]->ShowPhrase(LookupText("LetsBeFriends"));
        _QNBlinkEffect::AttachTo(_addFriendButton, 2, 0.0f, 0.0f, _addFriendButton->GetWidth(),
                                 _addFriendButton->GetHeight());
        _addFriendButton->_tag = kTheyAsked;
    }
    else if (_addFriendButton->_tag == kAsked)
    {
        // Both sides have asked, so the request is accepted without another tap. The tag must
        // change first: with kAsked still set, AskFriend would only show its toast and send
        // nothing.
        _addFriendButton->_tag = kTheyAsked;
        AskFriend(false);
    }
    return true;
}

// Ends the blinking and then disables the button for good: nothing in this class sets _enabled
// back to true.
void _QNFinishGameNotification::Grey(_QNGreenButton* button)
{
    _QNBlinkEffect::DetachFrom(button);
    button->SetLook(kGreenLookDisabled);
    button->SetAlpha(127.0f);
    button->_enabled = false;
}

void _QNFinishGameNotification::OnUserLeft(void* user)
{
    const _QNMatch* match = GetCurrentMatch();
    // The event's argument is compared by address only and never read, so another user's departure
    // is ignored.
    if (match == nullptr || user == nullptr || user != match->PlayerOfSide(1))
        return;
    if (_revengeButton != nullptr)
    {
        // An opponent who has left cannot answer, so the busy mark of a pending request goes
        // before the button is disabled.
        _revengeButton->HideBusy();
        Grey(_revengeButton);
    }
    if (_plates[1] != nullptr)
        _plates[1]->ShowPhrase(LookupText("QuickPhrase21"));
    if (_addFriendButton != nullptr)
        Grey(_addFriendButton);
}

// Only draws attention to the button. The tag is left alone, so the player's own tap still sends
// the request that answers the offer.
void _QNFinishGameNotification::OnRevengeOffered(void*)
{
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr || match->PlayerOfSide(1) == nullptr || _revengeButton == nullptr)
        return;
    _QNBoardSound::Play("request", 1.0f, 1.0f);
    if (_plates[1] != nullptr)
        _plates[1]->ShowPhrase(LookupText("OpponentOffersRevenge"));
    _QNBlinkEffect::AttachTo(_revengeButton, 2, 0.0f, 0.0f, _revengeButton->GetWidth(), _revengeButton->GetHeight());
}

// The argument arrives as a plain void pointer and is read as a _QNBasePlayer, so whoever posts
// the event must pass exactly that type. Players are matched by id here, not by address as in
// OnUserLeft.
void _QNFinishGameNotification::OnFriendsChanged(void* player)
{
    const _QNMatch* match = GetCurrentMatch();
    const auto* changed = static_cast<const _QNBasePlayer*>(player);
    if (match == nullptr || changed == nullptr || _addFriendButton == nullptr || match->PlayerOfSide(1) == nullptr ||
        changed->GetId() != match->PlayerOfSide(1)->GetId())
        return;
    // Removals are posted too: only a friend made now is news.
    if (!IsOpponentFriend(*match))
        return;
    if (g_QNGUIManager != nullptr)
    {
        const std::string name = PlainName(match->PlayerOfSide(1)->GetName());
        const std::string text = BoardText("PlayerAddedToFriends", {name.c_str()});
        g_QNGUIManager->ShowToast(text.c_str(), false, ScreenWidth() * 0.5f, ScreenHeight() * 0.5f, kToastSeconds, 255,
                                  255, 255, 255);
    }
    // Hidden rather than deleted, so the pointer stays valid for the other handlers that test and
    // use it.
    _addFriendButton->_visible = false;
}
