#pragma once

#include "QNPlayerStandard.h"

class _QNTurnTimer;

// The plate of the board screen's side panel: the side to move is highlighted, and the plate may
// carry its own turn timer ring over the photo.
class _QNBoardStandard : public _QNPlayerStandard
{
public:
    _QNBoardStandard() = default;
    ~_QNBoardStandard() override = default;

    // Once; the ring stays hidden until its owner shows it.
    void AddTurnTimer();
    void SetActive(bool active);

    _QNTurnTimer* GetTurnTimer() const { return _turnTimer; }
    bool IsActive() const { return _active; }

private:
    bool _active = false;
    _QNTurnTimer* _turnTimer = nullptr;
};
