// The board's reactions to the round's and the match's bus posts: checkers laid out, dice thrown,
// shown and dimmed, buttons, the message line, replay restarts and option toggles. Every duration
// goes through the game clock, so replays at any speed and fast-forwarding end in the same state.

#include "QNBoard.h"

#include "QNBaseGameEvent.h"
#include "QNBasePlayer.h"
#include "QNBoardChip.h"
#include "QNBoardGeometry.h"
#include "QNBoardCubeBet.h"
#include "QNBoardDice.h"
#include "QNBoardSound.h"
#include "QNBoardText.h"
#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIAnimatedTextBox.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUISpriteAnimation.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameEventKind.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameTime.h"
#include "QNGreenButton.h"
#include "QNMatch.h"
#include "QNRandom.h"
#include "QNRoundState.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"
#include "QNTurnStep.h"
#include "QNTurnTimer.h"
#include "QNWinKind.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr float kDieLands = 0.8f;       // an opening die or a throw lands (scaled)
constexpr float kEqualDiceHold = 1.0f;  // equal opening dice stay this much longer (scaled)
constexpr float kDieFade = 0.5f;
constexpr float kGhostAlpha = 127.0f;
constexpr float kButtonFade = 0.15f;
constexpr float kMessageFade = 0.15f;
constexpr float kTimerGrow = 0.35f;
constexpr float kDiceSoundRate = 1.25f;

// The sounds a replay restart silences.
constexpr const char* kBoardSounds[] = {
    "dice_single_1", "dice_single_2", "dice_single_3", "dice_pair_1",    "dice_pair_2",   "dice_pair_3",
    "checker_move_1", "checker_move_2", "checker_move_3", "checker_up_1", "checker_up_2", "checker_up_3",
    "horn_lose",     "score_counter", "start_game",    "finish_game",    "restore_timer", "timer_tick"};

using Handler = void (_QNBoard::*)(void*);

// Reads a missing entry as 0, which the dice code here takes as not thrown yet.
int Value(const std::vector<int>& values, size_t i)
{
    return i < values.size() ? values[i] : 0;
}

int RandomSoundNumber()
{
    // Gives 1 to 3, the numbered variants of the dice sounds listed above.
    return static_cast<int>(RandomUInt() % 3u) + 1;
}

void PlayDiceSound(const char* prefix)
{
    const std::string name = prefix + std::to_string(RandomSoundNumber());
    _QNBoardSound::Play(name.c_str(), kDiceSoundRate * _QNBoardSound::GameSpeedRate(), 1.0f);
}

// Called before an alpha is set directly; a fade still running would overwrite that alpha on its
// next step.
void StopColorAnimations(_QNGUIComponent* component)
{
    if (g_QNGUIAnimationManager != nullptr)
        g_QNGUIAnimationManager->StopAnimation(component, kAnimationColor, false);
}

void Pulse(_QNGUIComponent* component)
{
    _QNGUIPulseAnimation* pulse = component->Pulse();
    pulse->_period = 0.8f;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.1f;
    pulse->_pulseBrightness = true;
    pulse->_brightnessAmplitude = 0.1f;
    // The delay holds the pulse back for the normal length of the fade-in, so the two effects
    // follow one another.
    pulse->SetDelay(kButtonFade);
}

void FadeButton(_QNGUIComponent* button, bool show, float seconds)
{
    // Asking for the state a button already has does nothing, so repeated events do not restart
    // its fade or pulse.
    if (show == button->_visible)
        return;
    if (show) {
        button->_visible = true;
        button->FadeIn(nullptr, true, seconds);
        Pulse(button);
    } else {
        button->StopPulse();
        // The button stays _visible until the fade ends and the animation hides it, so code that
        // tests _visible still sees a fading button as shown.
        button->FadeOut(nullptr, false, seconds)->_hideTargetAtEnd = true;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Wiring

void _QNBoard::ConnectRoundEvents()
{
    // The flag keeps a second call from subscribing the handlers twice, which would run each
    // reaction double.
    if (_connected || g_QNEventBus == nullptr)
        return;
    _connected = true;
    const std::pair<int, Handler> handlers[] = {
        {kBusEditorOpened, &_QNBoard::OnEditorStartedEvent},
        {kBusRoundStarted, &_QNBoard::OnRoundStarted},
        {kBusThrowPrompt, &_QNBoard::OnWaitingForThrow},
        {kBusOpeningThrow, &_QNBoard::OnOpeningDieThrown},
        {kBusTurnStarted, &_QNBoard::OnTurnStarted},
        {kBusDiceThrown, &_QNBoard::OnDiceThrown},
        {kBusMovePrompt, &_QNBoard::OnLegalMovesKnown},
        {kBusCheckersMoved, &_QNBoard::OnMovesApplied},
        {kBusTurnComplete, &_QNBoard::OnTurnStepChanged},
        {kBusTurnEnded, &_QNBoard::OnTurnEnded},
        {kBusRoundFinished, &_QNBoard::OnRoundWon},
        {kBusDoubleAnswered, &_QNBoard::OnDoublingAnswered},
        {kBusTurnClock, &_QNBoard::OnTurnTimer},
        {kBusMatchEnded, &_QNBoard::OnMatchEnded},
        {kBusAutoBearoff, &_QNBoard::OnRoundText},
        {kBusWaiting, &_QNBoard::OnMessage},
        {kEventReplaySeek, &_QNBoard::OnReplayReset},
        {kEventTipsToggled, &_QNBoard::OnTipsChanged},
        {kEventInvertCheckersToggled, &_QNBoard::OnCheckerSkinsChanged},
        {kEventFieldsNumerationToggled, &_QNBoard::OnFieldsNumerationChanged},
        {kEventShowCustomBoardToggled, &_QNBoard::OnShowCustomBoardChanged},
        {kBusDoubleOffered, &_QNBoard::OnDoublingOffered},
    };
    for (const auto& [id, handler] : handlers)
        g_QNEventBus->Subscribe(id, new _QNDefaultCallback<_QNBoard>(this, handler));

    if (_startButton != nullptr)
        _startButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnStartTap));
    if (_editButton != nullptr) {
        _editButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnEditDiceTap));
        for (auto& pair : _dice)
            for (_QNBoardDice* die : pair)
                die->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoard>(this, &_QNBoard::OnDieTap));
    }
}

