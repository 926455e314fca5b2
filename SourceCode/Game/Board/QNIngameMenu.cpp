/*
 * Shows the pause menu over the board and turns its entries into actions on the current match.
 * Open grows the content out of a given point and rebuilds the entry list from the match's state;
 * a tap on an entry is dispatched by the button's tag. Continuing runs through Continue and Close
 * to OnClosed, which detaches the menu once the fade has ended, with _closing blocking a second
 * close meanwhile. Giving up a round or a match shows the stake in an alert first, and the alert's
 * answer looks the current match up again because it runs later.
 */
#include "QNIngameMenu.h"

#include "QNAdvertisement.h"
#include "QNBackButton.h"
#include "QNBoardText.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNFormat.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGame.h"
#include "QNGameDescription.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameServices.h"
#include "QNGreenButton.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNMatch.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"
#include "QNWinKind.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr float kSlide = 0.35f;
constexpr float kPop = 0.15f;

// The match's own and the opponent's score, its length and the points the local side loses with
// the round now; false without a match and round.
struct Stakes
{
    int own = 0, opponent = 0, length = 0, points = 0;
};

bool ReadStakes(Stakes& stakes)
{
    _QNMatch* match = GetCurrentMatch();
    if (match == nullptr || match->GetRound() == nullptr)
        return false;
    const _QNGameRound& round = *match->GetRound();
    // Side 0 is the local player. The loss is priced as a gammon if the round would be one for
    // that side now, otherwise as a regular loss.
    stakes.points = round.GetWinPoints(round.IsGammonLoss(0) ? _QNWinKind::Gammon : _QNWinKind::Regular);
    stakes.own = match->_scores[0];
    stakes.opponent = match->_scores[1];
    stakes.length = match->_matchLength;
    return true;
}

bool IsOnlineMatch(const _QNMatch* match)
{
    return match != nullptr && _QNGameMode::IsOnline(match->_mode);
}

// A message alert (the manager adds the message bit to the flags); flag 0x200 alone would choose
// the picture view.
_QNGameAlert Confirmation(const char* title, std::string text)
{
    _QNGameAlert alert;
    alert.title = LookupText(title);
    alert.text = std::move(text);
    alert.leftButton = LookupText("Cancel");
    alert.rightButton = LookupText("Yes");
    alert.flags = static_cast<int>(_QNIngameMenu::kAlertFlags);
    return alert;
}

_QNGUIImage* Picture(const char* name, float width, float height, float alpha)
{
    auto* image = new _QNGUIImage;
    image->SetImage(name);
    image->SetSize(width, height);
    image->SetAlpha(alpha);
    image->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    return image;
}

}  // namespace

// _self is a shared holder of a plain pointer to this menu. Copies of it keep the holder alive but
// not the menu, so whoever uses one must check the pointer inside for null.
_QNIngameMenu::_QNIngameMenu() : _self(std::make_shared<_QNIngameMenu*>(this))
{
    const float width = ScreenWidth();
    const float height = ScreenHeight();
    SetSize(width, height);
    _enabled = true;
    _touchable = true;

    _dim = new _QNGUIComponent;
    _dim->SetSize(width, height);
    _dim->SetBackgroundColor(0, 0, 0, 127);
    AddSubview(_dim);

    _content = new _QNGUIComponent;
    _content->SetSize(width, height);
    _content->_enabled = true;
    AddSubview(_content);

    _frame = new _QNGUIImage;
    _frame->SetImage("menu_frame.png");
    _frame->_enabled = true;
    _frame->SetSize(TabletOrPhone(412.0f, 275.0f), TabletOrPhone(479.0f, 320.0f));
    _frame->SetAlignment(kLayoutCenterX | kLayoutCenterY, TabletOrPhone(5.0f, 4.0f), TabletOrPhone(-18.0f, -13.0f));
    _content->AddSubview(_frame);

    _backButton = new _QNBackButton;
    _backButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNIngameMenu>(this, &_QNIngameMenu::OnBackTapped));
    // Parked just beyond the left edge, from where SlideBackButton brings it in.
    _backButton->SetPosition(-_backButton->GetWidth(), _backButton->GetMarginY());
    AddSubview(_backButton);
}

// Clearing the holder tells alert answers that are still waiting that the menu is gone. The timer
// has to be cancelled too, because its callback holds a plain pointer to this object.
_QNIngameMenu::~_QNIngameMenu()
{
    *_self = nullptr;
    _surrenderTimer.Cancel();
}

