#pragma once

#include "QNGUIImage.h"

#include <cstdint>
#include <string>

class _QNBaseContentInfo;

// One checker: its side, place and slot in a stack, its skin, and its own moves between places,
// stepped in its per-frame update without animation objects.
class _QNBoardChip : public _QNGUIImage
{
public:
    // How a checker travels: -1 not moving, 0 at once, 1 straight across the board, 2 in an arc
    // within a half, 3 quick, 4 on the same place, 5 out of the tray.
    enum MoveKind : int { kNone = -1, kInstant = 0, kStraight = 1, kArc = 2, kQuick = 3, kRestack = 4, kFromTray = 5 };
    // How it last changed place.
    enum MoveMarker : int { kMarkerNone = 0, kMarkerMoved = 1, kMarkerSentBack = 2, kMarkerRestacked = 3,
                            kMarkerDropped = 4 };

    _QNBoardChip();

    void Update(float seconds) override;

    // Face and edge pictures of the board style, and the shine of a checker item.
    void SetSkin(int style, int32_t contentId);
    void SetEdgeMode(bool on);
    void SetShine(const _QNBaseContentInfo* item, int style);
    void SetShineEnabled(bool on);
    // Starts the move to `offset` units along the stack of a place.
    void PlaceOnPoint(int place, int kind, float offset);
    // Forgets the place and any move: the next placing lands at once (a replay restarts).
    void Unplace();
    // Seconds (game-scaled) to wait before the next move starts.
    void SetMoveDelay(float seconds);
    void Flash();

    int GetPoint() const { return _point; }
    int GetSide() const { return _side; }
    int GetMoveKind() const { return _moveKind; }
    float GetStackOffset() const { return _stackOffset; }
    bool IsEdgeOn() const { return _edgeMode; }
    bool IsMoving() const { return _moveKind != kNone; }
    float GetMoveDuration() const { return _moveDuration; }
    _QNGUIImage* GetShine() const { return _shine; }
    const std::string& GetFaceName() const { return _faceName; }
    const std::string& GetEdgeName() const { return _edgeName; }

    // Set by the board.
    int _pickState = -1;  // -1 never touched, 0 held, 1 dragged, 2 selected
    bool _picked = false;
    bool _free = false;
    int _moveMarker = kMarkerNone;
    int _side = 0;
    int _sideToMove = 2;  // 2: none
    int _colorIndex = 0;  // 1: the black pictures

private:
    void UpdateMove(float seconds);
    void Land();
    void FinishMove();
    void PlayLandingSound();
    void ShowShine();
    void OnFlashPeak(void* animation);

    _QNPoint _moveStart;
    _QNPoint _moveTarget;
    float _moveDuration = 0.0f;
    float _moveRemaining = 0.0f;
    std::string _faceName;
    std::string _edgeName;
    bool _edgeMode = false;
    int _point = -2;
    int _moveKind = kNone;
    float _stackOffset = 0.0f;
    float _moveDelay = 0.0f;
    _QNGUIImage* _shine = nullptr;
    bool _shineEnabled = true;
    bool _shineWanted = false;
};
