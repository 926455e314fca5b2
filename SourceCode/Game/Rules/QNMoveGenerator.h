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
// (both orders for two different dice) that keeps every sequence found with its end position; end
// positions are merged by a compact key (the mover's counts as nibbles plus a mask of the points
// where a lone opposing checker was hit). With a double, the orders of the same moves meet in the
// same positions again: what the search found below a position is kept, and a later visit copies
// it under its own first moves instead of searching again. The answer's sequences are then placed
// by end in one counting pass. The search works in place on fixed arrays and keeps its tables
// between calls, so after warming up a call allocates nothing but its answer.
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
        int myPips;
        int opponentPips;
        int firstKept;  // the first sequence that counts for it, or -1
        int keptCount;
        int slot;       // where its next sequence goes in the answer; -1 when it does not pass
    };
    struct SequenceRecord {
        int end;
        int count;
        _QNMove moves[4];
    };
    struct Slot {
        uint32_t stamp;
        uint32_t end;
    };
    // What the search below one position found: its run of sequences and whether it played a die.
    struct Visit {
        uint64_t key[2];
        uint32_t stamp;
        int8_t dieIndex;
        int8_t restrictedPoint;
        bool found;
        int firstSequence;
        int endSequence;
    };

    // The search from the position now; with a double, a position met before gets what its
    // first visit found instead (SearchMoves tries the moves).
    bool ExpandMoves(int dieIndex, int restrictedPoint);
    bool SearchMoves(int dieIndex, int restrictedPoint);
    // The slot of this position's visit with these dice left: `known` when it was searched.
    Visit& FindVisit(int dieIndex, int restrictedPoint, bool& known);
    void GrowVisits();
    // Records an earlier visit's sequences under the moves played now.
    void Replay(const Visit& visit);
    // 3 when the sequence played both dice, 2 the larger alone, 1 the smaller alone.
    int DiceLevel(const SequenceRecord& sequence) const;
    bool IsKept(const SequenceRecord& sequence) const;
    void RecordSequence();
    bool BlockAllowed() const;
    void MakeMove(int from, int to, int die);
    void UndoMove(int from, int to, bool hit);
    void ResetTables();
    void GrowTable();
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
    _QNMove _stack[4] = {};
    int _depth = 0;
    int _keptLevel = 0; // sequences of another dice level are left out; 0 keeps all
    bool _keepVisits = false; // three or four dice of one value

    std::vector<Slot> _table;
    uint32_t _stamp = 0;
    std::vector<Visit> _visits;
    uint32_t _visitCount = 0;
    std::vector<EndRecord> _ends;
    std::vector<SequenceRecord> _sequences;
    std::vector<int> _passing;
    std::vector<char> _preferred;
    std::vector<int> _order; // the answer's sequences by record
    std::vector<_QNBoardPosition> _positions;
    std::vector<std::array<uint8_t, 52>> _orderKeys;
    int _storedIndex[24] = {}; // storage index of each of the mover's points
};

// The generator of the calling thread; the round and the computer player share it.
void GenerateLegalEnds(std::span<const int> dice, const _QNBoardPosition& start, _QNLegalMoves& out,
                       _QNThrowRule rule = _QNThrowRule::DiceUsed);
_QNLegalMoves GenerateLegalEnds(std::span<const int> dice, const _QNBoardPosition& start,
                                _QNThrowRule rule = _QNThrowRule::DiceUsed);
