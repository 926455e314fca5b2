// The position editor of FreeStyle games and of matches started with the editor flag: checkers
// move freely in the board's own copy of the position until Start hands it to the round, and the
// dice can be set before they are thrown.

#include "QNBoard.h"

#include "QNBoardChip.h"
#include "QNBoardDice.h"
#include "QNBoardGeometry.h"
#include "QNContractViolation.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGreenButton.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNRoundState.h"

namespace {

constexpr int kCheckersPerSide = 15;

} // namespace

void _QNBoard::OnEditorStartedEvent(void*)
{
    OnEditorStarted();
}

void _QNBoard::OnEditorStarted()
{
    const _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr || !round->IsPositionEditor())
        return;
    // Drops change this copy and leave the round's position alone until OnStartTap hands it over.
    // ShowPosition expects perspective 0, hence the turn before it.
    _editorPosition.Assign(round->GetPosition());
    _editorPosition.SetPerspective(0);
    ShowPosition(_editorPosition);
    if (_startButton != nullptr)
        _startButton->_visible = true;
    // Hiding the Edit button also makes OnDieTap refuse taps, so the dice cannot be changed while
    // checkers are being placed.
    if (_editButton != nullptr)
        _editButton->_visible = false;
}

// Works in three stages: count the checkers at the source, try the move on a copy, then commit the
// copy and lay it out. A refusal at either of the first two stages leaves the editor position as
// it was.
bool _QNBoard::ApplyEditorDrop(_QNBoardChip* checker, int from, int to)
{
    const _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr || !round->IsPositionEditor() || checker == nullptr)
        return false;
    const int side = checker->_side;
    // The board and the editor position agree on where the checker stands; a source without a
    // checker would leave a negative count behind.
    int there = 0;
    if (from == _QNMove::kBar)
        there = _editorPosition.GetBar(side);
    else if (from == _QNMove::kOff)
        there = _editorPosition.GetBorneOff(side);
    else if (from >= 0 && from < 24)
        there = _editorPosition.GetChips(side, BoardPointForSide(from, side, _variant));
    // A source outside the known places leaves the count at 0 and is refused here too.
    if (there <= 0 || from == to) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "The editor refuses a move from %d to %d", from, to);
        return false;
    }
    // ApplyMove may throw, so it works on a copy and a failed move cannot leave the editor
    // position half changed.
    _QNBoardPosition edited = _editorPosition;
    try {
        // Both ends of the move are in the checker's own numbering, so the copy must be seen from
        // its side; the result is turned back to perspective 0 after the commit.
        edited.SetPerspective(side);
        edited.ApplyMove({from, to, 0});
    } catch (const _QNContractViolation& violation) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "The editor refuses a move from %d to %d: %s", from, to,
                                       violation.what());
        return false;
    }
    if (checker->_pickState == 1)
        checker->_moveMarker = _QNBoardChip::kMarkerDropped;
    _editorPosition.Assign(edited);
    _editorPosition.SetPerspective(0);
    ShowPosition(_editorPosition);
    return true;
}

bool _QNBoard::OnStartTap(_QNGUIComponent*)
{
    _QNGameRound* round = IsMatchLive() ? _match->GetRound() : nullptr;
    if (round == nullptr || !round->IsPositionEditor())
        return true;
    // Fifteen borne off means a side has no checker left in play, so Start is refused with a
    // toast; with 14 off and one on the board it goes ahead.
    if (_editorPosition.GetBorneOff(0) >= kCheckersPerSide || _editorPosition.GetBorneOff(1) >= kCheckersPerSide) {
        ShowBoardToast(LookupText("SetCheckers"));
        return true;
    }
    const _QNBoardPosition start = _editorPosition;
    round->StartFromEditedPosition(start);
    return true;
}

bool _QNBoard::OnDieTap(_QNGUIComponent* sender)
{
    if (_editButton == nullptr || !_editButton->_visible)
        return false;
    for (auto& pair : _dice)
        for (_QNBoardDice* die : pair) {
            if (die != sender)
                continue;
            const int value = die->GetValue();
            // Taps cycle through 1 to 6: an unset 0 becomes 1, 5 becomes 6, and 6 starts again at
            // 1.
            die->SetValue(value == 0 || value >= 6 ? 1 : value + 1);
            return true;
        }
    return false;
}

bool _QNBoard::CheckEditedDice() const
{
    const _QNGameRound& round = *_match->GetRound();
    const _QNDice& computer = round.GetDice(1);
    // Side 1's opening value is its thrown one or, before that throw, the first preset; 0 means
    // neither exists.
    int a = computer.GetUsable().empty() ? 0 : computer.GetUsable().front();
    if (a == 0 && !computer.GetPresets().empty())
        a = computer.GetPresets().front();
    // In the opening against the computer equal dice decide nothing, so the player's die must
    // differ: if side 1 has 4, a 4 for side 0 is refused.
    const bool againstOpening = _match->_mode == _QNGameMode::Computer && round.GetState() == _QNRoundState::Opening;
    for (int k = 0; k < 2; ++k) {
        const _QNBoardDice* own = _dice[0][k];
        // A die with alpha 0 is not on show and is not checked.
        if (own->GetAlpha() > 0.0f && (own->GetValue() == 0 || (againstOpening && own->GetValue() == a)))
            return false;
        const _QNBoardDice* other = _dice[1][k];
        if (other->GetAlpha() > 0.0f && other->GetValue() == 0)
            return false;
    }
    return true;
}

void _QNBoard::PushEditedDice()
{
    _QNGameRound& round = *_match->GetRound();
    // The opening has one die per side, so hidden dice are skipped. Later, the mover's two dice
    // are pushed in order.
    if (round.GetState() == _QNRoundState::Opening) {
        for (int side = 0; side < 2; ++side)
            for (const _QNBoardDice* die : _dice[side]) {
                if (die->GetAlpha() <= 0.0f)
                    continue;
                round.GetDice(side).ClearPresets();
                round.GetDice(side).PushValue(die->GetValue());
            }
        return;
    }
    const int side = round.GetSideToMove();
    if (side != 0 && side != 1)
        return;
    _QNDice& dice = round.GetDice(side);
    dice.ClearPresets();
    dice.PushValue(_dice[side][0]->GetValue());
    dice.PushValue(_dice[side][1]->GetValue());
}

bool _QNBoard::OnEditDiceTap(_QNGUIComponent*)
{
    if (_editButton == nullptr || !IsMatchLive() || _match->GetRound() == nullptr)
        return true;
    // The tag holds the mode: 0 while the button reads Edit, 1 while it reads OK and waits for the
    // values.
    if (_editButton->_tag == 0) {
        // The throw buttons step aside while the dice are set; the button itself stays as OK.
        for (_QNGUIButton* button : _throwButtons) {
            button->StopPulse();
            button->_visible = false;
        }
        _editButton->_tag = 1;
        _editButton->SetText(LookupText("OK"), 1, 1);
        return true;
    }
    // A failed check leaves the tag at 1, so the dice can be corrected and OK tapped again.
    if (!CheckEditedDice()) {
        ShowBoardToast(LookupText("SetDices"));
        return true;
    }
    // The presets must be in place before the simulated clicks below, so that a throw started by
    // them finds the chosen values.
    PushEditedDice();
    _editButton->_tag = 0;
    _editButton->SetText(LookupText("Edit"), 1, 1);
    SimulateClick(_throwButtons[0]);
    SimulateClick(_throwButtons[1]);
    return true;
}
