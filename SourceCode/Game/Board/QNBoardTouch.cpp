/*
 * Turns touches, taps and keys on the board into requests to the round, and shows their state. A
 * touch down picks a checker, a move past the threshold drags it, and a tap selects it or plays it
 * at once. The touch-up then offers the move to the round, and a refused checker goes back. The
 * picked flag and _pickState on each checker carry this from one handler to the next, and lights
 * and ring follow them. The buttons at the end ask the round in the same way and fade by the last
 * state requested.
 */
#include "QNBoard.h"

#include "QNBoardChip.h"
#include "QNBoardCubeBet.h"
#include "QNBoardGeometry.h"
#include "QNBoardSound.h"
#include "QNBoardStyle.h"
#include "QNConfig.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameTime.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNFormat.h"
#include "QNMatch.h"
#include "QNMoveLight.h"
#include "QNRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kDragThreshold = 5.0f;
// Start value of the nearest-checker search, so a picked checker farther away than this is not
// found.
constexpr float kFarthestPick = 9999.0f;
constexpr float kButtonFade = 0.15f;
constexpr float kLightFade = 0.3f;
constexpr float kRingFade = 0.25f;
constexpr float kRingMove = 0.1f;

void PlaySound(const char* name)
{
    _QNBoardSound::Play(name, 1.0f, 1.0f);
}

const char* Text(const char* key)
{
    return LookupText(key);
}

// Gives the centre in the coordinates that touches use, cut to whole units.
_QNPoint CentreOnScreen(const _QNGUIComponent* component)
{
    const float* bounds = component->GetBounds();
    return {std::trunc(bounds[0] + component->GetWidth() / 2.0f),
            std::trunc(bounds[1] + component->GetHeight() / 2.0f)};
}

// Fades a component in (made visible) or out (hidden at the end). A zero duration acts at once, so
// a hide and a show in the same fast-forwarded frame leave the later one standing.
void Fade(_QNGUIComponent* component, bool in, float seconds)
{
    // An earlier fade out would still hide the component at its end, so it must stop before a new
    // fade in starts.
    if (g_QNGUIAnimationManager != nullptr)
        g_QNGUIAnimationManager->StopAnimation(component, kAnimationColor, false);
    if (seconds <= 0.0f || g_QNGUIAnimationManager == nullptr) {
        component->SetAlpha(in ? 255.0f : 0.0f);
        component->_visible = in;
        return;
    }
    // A component fading out also stays visible until the end, which is why IsShowing needs the
    // wanted state as well.
    component->_visible = true;
    if (in)
        component->FadeIn(nullptr, false, seconds);
    else
        component->FadeOut(nullptr, false, seconds)->_hideTargetAtEnd = true;
}

// Whether a button shows and is not on its way out (the last Show call wanted it).
bool IsShowing(const _QNGUIComponent* button, bool wanted)
{
    return wanted && button->_visible;
}

bool IsTappable(const _QNGUIComponent* button)
{
    return button->_visible;
}

// The pulse of a shown throw or end-turn button's picture.
void StartButtonPulse(_QNGUIButton* button)
{
    // The pulse runs on the picture, while Fade works on the button that holds it.
    _QNGUIComponent* picture = button->GetImageLayer();
    if (picture == nullptr || g_QNGUIAnimationManager == nullptr)
        return;
    _QNGUIPulseAnimation* pulse = picture->Pulse();
    pulse->_period = 0.8f;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.1f;
    pulse->_pulseBrightness = true;
    pulse->_brightnessAmplitude = 0.1f;
    pulse->SetDelay(0.15f);
}

} // namespace

// Null without a match or between rounds, so callers test it before use.
_QNGameRound* _QNBoard::Round() const
{
    return _match != nullptr ? _match->GetRound() : nullptr;
}

float _QNBoard::GetPickRadius() const
{
    // Slightly more than the checker's own size, so a near miss still counts: a size of 24 gives
    // 29 on a phone and 34 on a tablet.
    return _QNBoardMetrics::Current().checker + (_tablet ? 10.0f : 5.0f);
}

// Returns a list of its own, so callers can release checkers while looping over it.
std::vector<_QNBoardChip*> _QNBoard::GetPickedCheckers() const
{
    std::vector<_QNBoardChip*> picked;
    for (_QNBoardChip* checker : _checkers)
        if (checker->_picked)
            picked.push_back(checker);
    return picked;
}