void _QNBoard::DisconnectRoundEvents()
{
    // Timers are dropped before the connection check, because their callbacks point at this board
    // even when it never subscribed to the bus.
    for (_QNTimer* timer : {&_openingTimers[0], &_openingTimers[1], &_throwTimer, &_settleTimer, &_equalDiceTimer}) {
        timer->Cancel();
        timer->Reset();
    }
    if (!_connected || g_QNEventBus == nullptr)
        return;
    _connected = false;
    // These ids mirror the table in ConnectRoundEvents. An id added there must be added here too,
    // or its callback would keep pointing at a board that is gone.
    for (int id : {16, 17, 20, 18, 19, 21, 22, 23, 24, 25, 27, 29, 30, 34, 35, 60, 44, 46, 58, 62, 64, 28})
        g_QNEventBus->Unsubscribe(id, this);
}

void _QNBoard::RestartTimer(_QNTimer& timer, Handler method, float delay, intptr_t data)
{
    // The old step is cancelled first, so a timer has at most one step pending and a repeated
    // event pushes it back. Without a timer manager the step does not run at all.
    timer.Cancel();
    timer.Reset();
    if (g_QNTimerManager == nullptr)
        return;
    // A zero delay runs the step inside Schedule, which returns no handle.
    timer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNBoard>(this, method),
                                       reinterpret_cast<void*>(data), false, delay);
}

// ---------------------------------------------------------------------------------------------
// Reading the round

bool _QNBoard::IsMatchLive() const
{
    // A game replaced under the board (a replay seek makes a new one) leaves it nothing to read.
    return _match != nullptr && (g_QNGame == nullptr || g_QNGame->GetMatch() == _match);
}

bool _QNBoard::IsPlayedHere(int side) const
{
    const _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    // The range check comes before IsLocalSide because the side to move may be neither 0 nor 1, as
    // when nobody has the turn.
    return round != nullptr && (side == 0 || side == 1) && round->IsLocalSide(side);
}

// Writes side only when it returns true; callers must not use the value after a false.
bool _QNBoard::IsCurrentThrowOf(int& side) const
{
    const _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    const _QNBaseGameEvent* event = round != nullptr ? round->GetCurrentEvent() : nullptr;
    if (event == nullptr || event->_kind != _QNGameEventKind::Throwing || (event->_side != 0 && event->_side != 1))
        return false;
    side = event->_side;
    return true;
}

void _QNBoard::MarkMovablePoints()
{
    const _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    const int side = round->GetSideToMove();
    // For a side not played here the markers are left as they are, not cleared; OnTurnEnded is
    // what removes them between turns.
    if (!IsPlayedHere(side))
        return;
    const std::set<int> points = round->GetMovableFromPoints();
    ShowMovableMarkers(std::vector<int>(points.begin(), points.end()), side);
}

// ---------------------------------------------------------------------------------------------
// Buttons and toasts as the round's reactions need them

void _QNBoard::ShowThrowButtonFor(int side, bool show)
{
    _QNGUIButton* button = _throwButtons[side & 1];
    // The scaled time drops to zero while fast-forwarding, so the button's state then changes
    // without a visible fade.
    FadeButton(button, show, ScaleAnimationTime(kButtonFade));
    if (_editButton == nullptr)
        return;
    // The dice editor's button travels below the throw button.
    _editButton->SetPosition(std::trunc(button->GetX() + button->GetWidth() / 2.0f) -
                                 std::trunc(_editButton->GetWidth() / 2.0f),
                             button->GetY() + button->GetHeight());
    // Shown and hidden at once, without a fade. OnDieTap tests this flag, so the dice accept taps
    // only while a throw is being offered.
    _editButton->_visible = show;
}