void _QNIngameMenu::SlideBackButton(bool show)
{
    const float x = show ? 0.0f : -_backButton->GetWidth();
    const float y = _backButton->GetMarginY();
    // No animation is started if the button already has the wanted x. A NaN margin forces the move
    // and is replaced by 0, since NaN as a target would give no usable position.
    if (_backButton->GetMarginX() != x || std::isnan(y))
        _backButton->MoveTo(nullptr, x, std::isnan(y) ? 0.0f : y, kSlide);
}

void _QNIngameMenu::Open(float x, float y)
{
    SlideBackButton(true);
    _dim->FadeIn(nullptr, true, kSlide);
    _origin[0] = x;
    _origin[1] = y;
    // The content is as large as the screen, so taking off half its size puts its centre on the
    // point. On a 480 by 320 screen with the point at (460, 20) it starts at (220, -140) and moves
    // to (0, 0). Close uses the stored _origin to go back the same way.
    _content->SetPosition(x - _content->GetWidth() * 0.5f, y - _content->GetHeight() * 0.5f);
    _content->MoveTo(nullptr, 0.0f, 0.0f, kPop);
    _content->SetScale(0.0f);
    _QNGUIScaleAnimation* grow = _content->ScaleTo(nullptr, 1.0f, kSlide);
    grow->_easing = kEasingSpring;
    grow->_p1 = 0.15f;
    grow->_p2 = 7.0f;
    RebuildList();
}

void _QNIngameMenu::RebuildList()
{
    // The old list is detached before it is deleted, so that _content keeps no pointer to a
    // destroyed child.
    if (_list != nullptr)
    {
        _list->RemoveFromParent();
        delete _list;
    }
    _list = new _QNGUIComponent;
    _list->_enabled = true;
    const float width = TabletOrPhone(182.0f, 130.0f);
    const float spacing = TabletOrPhone(8.0f, 6.0f);
    const float spacer = TabletOrPhone(9.0f, 6.0f);
    float bottom = 0.0f;
    // Stacks items downwards, with bottom holding the lower edge of the last one. With the phone
    // sizes the top divider covers 0 to 6 and the first button starts at 12.
    auto append = [&](_QNGUIComponent* item) {
        item->SetPosition(0.0f, bottom > 0.0f ? bottom + spacing : 0.0f);
        bottom = item->GetMarginY() + item->GetHeight();
        _list->AddSubview(item);
    };
    auto divider = [&](bool flipped) {
        auto* space = new _QNGUIComponent;
        space->SetSize(width, spacer);
        _QNGUIImage* line = Picture("menu_limiter_top.png", TabletOrPhone(189.0f, 126.0f), spacer, 170);
        line->SetFlipX(flipped);
        line->SetFlipY(flipped);
        space->AddSubview(line);
        append(space);
    };

    const _QNMatch* match = GetCurrentMatch();
    const bool replay = match != nullptr && match->_replay;
    // Without a match the mode falls back to Computer, which gives just "Continue" and
    // "ExitToMenu", as the restart and lose-round entries both require a match.
    const int mode = match != nullptr ? match->_mode : _QNGameMode::Computer;
    const bool viewOnly = match != nullptr && match->_viewOnly;
    // Four slots are enough: continue, restart, lose round and one of the two ways out. A further
    // entry needs a larger array.
    int entries[4];
    int count = 0;
    entries[count++] = kContinue;
    if (match != nullptr && !replay && (mode == _QNGameMode::Computer || mode == _QNGameMode::Hotseat))
        entries[count++] = kRestart;
    if (match != nullptr && !replay && match->CanSurrenderRound())
        entries[count++] = kLoseRound;
    // Games on this device and watched matches get the plain exit; the others get kLeaveGame,
    // which surrenders the match after a confirmation.
    const bool exits = mode == _QNGameMode::Computer || mode == _QNGameMode::Hotseat ||
                       mode == _QNGameMode::ComputerOnly || viewOnly;
    entries[count++] = exits ? kExitToMenu : kLeaveGame;

    // Indexed by the Entry value, so the order here must follow the enum: kLeaveGame is 4 and
    // picks "LeaveGame".
    static const char* const kKeys[] = {"Continue", "RestartGame", "LoseGame", "ExitToMenu", "LeaveGame"};
    divider(false);
    for (int i = 0; i < count; ++i)
    {
        // "Continue" sparkles; the other entries have their effects off.
        auto* button = new _QNGreenButton(entries[i] == kContinue ? kGreenMenu : kGreenMenu | kGreenLookDisabled);
        button->SetSize(width, button->GetHeight());
        button->SetText(LookupText(kKeys[entries[i]]), 1, 1);
        button->_tag = entries[i];
        button->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNIngameMenu>(this, &_QNIngameMenu::OnEntryTapped));
        append(button);
        // Dots stand only between entries; after the last one the flipped divider closes the
        // column.
        if (i + 1 < count)
        {
            auto* space = new _QNGUIComponent;
            space->SetSize(width, spacer);
            const float dot = TabletOrPhone(9.0f, 6.0f);
            space->AddSubview(Picture("menu_limiter_dot.png", dot, dot, 170));
            append(space);
        }
    }
    divider(true);
    _list->SetSize(width, bottom);
    _list->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    _content->AddSubview(_list);
}