// ---------------------------------------------------------------------------------------------
// Touches on checkers

bool _QNBoard::OnCheckerTouchDown(_QNGUIComponent* sender)
{
    auto* checker = static_cast<_QNBoardChip*>(sender);
    _QNGameRound* round = Round();
    if (round == nullptr)
        return false;
    const int side = checker->_side;
    // A checker of the side that must throw throws.
    if ((side == 0 || _match->_mode == _QNGameMode::Hotseat) && IsTappable(_throwButtons[side])) {
        // The click goes through the button, so it takes the same path as a real tap on it.
        SimulateClick(_throwButtons[side]);
        return true;
    }
    const int place = checker->GetPoint();
    bool touchedWasPicked = false;
    for (_QNBoardChip* q : GetPickedCheckers()) {
        if (q == checker)
            touchedWasPicked = true;
        // A selected checker that can reach the touched one moves there on the touch-up.
        if (q->GetPoint() != place &&
            !round->FindMovePath(BoardPointForSide(q->GetPoint(), q->_side, _variant),
                                 BoardPointForSide(place, q->_side, _variant))
                 .empty())
            return false;
        // Other picks are dropped before a new one is made. Touching the selected checker itself
        // also ends here, which is how a selection is undone.
        ReleaseChecker(q);
    }
    if (touchedWasPicked)
        return true;
    // The round counts points from the mover's side, so a board place is converted with
    // BoardPointForSide before each question to it.
    if (round->CanPickChecker(side, BoardPointForSide(place, side, _variant))) {
        checker->_picked = true;
        // State 0 is pressed, 1 dragged, 2 selected by a tap, and -1 not picked. The coming move
        // or tap decides which of 1 and 2 follows.
        checker->_pickState = 0;
        // A checker in the player's hand answers at once: no start-of-round stagger is left on it.
        checker->SetMoveDelay(0.0f);
        return true;
    }
    // Only a touch that leaves nothing picked is answered as denied, and never during
    // fast-forwarding.
    if (!IsFastForwarding() && GetPickedCheckers().empty()) {
        const int mover = round->GetSideToMove();
        // The side to move may be neither 0 nor 1, so it is checked before it is used as a side.
        if ((mover == 0 || mover == 1) && round->IsLocalSide(mover) && round->GetPosition().GetBar(mover) > 0) {
            // The bar must be entered first.
            for (_QNBoardChip* barChecker : _checkers)
                if (barChecker->_side == mover && barChecker->GetPoint() == kBoardBar)
                    barChecker->Flash();
        }
        PlaySound("chip_denied");
    }
    return true;
}