void _QNBoard::ShowEndTurnButtonNow(bool show)
{
    FadeButton(_endTurnButton, show, GetUnscaledAnimationTime(kButtonFade));
}

// Fades the undo button like FadeButton does, but without a pulse, so it does not compete with the
// buttons the player is asked to press.
void _QNBoard::ShowUndoButtonNow(bool show)
{
    if (show == _undoButton->_visible)
        return;
    if (show) {
        _undoButton->_visible = true;
        _undoButton->FadeIn(nullptr, false, GetUnscaledAnimationTime(kButtonFade));
    } else {
        _undoButton->FadeOut(nullptr, false, GetUnscaledAnimationTime(kButtonFade))->_hideTargetAtEnd = true;
    }
}

void _QNBoard::ShowBoardToast(const char* text)
{
    if (text == nullptr || IsFastForwarding() || g_QNGUIManager == nullptr)
        return;
    const _QNPoint* quad = GetQuad();
    // Corners 0 and 2 lie diagonally opposite, so their average is the board's centre on screen:
    // (10, 10) and (110, 60) give (60, 35).
    const float x = (quad[0].x + quad[2].x) / 2.0f;
    const float y = (quad[0].y + quad[2].y) / 2.0f;
    g_QNGUIManager->ShowToast(text, true, x, y, 5.0f, 255.0f, 255.0f, 255.0f, 255.0f);
}

// ---------------------------------------------------------------------------------------------
// Dice

void _QNBoard::FadeDie(_QNBoardDice* die, float alpha, float seconds)
{
    // A scaled duration can be zero. The alpha is then set at once, after stopping a running fade
    // that would otherwise carry on to its own end value.
    if (seconds <= 0.0f) {
        StopColorAnimations(die);
        die->SetAlpha(alpha);
        return;
    }
    _QNGUIColorAnimation* fade = die->ColorTo();
    fade->_animateAlpha = true;
    fade->_endAlpha = alpha;
    fade->SetDuration(seconds);
}

void _QNBoard::PopDie(_QNBoardDice* die)
{
    die->SetScale(1.2f);
    _QNGUIScaleAnimation* back = die->ScaleTo(nullptr, 1.0f, ScaleAnimationTime(kDieLands));
    back->_easing = kEasingSpring;
    back->_p1 = 0.1f;
    back->_p2 = 30.0f;
}

void _QNBoard::HideDice(bool fade)
{
    // Only the alpha changes: values and tags survive, so a later reveal can show the same dice
    // again. Hiding the dice also takes down both throw buttons and the end-turn button.
    for (auto& pair : _dice)
        for (_QNBoardDice* die : pair) {
            if (fade) {
                if (die->GetAlpha() > 0.0f)
                    FadeDie(die, 0.0f, ScaleAnimationTime(kDieFade));
            } else {
                StopColorAnimations(die);
                die->SetAlpha(0.0f);
            }
        }
    for (_QNGUIButton* button : _throwButtons)
        ShowThrowButtonFor(button == _throwButtons[0] ? 0 : 1, false);
    ShowEndTurnButtonNow(false);
}

void _QNBoard::RevealDice(int side)
{
    _QNBoardDice* const* dice = _dice[side & 1];
    // Ghosts need both signs of an awaited throw: value 0 and a visible throw button.
    // OnWaitingForThrow therefore shows the button and clears the values before it reveals the
    // dice.
    const bool ghosts = dice[0]->GetValue() == 0 && _throwButtons[side & 1]->_visible;
    for (int k = 0; k < 2; ++k) {
        dice[k]->_visible = true;
        if (!ghosts) {
            StopColorAnimations(dice[k]);
            dice[k]->SetAlpha(255.0f);
        } else {
            FadeDie(dice[k], kGhostAlpha, ScaleAnimationTime(kDieFade));
        }
    }
}

void _QNBoard::RevealOpeningDie(int side)
{
    _QNBoardDice* const* dice = _dice[side & 1];
    // The tag marks which of the side's two dice shows the opening throw; with no tag set it is
    // die 0.
    _QNBoardDice* die = dice[1]->_tag == 1 ? dice[1] : dice[0];
    die->_visible = true;
    if (die->GetValue() == 0 && _throwButtons[side & 1]->_visible) {
        FadeDie(die, kGhostAlpha, ScaleAnimationTime(kDieFade));
    } else {
        StopColorAnimations(die);
        die->SetAlpha(255.0f);
    }
}

void _QNBoard::FadeOutAllDice()
{
    // The timer has either just fired or been cancelled by the caller, so only its handle is
    // cleared here.
    _equalDiceTimer.Reset();
    for (auto& pair : _dice)
        for (_QNBoardDice* die : pair)
            if (die->GetAlpha() > 0.0f)
                FadeDie(die, 0.0f, ScaleAnimationTime(kDieFade));
}

void _QNBoard::OnEqualDiceFade(void*)
{
    FadeOutAllDice();
}