bool _QNIngameMenu::OnEntryTapped(_QNGUIComponent* sender)
{
    switch (sender->_tag)
    {
    case kContinue:
        Continue();
        break;
    case kRestart:
        // The menu starts closing before the restart is requested. The lose-round and leave
        // entries close it themselves, once they have a text to show.
        Continue();
        if (g_QNGame != nullptr)
            g_QNGame->RequestRestart();
        break;
    case kLoseRound:
        ConfirmLoseRound();
        break;
    case kExitToMenu:
        Exit();
        break;
    case kLeaveGame:
        ConfirmLeave();
        break;
    default:
        break;
    }
    return true;
}

bool _QNIngameMenu::OnBackTapped(_QNGUIComponent* sender)
{
    (void)sender;
    Continue();
    return true;
}

void _QNIngameMenu::Continue()
{
    // Close has the same check, but this one also keeps the sound and the profile call from being
    // repeated by a tap or key during the closing animation.
    if (_closing)
        return;
    GameServices().PlaySound("button_sound");
    Close();
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowMenuProfile(false);
}

void _QNIngameMenu::Close()
{
    if (_closing)
        return;
    _closing = true;
    SlideBackButton(false);
    // OnClosed hangs on the fade because it takes 0.35 seconds while the content shrinks in 0.15;
    // detaching on the shorter one would cut the fade off.
    _dim->FadeOut(new _QNDefaultCallback<_QNIngameMenu>(this, &_QNIngameMenu::OnClosed), true, kSlide);
    _content->MoveTo(nullptr, _origin[0] - static_cast<float>(static_cast<int>(_content->GetWidth() * 0.5f)),
                     _origin[1] - static_cast<float>(static_cast<int>(_content->GetHeight() * 0.5f)), kPop);
    _content->ScaleTo(nullptr, 0.0f, kPop)->_easing = kEasingOut;
}

void _QNIngameMenu::OnClosed(void* animation)
{
    (void)animation;
    _closing = false;
    // Detached only: the board screen keeps the menu for the next opening.
    RemoveFromParent();
}

bool _QNIngameMenu::OnKeyPress(int keyCode)
{
    if (keyCode == kKeyClose)
        Continue();
    // Closing is animated, so the menu still has a parent right after Continue and goes on taking
    // keys until OnClosed detaches it.
    return GetParent() != nullptr;
}

std::string _QNIngameMenu::RoundConfirmationText()
{
    Stakes s;
    if (!ReadStakes(s))
        return {};
    // The round alone is lost while the opponent stays below the match length. With length 5 and 2
    // points at stake, an opponent at 2 reaches 4 and only the round is lost; an opponent at 3
    // reaches 5, and the text names the final match score instead.
    const std::string stake = s.opponent + s.points < s.length
                                  ? BoardCountText("RoundWillLose", s.points, {s.points})
                                  : BoardText("MatchWillLose", {s.own, s.opponent + s.points});
    return BoardText("%s %s", {LookupText("ConfirmSurrender"), stake});
}

std::string _QNIngameMenu::LeaveConfirmationText()
{
    Stakes s;
    if (!ReadStakes(s))
        return {};
    // Leaving gives the opponent at least the full match length. With length 7, a score of 2 and 1
    // point at stake the result is 7; a score of 6 with 4 points gives 10.
    const int lost = std::max(s.opponent + s.points, s.length);
    const _QNMatch& match = *GetCurrentMatch();
    std::string stake;
    if (_QNGameDescription::IsMoneyKind(match.GetGameKind()))
    {
        const _QNGameDescription& d = match.GetDescription();
        // The bet counts per point of the opponent's final score, up to the maximum: base 100,
        // score 7 and maximum 500 give 500. The product is formed in long long so that large bets
        // do not overflow an int.
        const long long money = std::min<long long>(d._maxBet, static_cast<long long>(d._baseBet) * lost);
        stake = BoardCountText("MatchAndMoneyWillbeLost", money, {money, s.own, lost});
    }
    else
        stake = BoardText("MatchWillLose", {s.own, lost});
    return BoardText("%s %s", {LookupText("QuitGame"), stake});
}