bool _QNBoard::OnCheckerTap(_QNGUIComponent* sender)
{
    auto* checker = static_cast<_QNBoardChip*>(sender);
    _QNGameRound* round = Round();
    if (round == nullptr)
        return false;
    // State 0 means that this same touch picked the checker and did not drag it, so the tap is
    // about this checker and not about a target.
    if (checker->_picked && checker->_pickState == 0) {
        // Without a configuration, or with one-touch moves off, a tap only selects and a second
        // touch names the destination.
        if (g_QNConfig == nullptr || !g_QNConfig->_oneTouchMove) {
            SelectChecker(checker);
            return true;
        }
        const int p = BoardPointForSide(checker->GetPoint(), checker->_side, _variant);
        if (round->CanPickChecker(checker->_side, p) && !round->GetDestinations(p).empty()) {
            // The round chooses the destination by the dice.
            if (!round->MoveChecker(p, p))
                SelectChecker(checker);
        } else {
            // With nowhere to go the checker is put down at once, so no selection without
            // destinations remains.
            ReleaseChecker(checker);
            if (!IsFastForwarding())
                PlaySound("chip_denied");
        }
        return true;
    }
    for (_QNBoardChip* q : GetPickedCheckers()) {
        if (q->_pickState == 0)
            continue;
        if (q->_pickState == 1)
            return false;  // the drop takes it
        // The tapped checker only names the destination here; the one that moves is the checker
        // selected before.
        const int from = BoardPointForSide(q->GetPoint(), q->_side, _variant);
        if (round->CanPickChecker(q->_side, from))
            round->MoveChecker(from, BoardPointForSide(checker->GetPoint(), q->_side, _variant));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The board's share of a touch

bool _QNBoard::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    _QNBoardChip* nearest = nullptr;
    float best = kFarthestPick;
    for (_QNBoardChip* checker : GetPickedCheckers()) {
        const _QNPoint centre = CentreOnScreen(checker);
        const float distance = std::hypot(centre.x - touch->x, centre.y - touch->y);
        // On equal distances the later checker wins.
        if (distance <= best) {
            best = distance;
            nearest = checker;
        }
    }
    // A selected checker waits for a tap on its destination and does not follow the finger.
    if (nearest == nullptr || nearest->_pickState == 2)
        return false;
    if (nearest->_pickState == 0) {
        // Below 5 units from the start of the touch it may still become a tap. A move of 3 by 4 is
        // exactly 5 and starts the drag.
        if (std::hypot(touch->x - touch->startX, touch->y - touch->startY) < kDragThreshold)
            return false;
        StartDrag(nearest);
    }
    const float* board = GetBounds();
    const float half = nearest->GetWidth() / 2.0f;
    // Touches are in screen coordinates and checkers in board ones, and the finger holds the
    // centre. Touch x 200, board left 40 and width 30 give 145. Half the width serves both axes.
    nearest->SetPosition(std::trunc(touch->x - board[0] - half), std::trunc(touch->y - board[1] - half));
    return true;
}

void _QNBoard::StartDrag(_QNBoardChip* checker)
{
    checker->_pickState = 1;
    // The checker changes its parent for the drag, and ReleaseChecker puts it back into the
    // checker layer. GetPoint still names the place it came from, which the return relies on.
    checker->RemoveFromParent();
    _dragLayer->AddSubview(checker);
    if (checker->GetPoint() == kBoardTray)
        checker->SetEdgeMode(false);
    ShowDestinations(checker);
    if (checker->GetPoint() != kBoardBar && !IsFastForwarding()) {
        char name[32];
        // The remainder plus 1 picks one of the sounds 1 to 3, and the longest name fits the
        // buffer easily.
        std::snprintf(name, sizeof name, "checker_up_%u", RandomUInt() % 3 + 1);
        PlaySound(name);
    }
}

bool _QNBoard::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    _QNGameRound* round = Round();
    const float* board = GetBounds();
    // One target serves all picked checkers; it is converted for each checker's side below.
    const int target = PointFromTouch(touch->x - board[0], touch->y - board[1]);
    bool moved = false;
    for (_QNBoardChip* checker : GetPickedCheckers()) {
        // A checker that was only pressed is left to OnCheckerTap.
        if (checker->_pickState != 1 && checker->_pickState != 2)
            continue;
        const int side = checker->_side;
        const bool dragged = checker->_pickState == 1;
        const int from = BoardPointForSide(checker->GetPoint(), side, _variant);
        const int to = BoardPointForSide(target, side, _variant);
        bool accepted = false;
        // Letting go over the checker's own point is no move, so the round is not asked and the
        // checker goes back.
        if (round != nullptr && target != checker->GetPoint()) {
            // In the position editor the drop does not go through the round's move rules.
            if (round->IsPositionEditor()) {
                accepted = ApplyEditorDrop(checker, from, to);
            } else if (round->CanPickChecker(side, from) && round->MoveChecker(from, to)) {
                accepted = true;
                // Only a checker dropped by hand is marked; one that was selected and then sent is
                // not.
                if (dragged)
                    checker->_moveMarker = _QNBoardChip::kMarkerDropped;
            }
        }
        if (accepted) {
            // The flag is tested again because the attempt may already have released the checker.
            // A dragged one needs its place in the stack back, while a selected one never left it.
            moved = true;
        } else if (checker->_picked) {
            if (dragged)
                ReturnChecker(checker);
            else
                ReleaseChecker(checker);
        }
    }
    return moved;
}

bool _QNBoard::OnTouchUpOutside(_QNInputManager::Touch* /*touch*/)
{
    // Only a dragged checker goes back; a selected one stays selected when the finger leaves.
    for (_QNBoardChip* checker : GetPickedCheckers())
        if (checker->_pickState == 1)
            ReturnChecker(checker);
    return false;
}