// Shows on the two dice how much of the throw is left. It reads the round without a check, so the
// caller must have made sure there is one.
void _QNBoard::DimDice(int side)
{
    const _QNGameRound* round = _match->GetRound();
    const _QNDice& dice = round->GetDice(side);
    _QNBoardDice* const* shown = _dice[side & 1];
    // The die that shows the throw's first value counts as die 0.
    const bool swapped = shown[1]->GetValue() == dice.GetDie(0) && shown[0]->GetValue() != dice.GetDie(0);
    // If the screen shows 3 and 5 and the throw's first value is 5, the second die takes the part
    // of die 0, so the die that dims is the one whose number was played.
    _QNBoardDice* first = swapped ? shown[1] : shown[0];
    _QNBoardDice* second = swapped ? shown[0] : shown[1];
    float alpha[2];
    if (dice.GetDie(0) != 0 && dice.GetDie(0) == dice.GetDie(1)) {
        const size_t n = dice.GetUsable().size();
        // A double gives four moves and each die stands for two. With 4, 3, 2, 1 and 0 left, the
        // alphas are 255/255, 200/255, 127/255, 127/200 and 127/127, so the first die is used up
        // before the second starts to dim.
        alpha[0] = n >= 4 ? 255.0f : n == 3 ? 200.0f : 127.0f;
        alpha[1] = n >= 2 ? 255.0f : n == 1 ? 200.0f : 127.0f;
    } else {
        alpha[0] = dice.IsDieUsed(0) ? 127.0f : 255.0f;
        alpha[1] = dice.IsDieUsed(1) ? 127.0f : 255.0f;
    }
    StopColorAnimations(first);
    StopColorAnimations(second);
    first->SetAlpha(alpha[0]);
    second->SetAlpha(alpha[1]);
}

// ---------------------------------------------------------------------------------------------
// Round start, opening throws, turns

void _QNBoard::OnRoundStarted(void*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    // Turned on a copy, so that the round's own position keeps its perspective.
    _QNBoardPosition position = round->GetPosition();
    position.SetPerspective(0);
    ShowPosition(position);
    for (auto& pair : _throwAnimations)
        for (_QNGUISpriteAnimation* animation : pair)
            animation->_visible = false;
    if (_match->IsDoublingAllowed()) {
        ShowCube();
        _cube->SetValue(round->GetCube()._value);
        _cube->_tag = round->GetCube()._lastDoubler;
        PlaceCube();
    } else {
        HideCube();
    }
    // Each side's checkers leave one after another, side 1 a quarter second after side 0.
    for (int i = 0; i < kCheckerCount; ++i) {
        _QNBoardChip* checker = _checkers[static_cast<size_t>(i)];
        // 2 stands for nobody; OnTurnStarted sets the real side.
        checker->_sideToMove = 2;
        const int k = i % 15;
        // The delay grows exponentially: the first checker of a side leaves at once, the eighth
        // after about 0.09 seconds and the fifteenth after about 1.0. Side 1 adds 0.25 to each, so
        // its last checker leaves after about 1.25 seconds, before game scaling.
        checker->SetMoveDelay((i >= 15 ? 0.25f : 0.0f) + (std::exp(0.33f * static_cast<float>(k)) - 1.0f) * 0.01f);
        if (checker->_picked)
            ReleaseChecker(checker);
    }
    if (_startButton != nullptr)
        _startButton->_visible = false;
    // Grows in only from the hidden state, so a later round of the same match leaves a clock
    // already on show alone.
    if (_turnTimer != nullptr && !_turnTimer->_visible) {
        const float scale = _tablet ? 0.49f : 0.55f;
        _turnTimer->_visible = true;
        _turnTimer->SetScale(0.0f);
        _QNGUIScaleAnimation* grow = _turnTimer->ScaleTo(nullptr, scale, kTimerGrow);
        grow->_easing = kEasingSpring;
        grow->_p1 = 0.15f;
        grow->_p2 = 7.0f;
    }
}

