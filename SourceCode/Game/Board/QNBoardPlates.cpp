/*
 * Shows the two players on the board either as small badges at its edges or as full plates, and
 * swaps one form for the other. _platesMode records which form is in use: SetPlates and
 * SetPlatesShown set it, and phrases and emotes are routed by it. With side panels the plates are
 * permanent, so SetPlates deletes the badges and the board's turn timer, and later calls have to
 * cope with null badges. BuildBadges leaves the badges hidden outside the board until ShowBadges
 * or a swap brings them in.
 */
#include "QNBoard.h"

#include "QNBoardGeometry.h"
#include "QNBoardStandard.h"
#include "QNBoardStyle.h"
#include "QNCloud.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNMatch.h"
#include "QNPlayerBadge.h"
#include "QNSelectPhoto.h"
#include "QNTurnTimer.h"

#include <cmath>

namespace {

constexpr float kBadgeSlide = 0.35f;
constexpr float kSwapMove = 0.2f;
constexpr float kSwapFade = 0.0667f;
// Delay and fade add up to the move time, 0.1333 + 0.0667 = 0.2, so the crossfade fills the last
// third of the move and ends with it.
constexpr float kSwapFadeDelay = 0.1333f;

// A bubble that shows or pops goes at once (the widget it belongs to is about to hide).
void CloseBubble(_QNCloud* bubble)
{
    if (bubble == nullptr)
        return;
    // Stopped before hiding, so that no running animation goes on working on the bubble.
    if (g_QNGUIAnimationManager != nullptr)
        g_QNGUIAnimationManager->StopAllAnimations(bubble, false);
    bubble->_visible = false;
}

} // namespace

void _QNBoard::BuildBadges()
{
    for (int side = 0; side < 2; ++side) {
        auto* badge = new _QNPlayerBadge();
        badge->SetPlayer(side, _match != nullptr ? _match->PlayerOfSide(side) : nullptr,
                         _match != nullptr ? _match->_mode : 0);
        const _QNPoint rest = BadgeRest(side);
        // The y offset counts inward from the side's own edge, bottom for side 0 and top for side
        // 1, so minus the height puts either badge just outside the board.
        badge->SetAlignment(kLayoutLeft | (side == 0 ? kLayoutBottom : kLayoutTop), rest.x, -badge->GetHeight());
        badge->_visible = false;
        _badges[side] = badge;
        AddSubview(badge);
    }
}

// Resting place of a badge, with x from the board style and y measured from the side's own edge.
// On phones a style x of 100 gives {91, -12}, which is 12 units past the edge.
_QNPoint _QNBoard::BadgeRest(int side) const
{
    const _QNBoardStyleBlock& block = _style->Block(_tablet);
    const float x = side == 0 ? block.side0BadgeRefX : block.side1TrayNardeX;
    return _tablet ? _QNPoint{x - 10.0f, 0.0f} : _QNPoint{x - 9.0f, -12.0f};
}

void _QNBoard::SetPlates(_QNBoardStandard* const plates[2], bool sidePanels)
{
    _sidePanels = sidePanels;
    for (int side = 0; side < 2; ++side) {
        _plates[side] = plates[side];
        if (_plates[side] != nullptr && _match != nullptr && _match->HasTimeLimit())
            _plates[side]->AddTurnTimer();
    }
    if (!sidePanels)
        return;
    _platesMode = true;
    // Taken by reference so that the null lands in the member itself; the null checks in the other
    // methods rely on it.
    for (_QNPlayerBadge*& badge : _badges) {
        if (badge == nullptr)
            continue;
        badge->RemoveFromParent();
        delete badge;
        badge = nullptr;
    }
    if (_turnTimer != nullptr) {
        _turnTimer->RemoveFromParent();
        delete _turnTimer;
        _turnTimer = nullptr;
    }
}

