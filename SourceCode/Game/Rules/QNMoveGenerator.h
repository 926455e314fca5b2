#pragma once

#include "QNBoardPosition.h"
#include "QNLegalMoves.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// How a throw that cannot be played whole is judged. The standard rule looks at the dice a play
// used: both if any play uses both, else the larger, else the smaller. The older rule looked at
// pips moved, which in a bear-off also lets a play of the larger die alone through when both dice
// could be played; peers and records that follow it are still accepted.
enum class _QNThrowRule
{
    DiceUsed,
    PipsMoved,
};

// Legal move generation for every variant but FreeStyle. One depth-first search over the dice
// (both orders for two different dice) that keeps every sequence found per end position; end
// positions are merged by a compact key (the mover's counts as nibbles plus a mask of the points
// where a lone opposing checker was hit). The search works in place on fixed arrays and keeps its
// tables between calls, so after warming up a call allocates nothing but its answer.
class _QNMoveGenerator
{
public:
    _QNMoveGenerator();

    // Fills `out` with the legal ends of `start` (perspective = side to move) for the die values
    // still to play. Values outside 1..6 are ignored; at most four values are used.
    void Generate(std::span<const int> dice, const _QNBoardPosition& start, _QNLegalMoves& out,
                  _QNThrowRule rule = _QNThrowRule::DiceUsed);

    // The six-block rule of the Narde variants: a run of six held points is legal only when an
    // opposing checker has passed it. Always true in the other variants.
    static bool IsBlockAllowed(const _QNBoardPosition& position);

    // False only when the side to move is surely shut in.
    static bool CanPossiblyMove(const _QNBoardPosition& position);

private:
    struct EndRecord {
        uint64_t key[2];
        int firstSequence;
        int lastSequence;
        int myPips;
        int opponentPips;
    };
    struct SequenceRecord {
        int next;
        int count;
        int8_t moves[4][3];
    };
    struct Slot {
        uint32_t stamp;
        uint32_t end;
    };

    bool ExpandMoves(int dieIndex, int restrictedPoint);
    // 3 when the sequence played both dice, 2 the larger alone, 1 the smaller alone.
    int DiceLevel(const SequenceRecord& sequence) const;
    bool IsKept(int sequence) const;
    void RecordSequence();
    bool BlockAllowed() const;
    void MakeMove(int from, int to, int die);
    void UndoMove(int from, int to, bool hit);
    void ResetTable();
    void GrowTable();
    static void AppendMoves(const SequenceRecord& record, _QNMoveList& list);
    void Materialize(const EndRecord& end, const _QNBoardPosition& start, _QNBoardPosition& into) const;

    // Search state, in the mover's numbering.
    int _variant = 0;
    int _dice[4] = {};
    int _diceCount = 0;
    int8_t _my[24] = {};
    int8_t _opponent[24] = {};
    int _myBar = 0;
    int _myOff = 0;
    int _outside = 0; // checkers on the bar or outside the home board
    uint32_t _heldMask = 0; // points with a checker of the mover
    uint32_t _opponentMask = 0; // points with an opposing checker at the start
    int _myPips = 0;
    int _opponentPips = 0;
    uint64_t _key[2] = {};
    int8_t _stack[4][3] = {};
    int _depth = 0;
    int _keptLevel = 0; // sequences of another dice level are left out; 0 keeps all

    std::vector<Slot> _table;
    uint32_t _stamp = 0;
    std::vector<EndRecord> _ends;
    std::vector<SequenceRecord> _sequences;
    std::vector<int> _passing;
    std::vector<char> _preferred;
    std::vector<_QNBoardPosition> _positions;
    std::vector<std::array<uint8_t, 52>> _orderKeys;
    int _storedIndex[24] = {}; // storage index of each of the mover's points
};

// The generator of the calling thread; the round and the computer player share it.
void GenerateLegalEnds(std::span<const int> dice, const _QNBoardPosition& start, _QNLegalMoves& out,
                       _QNThrowRule rule = _QNThrowRule::DiceUsed);
_QNLegalMoves GenerateLegalEnds(std::span<const int> dice, const _QNBoardPosition& start,
                                _QNThrowRule rule = _QNThrowRule::DiceUsed);