void _QNBoard::OnOpeningDieThrown(void*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    int side = 0;
    // Handles single dice of the opening; a pair thrown during play passes the matching check in
    // OnDiceThrown instead.
    if (round == nullptr || round->GetState() != _QNRoundState::Opening || !IsCurrentThrowOf(side))
        return;
    // Side 1 gets a throw button in the opening only in Hotseat, so only there is it taken away.
    if (side == 0 || _match->_mode == _QNGameMode::Hotseat)
        ShowThrowButtonFor(side, false);
    const float t = ScaleAnimationTime(kDieLands);
    _QNBoardDice** dice = _dice[side];
    if (!IsFastForwarding()) {
        PlayDiceSound("dice_single_");
        // Picks the die that will carry the tag after the swap below, so the sprite rolls where
        // RevealOpeningDie will show the die. With die 0 tagged now, the roll plays at die 1, and
        // a repeated throw lands on the other place.
        const int shown = dice[0]->_tag == 1 ? 1 : 0;
        for (int k = 0; k < 2; ++k) {
            _QNGUISpriteAnimation* animation = _throwAnimations[side][k];
            animation->_visible = k == shown;
            if (k == shown) {
                // Thirty-six frames fill the time t, so the roll ends as the landing timer fires:
                // 0.8 seconds gives about 0.022 per frame.
                animation->_frameTime = t / 36.0f;
                animation->Rewind();
            }
        }
    }
    const int value = Value(round->GetDice(side).GetUsable(), 0);
    for (_QNBoardDice* die : {dice[0], dice[1]}) {
        // Both dice take the value but stay transparent until OnOpeningDieLanded reveals the
        // tagged one.
        die->SetValue(value);
        StopColorAnimations(die);
        die->SetAlpha(0.0f);
    }
    std::swap(dice[0]->_tag, dice[1]->_tag);
    const int first0 = Value(round->GetDice(0).GetUsable(), 0);
    const int first1 = Value(round->GetDice(1).GetUsable(), 0);
    // Equal dice stay on show for the landing time plus the hold, 0.8 + 1.0 = 1.8 seconds before
    // scaling, and then fade.
    if (first0 != 0 && first0 == first1) {
        RestartTimer(_equalDiceTimer, &_QNBoard::OnEqualDiceFade, t + ScaleAnimationTime(kEqualDiceHold));
    } else if (_equalDiceTimer.IsActive()) {
        // A new throw came while the equal pair was still waiting to fade, so the fade starts now.
        // This side's dice are already transparent, so it touches just the other side's.
        _equalDiceTimer.Cancel();
        FadeOutAllDice();
    }
    // Each side has its own timer, since both opening dice may be in the air at once; the side
    // travels as the timer's data.
    RestartTimer(_openingTimers[side], &_QNBoard::OnOpeningDieLanded, t, side);
}

void _QNBoard::OnOpeningDieLanded(void* argument)
{
    const int side = static_cast<int>(reinterpret_cast<intptr_t>(argument)) & 1;
    _openingTimers[side].Reset();
    for (_QNGUISpriteAnimation* animation : _throwAnimations[side])
        animation->_visible = false;
    RevealOpeningDie(side);
    PopDie(_dice[side][1]->_tag == 1 ? _dice[side][1] : _dice[side][0]);
    // With the other die still in the air nothing is announced; the later landing reports the
    // result for both.
    if (_openingTimers[1 - side].IsActive() || _match == nullptr || _match->GetRound() == nullptr)
        return;
    const _QNGameRound& round = *_match->GetRound();
    const int first0 = Value(round.GetDice(0).GetUsable(), 0);
    const int first1 = Value(round.GetDice(1).GetUsable(), 0);
    if (first0 == first1) {
        // A tie asks for another throw. Otherwise the higher die wins, so 5 against 3 names side
        // 0's player; with 5 against 0 one side has yet to throw and nothing is said.
        ShowBoardToast(LookupText("ThrowAgain"));
    } else if (first0 != 0 && first1 != 0) {
        const _QNBasePlayer* winner = _match->PlayerOfSide(first0 > first1 ? 0 : 1);
        const char* name = winner != nullptr && winner->GetName() != nullptr ? winner->GetName() : "";
        ShowBoardToast(BoardText("PlayerWinDropping", {name}).c_str());
    }
}

void _QNBoard::OnWaitingForThrow(void*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    if (round->GetState() == _QNRoundState::Playing) {
        const int side = round->GetSideToMove();
        if (side != 0 && side != 1)
            return;
        // The order matters: RevealDice draws ghosts only if the button is already visible and the
        // values are already 0.
        ShowThrowButtonFor(side, true);
        _dice[side][0]->SetValue(0);
        _dice[side][1]->SetValue(0);
        RevealDice(side);
        return;
    }
    if (round->GetState() != _QNRoundState::Opening)
        return;
    for (int side = 0; side < 2; ++side) {
        if (side == 1 && _match->_mode != _QNGameMode::Hotseat)
            break;
        // A side that has already thrown keeps its die on show while the other is still being
        // asked.
        if (Value(round->GetDice(side).GetUsable(), 0) != 0)
            continue;
        ShowThrowButtonFor(side, true);
        _dice[side][0]->SetValue(0);
        _dice[side][1]->SetValue(0);
        RevealOpeningDie(side);
    }
}

void _QNBoard::OnTurnStarted(void* argument)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    const int side = round->GetSideToMove();
    UpdateCubeLook();
    for (_QNBoardChip* checker : _checkers) {
        checker->_sideToMove = side;
        // A checker held or selected when the turn changes is let go, so it cannot be played on in
        // the next turn.
        if (checker->_picked)
            ReleaseChecker(checker);
    }
    // A non-zero argument marks the turn that plays the opening pair. Any other turn starts with
    // no dice on show.
    if (reinterpret_cast<intptr_t>(argument) == 0 || (side != 0 && side != 1)) {
        HideDice(true);
        return;
    }
    // The first turn plays the opening pair: the mover's dice show both values.
    for (_QNBoardDice* die : _dice[1 - side])
        if (die->GetAlpha() > 0.0f)
            FadeDie(die, 0.0f, ScaleAnimationTime(kDieFade));
    const std::vector<int>& usable = round->GetDice(side).GetUsable();
    const int d = Value(usable, 0);
    const int e = Value(usable, 1);
    _QNBoardDice* tagged = _dice[side][1]->_tag == 1 ? _dice[side][1] : _dice[side][0];
    _QNBoardDice* other = tagged == _dice[side][0] ? _dice[side][1] : _dice[side][0];
    // The tagged die already shows one of the two values, so the other takes the one missing: with
    // 5 and 3 to play and a tagged 3, it becomes 5.
    other->SetValue(tagged->GetValue() == d ? e : d);
    RevealDice(side);
}