void _QNIngameMenu::ConfirmLoseRound()
{
    // The text is made before the menu closes: without a match or round it is empty, and then the
    // menu stays open and no alert appears.
    std::string text = RoundConfirmationText();
    if (text.empty())
        return;
    Continue();
    _QNGameAlert alert = Confirmation("AlertWarning", std::move(text));
    alert.answer = [](int button) {
        _QNMatch* match = GetCurrentMatch();
        // Button 1 is "Yes". The round may have moved on while the alert was up, so the right to
        // surrender is checked again.
        if (button == 1 && match != nullptr && match->CanSurrenderRound())
            match->SurrenderRound();
    };
    GameServices().ShowMessageAlert(std::move(alert));
}

void _QNIngameMenu::ConfirmLeave()
{
    if (g_QNGame == nullptr)
        return;
    std::string text = LeaveConfirmationText();
    if (text.empty())
        return;
    Continue();
    _QNGameAlert alert = Confirmation("AlertWarning", std::move(text));
    // Captures the holder instead of this, because the alert can outlive the menu.
    alert.answer = [self = _self](int button) {
        _QNMatch* match = GetCurrentMatch();
        if (button != 1 || match == nullptr)
            return;
        // The surrender itself needs no menu. If the menu is gone, only the timeout below is left
        // out.
        match->SurrenderMatch();
        // The server's answer ends an online match; without one in time the player still leaves.
        _QNIngameMenu* menu = *self;
        if (IsOnlineMatch(match) && menu != nullptr && g_QNTimerManager != nullptr)
        {
            // An earlier wait is dropped first, so that a single timer runs for this menu.
            menu->_surrenderTimer.Cancel();
            menu->_surrenderTimer = g_QNTimerManager->Schedule(
                new _QNDefaultCallback<_QNIngameMenu>(menu, &_QNIngameMenu::OnSurrenderTimer), nullptr, false,
                kSurrenderWait);
        }
    };
    GameServices().ShowMessageAlert(std::move(alert));
}

void _QNIngameMenu::OnSurrenderTimer(void* unused)
{
    (void)unused;
    _surrenderTimer.Reset();
    const _QNMatch* match = GetCurrentMatch();
    // A match that finished within the wait is not left a second time from here.
    if (match != nullptr && !match->_finished)
        PostExitIntent();
}

void _QNIngameMenu::Exit()
{
    GameServices().PlaySound("button_sound");
    const _QNMatch* match = GetCurrentMatch();
    // Watching puts nothing at stake, so a view-only match is left without a question. In the
    // other cases the menu stays open beneath the alert.
    if (g_QNGame != nullptr && match != nullptr && match->_viewOnly)
    {
        PostExitIntent();
        return;
    }
    _QNGameAlert alert = Confirmation("AlertConfirmation", LookupText("QuitGame"));
    // Worked out now and captured by value, so the answer does not depend on the match still
    // existing after the exit intent is posted.
    const bool computer =
        match != nullptr && (match->_mode == _QNGameMode::Computer || match->_mode == _QNGameMode::ComputerOnly);
    alert.answer = [computer](int button) {
        if (button != 1)
            return;
        PostExitIntent();
        // The advertisement state remembers that a match against the computer was left.
        if (computer && g_QNAdvertisement != nullptr)
            g_QNAdvertisement->SetFlag(_QNAdvertisement::kStateLeftComputerMatch, true);
    };
    GameServices().ShowMessageAlert(std::move(alert));
}

std::uint64_t _QNIngameMenu::ExitIntentCode()
{
    const std::uint64_t code = kIntentNeedsSignIn | kIntentForMenu | kIntentLobby;
    // Only the sign-in bit differs: 0x803 without it is 0x802. No match counts as offline. The
    // cast comes before the complement so that the mask has all 64 bits and leaves the other flags
    // alone.
    return IsOnlineMatch(GetCurrentMatch()) ? code : code & ~static_cast<std::uint64_t>(kIntentNeedsSignIn);
}

void _QNIngameMenu::PostExitIntent()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->PostIntent(new _QNIntent(ExitIntentCode()));
}