bool _QNBoard::OnKeyPress(int keyCode)
{
    if (keyCode != kKeyShake)
        return false;
    // The throw comes before the end of the turn, and the key counts as handled even when neither
    // button shows.
    if (IsTappable(_throwButtons[0]))
        SimulateClick(_throwButtons[0]);
    else if (IsTappable(_endTurnButton))
        SimulateClick(_endTurnButton);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Picks

void _QNBoard::ReleaseChecker(_QNBoardChip* checker)
{
    if (!checker->_picked)
        return;
    // Lights are shown only from states 1 and 2, so a checker that was merely pressed has none to
    // hide.
    if (checker->_pickState != 0)
        HideDestinations();
    if (checker->GetParent() != _checkerLayer) {
        checker->RemoveFromParent();
        _checkerLayer->AddSubview(checker);
    }
    if (_selectionRing->_visible)
        Fade(_selectionRing, false, GetUnscaledAnimationTime(kRingFade));
    checker->_picked = false;
    checker->_pickState = -1;
}

void _QNBoard::ReturnChecker(_QNBoardChip* checker)
{
    if (!checker->_picked)
        return;
    // Read before ReleaseChecker, which resets the state to -1.
    const bool dragged = checker->_pickState == 1;
    ReleaseChecker(checker);
    if (!dragged)
        return;
    checker->_moveMarker = _QNBoardChip::kMarkerSentBack;
    // The drag left the checker at the finger, so the whole stack of its side on that point is
    // laid out again. Sorting by stack offset keeps each checker's old place, and the stable sort
    // keeps list order among equal offsets.
    std::vector<_QNBoardChip*> stack;
    for (_QNBoardChip* other : _checkers)
        if (other->_side == checker->_side && other->GetPoint() == checker->GetPoint())
            stack.push_back(other);
    std::stable_sort(stack.begin(), stack.end(), [](const _QNBoardChip* a, const _QNBoardChip* b) {
        return a->GetStackOffset() < b->GetStackOffset();
    });
    StackCheckers(checker->GetPoint(), stack);
}

void _QNBoard::SelectChecker(_QNBoardChip* checker)
{
    checker->_pickState = 2;
    ShowDestinations(checker);
    // Puts the ring's centre on the checker's centre, with both halves truncated: margin 100,
    // checker width 31 and ring width 41 give 100 + 15 - 20 = 95.
    const float x = checker->GetMarginX() + std::trunc(checker->GetWidth() / 2.0f) -
                    std::trunc(_selectionRing->GetWidth() / 2.0f);
    const float y = checker->GetMarginY() + std::trunc(checker->GetHeight() / 2.0f) -
                    std::trunc(_selectionRing->GetHeight() / 2.0f);
    const float move = GetUnscaledAnimationTime(kRingMove);
    // A ring already on show glides to the next checker; a hidden one is placed directly, so it
    // does not fly in from its old spot.
    if (_selectionRing->_visible && move > 0.0f && g_QNGUIAnimationManager != nullptr)
        _selectionRing->MoveTo(nullptr, x, y, move);
    else
        _selectionRing->SetPosition(x, y);
    Fade(_selectionRing, true, GetUnscaledAnimationTime(kRingFade));
}

void _QNBoard::ShowDestinations(_QNBoardChip* checker)
{
    _QNGameRound* round = Round();
    if (round == nullptr)
        return;
    const int side = checker->_side;
    const float fade = GetUnscaledAnimationTime(kLightFade);
    const float lightOffset = _style->Block(_tablet).lightOffset;
    const float column = _QNBoardMetrics::Current().column;
    bool bearOff = false;
    size_t used = 0;
    for (int destination : round->GetDestinations(BoardPointForSide(checker->GetPoint(), side, _variant))) {
        // There are four lights, so further destinations stay unlit.
        if (used == 4)
            break;
        // The same conversion also works the other way, from the mover's count back to the board's
        // place.
        const int point = BoardPointForSide(destination, side, _variant);
        const size_t index = used++;
        const _QNPoint anchor = GetPointAnchor(side, point, 0.0f);
        if (point == kBoardTray) {
            bearOff = true;
            // The pulse starts only when the light was hidden, so going from one checker to the
            // next does not add another. Alpha 0 lets the fade begin from nothing.
            if (!_bearOffLight->_visible) {
                _bearOffLight->_visible = true;
                _bearOffLight->SetAlpha(0.0f);
                if (g_QNGUIAnimationManager != nullptr) {
                    _QNGUIPulseAnimation* pulse = _bearOffLight->Pulse();
                    pulse->_period = 1.0f;
                    pulse->_pulseTint = true;
                    pulse->_colorAmplitude = -0.7f;
                    pulse->SetDelay(0.3f);
                }
            }
            Fade(_bearOffLight, true, fade);
            _bearOffLight->SetColor(85.0f, 215.0f, 6.0f, 255.0f);
            const float dx = _tablet ? 25.0f : 15.0f;
            const float dy = side == 0 ? (_tablet ? 243.0f : 112.0f) : (_tablet ? 35.0f : 21.0f);
            _bearOffLight->SetPosition(anchor.x - dx, anchor.y - dy);
            continue;
        }
        if (point < 0 || point > 23)
            continue;  // the bar lights nothing but takes its light
        _QNMoveLight* light = _moveLights[index];
        // Points 0 to 11 lie along the bottom and 12 to 23 along the top, so the light is set
        // above or below its anchor.
        const bool bottom = point <= 11;
        float x, y;
        if (bottom) {
            x = _tablet ? anchor.x : anchor.x - 1.0f;
            // On a phone, an anchor y of 300 and a light offset of 4 give 300 - 152 + 30 - 4 =
            // 174.
            y = _tablet ? anchor.y - 300.0f + 68.0f - lightOffset : anchor.y - 152.0f + 30.0f - lightOffset;
        } else {
            x = _tablet ? anchor.x + 2.0f : anchor.x;
            y = lightOffset + anchor.y + (_tablet ? -4.0f : -1.0f);
        }
        // Centres the light in its column: a column of 40 and a light of 30 give 5, which is added
        // to y as well.
        const float o = std::trunc((column - light->GetWidth()) / 2.0f);
        light->SetPosition(x + o, y + o);
        light->Show(bottom, side);
    }
    // Lights left from an earlier checker go.
    for (size_t i = used; i < 4; ++i)
        if (_moveLights[i]->_visible)
            _moveLights[i]->Hide();
    // Fades only when this checker cannot bear off, so a light that is still needed does not
    // flicker.
    if (!bearOff && _bearOffLight->_visible)
        Fade(_bearOffLight, false, fade);
}

void _QNBoard::HideDestinations()
{
    if (_bearOffLight->_visible)
        Fade(_bearOffLight, false, GetUnscaledAnimationTime(kLightFade));
    for (_QNMoveLight* light : _moveLights)
        if (light->_visible)
            light->Hide();
}

void _QNBoard::CancelPicks()
{
    // Dragged checkers go back into their stacks; pressed or selected ones are just released.
    for (_QNBoardChip* checker : GetPickedCheckers())
        ReturnChecker(checker);
}

bool _QNBoard::IsNearChecker(float x, float y) const
{
    const float radius = GetPickRadius();
    for (const _QNBoardChip* checker : _checkers) {
        // A picked checker claims the touch wherever it lands, so the side panels cannot be
        // dragged meanwhile.
        if (checker->_picked)
            return true;
    }
    for (const _QNBoardChip* checker : _checkers) {
        const _QNPoint centre = CentreOnScreen(checker);
        const float dx = centre.x - x;
        const float dy = centre.y - y;
        // Comparing squares spares the root, and a touch exactly on the radius still counts.
        if (dx * dx + dy * dy <= radius * radius)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Buttons

bool _QNBoard::OnThrowTap(_QNGUIComponent* sender)
{
    const int side = sender == _throwButtons[1] ? 1 : 0;
    _QNGameRound* round = Round();
    // If the round refuses the throw, the button stays for another try.
    if (round == nullptr || !round->RequestThrow(side))
        return false;
    ShowThrowButton(side, false);
    return true;
}

bool _QNBoard::OnUndoTap(_QNGUIComponent* /*sender*/)
{
    if (_QNGameRound* round = Round())
        round->UndoMoves();
    return true;
}

bool _QNBoard::OnEndTurnTap(_QNGUIComponent* /*sender*/)
{
    if (!IsFastForwarding())
        PlaySound("button_sound");
    // Hidden before the round goes on, so a request to show it that comes out of EndTurn is the
    // later one and stands.
    ShowEndTurnButton(false);
    if (_QNGameRound* round = Round())
        round->EndTurn();
    return true;
}

bool _QNBoard::OnCubeTap(_QNGUIComponent* /*sender*/)
{
    _QNGameRound* round = Round();
    if (round == nullptr || !_match->IsDoublingAllowed())
        return true;
    const _QNDoublingCube& cube = round->GetCube();
    // While a double is under way, further taps are swallowed without a sound.
    if (cube._requested || cube._offered)
        return true;
    // On a shared device the cube belongs to whoever is to move; otherwise the tap speaks for side
    // 0.
    const int side = _match->_mode == _QNGameMode::Hotseat ? round->GetSideToMove() : 0;
    const int restriction = round->GetDoublingRestriction(side);
    // Values from 2 up refuse the double, each with its reason; 2 and those above 5 share the last
    // text. With 1 the request still goes out, flagged, and the cube pulses.
    if (restriction >= 2) {
        if (!IsFastForwarding())
            PlaySound("chip_denied");
        const char* key = restriction == 3   ? "OrderBetAnnounce"
                          : restriction == 4 ? "LimitBetAnnounce"
                          : restriction == 5 ? "CantRiseCubeCap"
                                             : "NoAvailableBetAnnounce";
        ShowToast(Text(key));
        return true;
    }
    if (restriction == 1)
        _cube->SetPulsing(true);
    if (!IsFastForwarding())
        PlaySound("button_sound");
    round->RequestDouble(restriction == 1);
    return true;
}

void _QNBoard::ShowThrowButton(int side, bool show)
{
    if (side != 0 && side != 1)
        return;
    _QNGUIButton* button = _throwButtons[side];
    const float fade = ScaleAnimationTime(kButtonFade);
    // A button still fading out is visible but no longer wanted, so it is brought back here. One
    // already shown is left alone, which keeps its pulse from starting again.
    if (show && !IsShowing(button, _throwShown[side])) {
        Fade(button, true, fade);
        StartButtonPulse(button);
    } else if (!show && button->_visible) {
        Fade(button, false, fade);
    }
    // Set after the tests above, which need the previous request.
    _throwShown[side] = show;
    if (_editButton == nullptr)
        return;
    // Centres the edit button below the throw button: x 100, width 81 and an edit width of 60 give
    // 140 - 30 = 110. It follows whichever side was set last and has no fade.
    const float x = std::trunc(button->GetX() + button->GetWidth() / 2.0f) - std::trunc(_editButton->GetWidth() / 2.0f);
    _editButton->SetPosition(x, button->GetY() + button->GetHeight());
    _editButton->_visible = show;
}

void _QNBoard::ShowEndTurnButton(bool show)
{
    const float fade = GetUnscaledAnimationTime(kButtonFade);
    if (show && !IsShowing(_endTurnButton, _endTurnShown)) {
        Fade(_endTurnButton, true, fade);
        StartButtonPulse(_endTurnButton);
    } else if (!show && _endTurnButton->_visible) {
        // The button stays visible until the fade ends, so _endTurnShown must drop at once for a
        // new show to be noticed.
        Fade(_endTurnButton, false, fade);
    }
    _endTurnShown = show;
}

void _QNBoard::ShowUndoButton(bool show)
{
    const float fade = GetUnscaledAnimationTime(kButtonFade);
    // Works like the end-turn button, but without a pulse.
    if (show && !IsShowing(_undoButton, _undoShown))
        Fade(_undoButton, true, fade);
    else if (!show && _undoButton->_visible)
        Fade(_undoButton, false, fade);
    _undoShown = show;
}

void _QNBoard::ShowToast(const char* text)
{
    // A message is dropped, not kept for later, when there is no text, no manager or the game is
    // fast-forwarding.
    if (text == nullptr || IsFastForwarding() || g_QNGUIManager == nullptr)
        return;
    const float* bounds = GetBounds();
    // The toast is placed at the middle of the board's bounds: edges at 40 and 440 give 240.
    g_QNGUIManager->ShowToast(text, true, (bounds[0] + bounds[2]) / 2.0f, (bounds[1] + bounds[3]) / 2.0f, 5.0f, 255.0f,
                              255.0f, 255.0f, 255.0f);
}