void _QNBoard::OnDiceThrown(void*)
{
    UpdateCubeLook();
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    int side = 0;
    if (round == nullptr || round->GetState() != _QNRoundState::Playing || !IsCurrentThrowOf(side))
        return;
    const float t = ScaleAnimationTime(kDieLands);
    // At zero time, as in fast-forward, the roll and its sound are skipped and the timer below
    // runs the end step straight away.
    if (t != 0.0f) {
        for (auto& pair : _throwAnimations)
            for (_QNGUISpriteAnimation* animation : pair)
                animation->_visible = false;
        for (_QNGUISpriteAnimation* animation : _throwAnimations[side]) {
            animation->_visible = true;
            animation->_frameTime = t / 36.0f;
            animation->Rewind();
        }
        PlayDiceSound("dice_pair_");
    }
    const std::vector<int>& usable = round->GetDice(side).GetUsable();
    _dice[side][0]->SetValue(Value(usable, 0));
    _dice[side][1]->SetValue(Value(usable, 1));
    // Keeps the result out of sight during the roll; OnThrowAnimationEnded reveals it. The call
    // also removes the throw button that has just been used.
    HideDice(false);
    // Kept for FinishThrowAnimation, which runs the end step without the timer's argument.
    _throwSide = side;
    RestartTimer(_throwTimer, &_QNBoard::OnThrowAnimationEnded, t, side);
}

void _QNBoard::OnThrowAnimationEnded(void* argument)
{
    const int side = static_cast<int>(reinterpret_cast<intptr_t>(argument)) & 1;
    _throwTimer.Reset();
    for (auto& pair : _throwAnimations)
        for (_QNGUISpriteAnimation* animation : pair)
            animation->_visible = false;
    // The round is read again because it may have changed during the roll: the dice are revealed
    // only if it is still in play.
    const _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    if (round->GetState() == _QNRoundState::Playing) {
        RevealDice(side);
        PopDie(_dice[side][0]);
        PopDie(_dice[side][1]);
    }
    MarkMovablePoints();
}

void _QNBoard::FinishThrowAnimation()
{
    if (!_throwTimer.IsActive())
        return;
    // Cancelled before the step is run by hand, so that it cannot run a second time when the timer
    // falls due.
    _throwTimer.Cancel();
    OnThrowAnimationEnded(reinterpret_cast<void*>(static_cast<intptr_t>(_throwSide)));
}

void _QNBoard::OnLegalMovesKnown(void*)
{
    // Marking is skipped in fast-forward, where the markers would be replaced before anyone could
    // see them.
    if (!IsFastForwarding())
        MarkMovablePoints();
}

void _QNBoard::OnMovesApplied(void*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    _QNBoardPosition position = round->GetPosition();
    position.SetPerspective(0);
    ShowPosition(position);
    // In the position editor only the checkers matter; the dice, buttons and markers below belong
    // to play.
    if (round->IsPositionEditor())
        return;
    if (round->GetMovesMade().empty())
        ShowUndoButtonNow(false);
    ShowEndTurnButtonNow(false);
    // Must come before DimDice: the end step sets the dice to full alpha, which would undo the
    // dimming if it ran later.
    FinishThrowAnimation();
    const int side = round->GetSideToMove();
    if (side == 0 || side == 1)
        DimDice(side);
    MarkMovablePoints();
    float longest = 0.0f;
    // A checker at rest reports 0, since FinishMove clears the duration, so only moves under way
    // count. The undo button is settled after the longest of them.
    for (const _QNBoardChip* checker : _checkers)
        longest = std::max(longest, checker->GetMoveDuration());
    RestartTimer(_settleTimer, &_QNBoard::OnMovesSettled, ScaleAnimationTime(longest));
}

void _QNBoard::OnMovesSettled(void*)
{
    _settleTimer.Reset();
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    // Undo is offered to a player on this device who has made at least one move, except when
    // MayEndTurn and IsLegalEndReached both hold.
    const bool hide = !IsPlayedHere(round->GetSideToMove()) || round->GetMovesMade().empty() ||
                      (round->MayEndTurn() && round->IsLegalEndReached());
    ShowUndoButtonNow(!hide);
}

void _QNBoard::OnTurnStepChanged(void*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    if (round->GetTurnStep() == _QNTurnStep::LegalEnd && !round->MayEndTurn())
        ShowEndTurnButtonNow(true);
    else if (round->GetTurnStep() == _QNTurnStep::Ending)
        ShowUndoButtonNow(false);
}