void _QNBoard::SetPlatesShown(bool show, bool animate)
{
    // Side panels fix the plates for good, and without both plates there is nothing to swap with.
    // Asking for the form already in use does nothing, so a swap is not started twice.
    if (show == _platesMode || _plates[0] == nullptr || _plates[1] == nullptr || _sidePanels)
        return;
    _platesMode = show;
    const bool animated = animate && g_QNGUIAnimationManager != nullptr;
    if (show && !animated) {
        for (int side = 0; side < 2; ++side) {
            _plates[side]->_visible = true;
            _plates[side]->SetAlpha(255.0f);
            if (_badges[side] != nullptr)
                _badges[side]->_visible = false;
        }
        if (_turnTimer != nullptr)
            _turnTimer->_visible = false;
        return;
    }
    // Bounds of photo and board are in the same space; subtracting the board's corner makes the
    // photo's centre relative to the board.
    const float* board = GetBounds();
    for (int side = 0; side < 2; ++side) {
        _QNPlayerBadge* badge = _badges[side];
        _QNBoardStandard* plate = _plates[side];
        if (badge == nullptr)
            continue;
        const bool bottom = (badge->GetLayoutFlags() & kLayoutBottom) != 0;
        if (show) {
            // The badge grows into the plate's photo and hands over to the plate. A hidden plate's
            // place is brought up to date first.
            plate->_visible = true;
            plate->SetAlpha(0.0f);
            plate->Update(0.0f);
            const float* photo = plate->GetPhoto()->GetBounds();
            const float offset = _tablet ? 25.0f : -10.0f;
            const float cx = (photo[0] + photo[2]) / 2.0f - board[0];
            const float cy = (photo[1] + photo[3]) / 2.0f - board[1] + (bottom ? -offset : offset);
            const float x = cx - badge->GetWidth() / 2.0f;
            // A bottom badge counts y upward from the lower edge, hence the flip. On a phone with
            // a board 320 high, a photo centre at 280 and a badge 40 high: cy = 280 + 10 = 290 and
            // y = 320 - 290 - 20 = 10.
            const float y = bottom ? GetHeight() - cy - badge->GetHeight() / 2.0f : cy - badge->GetHeight() / 2.0f;
            badge->MoveTo(nullptr, x, y, kSwapMove);
            badge->ScaleTo(nullptr, _tablet ? 2.7f : 2.5f, kSwapMove);
            plate->FadeIn(nullptr, true, kSwapFade)->SetDelay(kSwapFadeDelay);
            _QNGUIColorAnimation* fade = badge->FadeOut(nullptr, true, kSwapFade);
            fade->SetDelay(kSwapFadeDelay);
            fade->_hideTargetAtEnd = true;
            CloseBubble(badge->GetBubble());
            continue;
        }
        const _QNPoint rest = BadgeRest(side);
        badge->_visible = true;
        if (!animated) {
            // An unfinished swap would keep moving the badge, so it is stopped before place, scale
            // and alpha, all changed by the swap to plates, are put back.
            if (g_QNGUIAnimationManager != nullptr)
                g_QNGUIAnimationManager->StopAllAnimations(badge, false);
            badge->SetPosition(rest.x, rest.y);
            badge->SetScale(1.0f);
            badge->SetAlpha(255.0f);
            continue;
        }
        CloseBubble(plate->GetBubble());
        plate->FadeOut(nullptr, true, kSwapFade)->_hideTargetAtEnd = true;
        badge->FadeIn(nullptr, true, kSwapFade);
        badge->MoveTo(nullptr, rest.x, rest.y, kSwapMove);
        badge->ScaleTo(nullptr, 1.0f, kSwapMove);
    }
}

void _QNBoard::ShowBadges(bool show)
{
    for (int side = 0; side < 2; ++side) {
        _QNPlayerBadge* badge = _badges[side];
        if (badge == nullptr)
            continue;
        const _QNPoint rest = BadgeRest(side);
        const float y = show ? rest.y : -badge->GetHeight();
        if (show)
            badge->_visible = true;
        // Without an animation manager the badge jumps to its end state; otherwise it slides, and
        // when leaving it is hidden only at the end of the slide.
        if (g_QNGUIAnimationManager == nullptr) {
            badge->SetPosition(rest.x, y);
            badge->_visible = show;
            continue;
        }
        badge->MoveTo(nullptr, rest.x, y, kBadgeSlide)->_hideTargetAtEnd = !show;
    }
}

void _QNBoard::HighlightSide(int side)
{
    // A side other than 0 or 1 matches neither, which clears both highlights and leaves the
    // end-turn button where it is.
    for (int s = 0; s < 2; ++s) {
        if (_plates[s] != nullptr)
            _plates[s]->SetActive(s == side);
        if (_badges[s] != nullptr)
            _badges[s]->SetActive(s == side);
    }
    if (side != 0 && side != 1)
        return;
    const _QNPoint centre = HalfCentre(side);
    _endTurnButton->SetCenter(centre.x, centre.y);
}

void _QNBoard::ShowPhrase(int side, const char* text)
{
    if (side != 0 && side != 1)
        return;
    // Only the form in use gets the phrase; if that widget is missing, the phrase is dropped.
    if (_platesMode) {
        if (_plates[side] != nullptr)
            _plates[side]->ShowPhrase(text);
    } else if (_badges[side] != nullptr) {
        _badges[side]->ShowPhrase(text);
    }
}

void _QNBoard::ShowEmote(int side, int contentId)
{
    if (side != 0 && side != 1)
        return;
    // Routed like a phrase, so the emote appears on the plate or the badge, not on both.
    if (_platesMode) {
        if (_plates[side] != nullptr)
            _plates[side]->ShowEmote(contentId);
    } else if (_badges[side] != nullptr) {
        _badges[side]->ShowEmote(contentId);
    }
}
