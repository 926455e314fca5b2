#pragma once

#include "QNMove.h"
#include "QNMoveList.h"

#include <array>
#include <cstdint>
#include <vector>

// One arrangement of the 30 checkers of a round plus the moves that produced it from its origin.
// Storage is in side 0's numbering; the My/Opponent accessors look through the perspective
// side's numbering (a rotation by 12 in the Narde variants, a mirror in the others).
// A plain value: copied freely, compared, and used as a key of ordered sets.
class _QNBoardPosition
{
public:
    static constexpr int kPoints = 24;
    static constexpr int kCheckers = 15;

    _QNBoardPosition();
    _QNBoardPosition(const _QNBoardPosition&) = default;
    _QNBoardPosition& operator=(const _QNBoardPosition&) = default;
    ~_QNBoardPosition() = default;

    // Copies everything but the move list.
    void Assign(const _QNBoardPosition& other);

    int GetVariant() const { return _variant; }
    void SetVariant(int variant) { _variant = variant; }
    int GetPerspective() const { return _perspective; }
    _QNBoardPosition& SetPerspective(int side);

    // Raw fields, by side and storage index (side 0's numbering).
    int GetChips(int side, int index) const;
    void SetChips(int side, int index, int count);
    int GetBar(int side) const;
    void SetBar(int side, int count);
    int GetBorneOff(int side) const;
    void SetBorneOff(int side, int count);
    const _QNMoveList& GetMoves() const { return _moves; }
    void ClearMoves() { _moves.Clear(); }
    void SetMoves(const _QNMoveList& moves) { _moves = moves; }

    // Storage index of point `point` as side `side` numbers it.
    static int StoredIndex(int variant, int side, int point);

    int GetMyChips(int point) const;
    int GetOpponentChips(int point) const;
    void SetMyChips(int point, int count);
    void SetOpponentChips(int point, int count);
    int GetMyBar() const { return _bars[_perspective]; }
    int GetOpponentBar() const { return _bars[1 - _perspective]; }
    void DecrementMyBar();
    int GetMyBorneOff() const { return _borneOff[_perspective]; }
    int GetOpponentBorneOff() const { return _borneOff[1 - _perspective]; }
    void SetMyBorneOff(int count) { _borneOff[_perspective] = count; }
    void SetOpponentBorneOff(int count) { _borneOff[1 - _perspective] = count; }

    // The perspective side's counts in its own numbering.
    std::array<int, kPoints> GetMyPoints() const;
    std::array<int, kPoints> GetOpponentPoints() const;
    int GetMyPips() const;
    int GetOpponentPips() const;
    int GetMyHomeCount() const;
    bool IsAllHome() const;
    bool IsNoContact() const;
    // Runs of six or more held points: first and last point of each run.
    std::vector<int> GetMyBlocks() const;
    std::vector<int> GetOpponentBlocks() const;

    // Moves one checker of the perspective side and records the move. No rule is checked; a
    // point outside the board or a checker taken from an empty bar is a contract violation,
    // and then nothing changes.
    void ApplyMove(const _QNMove& move);

    // Equality and order ignore the variant and the move list.
    bool operator==(const _QNBoardPosition& other) const;
    bool operator!=(const _QNBoardPosition& other) const { return !(*this == other); }
    bool operator<(const _QNBoardPosition& other) const;

private:
    friend class _QNMoveGenerator; // builds end positions field by field in its hot loop

    int StoredIndexOf(int point) const;
    int HeldThreshold() const;

    int _variant = 0;
    int _perspective = 0;
    int8_t _points[2][kPoints] = {};
    int _bars[2] = {0, 0};
    int _borneOff[2] = {0, 0};
    _QNMoveList _moves;
};