void _QNBoard::OnTurnEnded(void*)
{
    // Cancelled first, because OnMovesSettled could otherwise bring the undo button back after the
    // turn is over.
    _settleTimer.Cancel();
    _settleTimer.Reset();
    // Runs before the hiding below: the end step of a throw reveals the dice and marks points, and
    // both must be gone afterwards.
    FinishThrowAnimation();
    HideDice(true);
    ShowMovableMarkers({}, 0);
    ShowUndoButtonNow(false);
    ShowEndTurnButtonNow(false);
}

// ---------------------------------------------------------------------------------------------
// End of a round and of the match

void _QNBoard::OnRoundWon(void*)
{
    // Clears everything that belongs to a turn in progress: message, alert, dice, markers,
    // buttons, rolling sprites and held checkers. The checkers themselves stay where the round
    // ended.
    ShowMessage(nullptr);
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->CloseCurrentAlert();
    HideDice(true);
    ShowMovableMarkers({}, 0);
    ShowEndTurnButtonNow(false);
    ShowThrowButtonFor(0, false);
    ShowThrowButtonFor(1, false);
    ShowUndoButtonNow(false);
    for (auto& pair : _throwAnimations)
        for (_QNGUISpriteAnimation* animation : pair)
            animation->_visible = false;
    for (_QNBoardChip* checker : _checkers)
        if (checker->_picked)
            ReleaseChecker(checker);
    if (!IsFastForwarding())
        _QNBoardSound::Play("score_counter", 1.0f, 1.0f);
}

void _QNBoard::OnDoublingOffered(void*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    // Takes side 0's throw button away while a double is open in a live networked match.
    // OnDoublingAnswered tests the same conditions to bring it back, so the two must stay in step
    // or the button would remain hidden.
    if (round == nullptr || !_QNGameMode::IsNetworked(_match->_mode) || _match->_replay || _match->_viewOnly ||
        round->GetSideToMove() != 0)
        return;
    ShowThrowButtonFor(0, false);
}

void _QNBoard::OnDoublingAnswered(void*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr)
        return;
    UpdateCubeLook();
    // The value and last doubler are copied before PlaceCube, so the cube is placed from the
    // answered state, as at the start of a round.
    _cube->SetValue(round->GetCube()._value);
    _cube->_tag = round->GetCube()._lastDoubler;
    PlaceCube();
    if (!_QNGameMode::IsNetworked(_match->_mode) || _match->_replay || _match->_viewOnly || round->GetSideToMove() != 0)
        return;
    ShowThrowButtonFor(0, true);
}

void _QNBoard::OnTurnTimer(void* argument)
{
    const _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (_turnTimer == nullptr || round == nullptr)
        return;
    const intptr_t code = reinterpret_cast<intptr_t>(argument);
    // Code 1 stops the clock without loading new times. Every other code first loads the round's
    // times, then 0 and 3 start it, 2 pauses it and 4 restores it; an unknown code only refreshes
    // the times.
    if (code == 1) {
        _turnTimer->Stop();
        return;
    }
    const _QNTurnClock& clock = round->GetTurnClock();
    _turnTimer->Setup(IsPlayedHere(round->GetSideToMove()), clock.perMoveLeft, static_cast<float>(_match->_timePerMove),
                      clock.reserveLeft, static_cast<float>(_match->_timeReserve));
    switch (code) {
    case 0:
    case 3:
        _turnTimer->Start();
        break;
    case 2:
        _turnTimer->Pause();
        break;
    case 4:
        _turnTimer->Restore();
        break;
    default:
        break;
    }
}

void _QNBoard::OnMatchEnded(void*)
{
    if (_turnTimer != nullptr && _turnTimer->_visible) {
        _QNGUIScaleAnimation* shrink = _turnTimer->ScaleTo(nullptr, 0.0f, kTimerGrow);
        shrink->_easing = kEasingSpring;
        shrink->_p1 = 0.15f;
        shrink->_p2 = 7.0f;
        // Hidden once it has shrunk to nothing, which is the state from which OnRoundStarted lets
        // a clock grow in.
        shrink->_hideTargetAtEnd = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Texts

void _QNBoard::OnRoundText(void* argument)
{
    ShowBoardToast(static_cast<const char*>(argument));
}

_QNBoard::Reaction _QNBoard::ReadReaction(intptr_t value)
{
    Reaction reaction;
    reaction.side = value > 0 ? 0 : 1;
    // Widened before the sign is changed, so that where intptr_t has 32 bits its lowest value can
    // be negated without overflow.
    const int64_t m = value < 0 ? -static_cast<int64_t>(value) : value;
    // For example, -4005 is emote 4005 from side 1, 1003 is the text of QuickPhrase3 from side 0,
    // and 500 yields just a side. The upper limit keeps the cast to int from losing bits.
    if (m > 4000 && m <= INT32_MAX) {
        reaction.emote = static_cast<int>(m);
    } else if (m > 1000 && m <= 4000) {
        // The key is filled by the checked formatter, as every text the board builds.
        const std::optional<std::string> key = _QNCheckedFormat::Fill("QuickPhrase%d", {static_cast<int>(m - 1000)});
        if (key)
            reaction.phrase = LookupText(key->c_str());
    }
    return reaction;
}

void _QNBoard::OnMessage(void* argument)
{
    ShowMessage(static_cast<const char*>(argument));
}

void _QNBoard::ShowMessage(const char* text)
{
    if (text == nullptr || IsFastForwarding()) {
        if (_messageLine != nullptr && _messageLine->_visible)
            _messageLine->FadeOut(nullptr, false, kMessageFade)->_hideTargetAtEnd = true;
        return;
    }
    // Built at the first message and kept for later ones, so GetMessageLine and GetMessageText
    // return null until then. It starts hidden and transparent, ready for the fade-in below.
    if (_messageLine == nullptr) {
        _messageLine = new _QNGUIComponent();
        _messageLine->_tag = kMessageLineTag;
        _messageLine->SetSize(GetWidth(), _tablet ? 150.0f : 90.0f);
        _messageLine->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
        _messageLine->SetAlpha(0.0f);
        _messageLine->_visible = false;
        AddSubview(_messageLine);
        auto* box = new _QNGUIAnimatedTextBox();
        box->SetFont("2", _tablet ? 23 : 18);
        box->SetColor(249.0f, 235.0f, 84.0f, 255.0f);
        box->SetOutline(true);
        box->SetSuffix("...");
        box->SetSize(_messageLine->GetWidth(), _messageLine->GetHeight());
        box->SetVerticalAlignment(1);
        _messageLine->AddSubview(box);
        _messageText = box;
    }
    _messageLine->BringToFront();
    _messageText->SetText(text);
    _QNTextMetrics metrics;
    // Measured with limits of 9999 so that the text counts as one unwrapped line, without the
    // box's suffix.
    _QNGUITextBox::MeasureText(metrics, text, _messageText->GetFont(), _messageText->GetFontSize(), 2, true, 9999.0f,
                               9999.0f, 0.0f, 0.0f);
    _messageText->SetPosition(std::trunc((_messageLine->GetWidth() - metrics.width) / 2.0f), 0.0f);
    _messageLine->_visible = true;
    _messageLine->FadeIn(nullptr, false, kMessageFade);
}

// ---------------------------------------------------------------------------------------------
// Replay restart and options

void _QNBoard::OnReplayReset(void*)
{
    // Puts the board back to an empty start for a replay seek: checkers in their trays, nothing
    // rolling, no step pending and no sound left over.
    Group trays[2];
    for (_QNBoardChip* checker : _checkers) {
        // A place of -2 makes the next stacking instant.
        checker->Unplace();
        checker->StopAllAnimations();
        if (checker->_picked)
            ReleaseChecker(checker);
        // Sorted by side because StackCheckers takes the checkers of one side at a time.
        trays[checker->_side].push_back(checker);
    }
    StackCheckers(kBoardTray, trays[0]);
    StackCheckers(kBoardTray, trays[1]);
    for (auto& pair : _throwAnimations)
        for (_QNGUISpriteAnimation* animation : pair)
            animation->_visible = false;
    // A step left over from before the seek would reveal dice or buttons that do not belong to the
    // new point in the replay.
    for (_QNTimer* timer : {&_openingTimers[0], &_openingTimers[1], &_throwTimer, &_settleTimer, &_equalDiceTimer}) {
        timer->Cancel();
        timer->Reset();
    }
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyToasts();
    for (auto& pair : _dice)
        for (_QNBoardDice* die : pair) {
            // The fade is stopped before the alpha is cleared, or a die fading in would reappear
            // after the restart.
            StopColorAnimations(die);
            die->SetAlpha(0.0f);
        }
    if (_turnTimer != nullptr)
        _turnTimer->Reset();
    for (const char* sound : kBoardSounds)
        _QNBoardSound::Stop(sound);
}

void _QNBoard::OnTipsChanged(void*)
{
    // Without a configuration the option counts as on; the numbering and custom board handlers
    // below follow the same rule.
    const bool on = g_QNConfig == nullptr || g_QNConfig->_tips;
    _markersLayer->_visible = on;
    _lightsLayer->_visible = on;
    // Marked again, so that the points match the current moves when the layer comes back into
    // view.
    MarkMovablePoints();
}

void _QNBoard::OnCheckerSkinsChanged(void*)
{
    ApplyCheckerSkins();
}

void _QNBoard::OnFieldsNumerationChanged(void*)
{
    _numbersLayer->_visible = g_QNConfig == nullptr || g_QNConfig->_fieldsNumeration;
}

void _QNBoard::OnShowCustomBoardChanged(void*)
{
    const bool on = g_QNConfig == nullptr || g_QNConfig->_showCustomBoard;
    for (_QNGUIImage* half : _customHalves)
        if (half != nullptr)
            half->_visible = on;
    // The shine on the checkers follows the same option as the custom halves; a checker lying
    // edge-on still keeps its shine hidden.
    for (_QNBoardChip* checker : _checkers)
        checker->SetShineEnabled(on);
}
