/*
 * Finds the legal plays of a throw by depth-first search, making and undoing one checker move at a
 * time on shared working fields. RecordSequence stores each finished play and merges equal end
 * positions through a hash table. Generate loads the working fields, runs the search, drops the
 * ends that use too little of the throw, then sorts the rest and writes them out. The working
 * fields belong to one running Generate call, so a generator must not be shared by threads; the
 * free functions keep one per thread.
 */
#include "QNMoveGenerator.h"

#include "QNVariant.h"

#include <algorithm>
#include <cstring>

namespace {

// Key nibbles: 0..23 the mover's points, 24 its bar, 25 its borne-off checkers; bits 40..63 of
// the second word mark points where a lone opposing checker was hit.
constexpr int kBarNibble = 24;
constexpr int kOffNibble = 25;
// Nibbles 16 to 25 fill bits 0 to 39 of the second word, so the 24 hit flags fit exactly above
// them.
constexpr int kHitShift = 40;

// Adds one checker to a packed count. A nibble holds at most 15, a side's full set, so a larger
// count would carry into its neighbour. Point 18 is bits 8 to 11 of the second word.
inline void AddNibble(uint64_t* key, int nibble)
{
    if (nibble < 16)
        key[0] += uint64_t{1} << (4 * nibble);
    else
        key[1] += uint64_t{1} << (4 * (nibble - 16));
}

inline void SubNibble(uint64_t* key, int nibble)
{
    if (nibble < 16)
        key[0] -= uint64_t{1} << (4 * nibble);
    else
        key[1] -= uint64_t{1} << (4 * (nibble - 16));
}

inline int GetNibble(const uint64_t* key, int nibble)
{
    if (nibble < 16)
        return static_cast<int>((key[0] >> (4 * nibble)) & 15u);
    return static_cast<int>((key[1] >> (4 * (nibble - 16))) & 15u);
}

// Spreads both words over 32 bits. Callers cut the result with size - 1, so table sizes must stay
// powers of two, and they compare the full keys because different positions may share a hash.
inline uint32_t HashKey(const uint64_t* key)
{
    uint64_t h = key[0] * 0x9E3779B97F4A7C15ull ^ (key[1] + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return static_cast<uint32_t>(h);
}

// Points in the order the mover's blocks are scanned (10 down to 0, then 23 down to 12; 11 never
// counts) as bits 22 down to 0, so that neighbours in the scan are neighbouring bits.
inline uint32_t ScanBits(uint32_t pointMask)
{
    // Points 12 to 23 become bits 0 to 11 and points 0 to 10 become bits 12 to 22, which puts 0
    // and 23 side by side at bits 12 and 11. The 0x7FF mask drops point 11.
    return ((pointMask >> 12) & 0xFFFu) | ((pointMask & 0x7FFu) << 12);
}

// The six-block rule on point masks: the last run of six or more held points in the scan may only
// stand when an opposing checker is on the opponent's path past its far end (down to point 12),
// which is every scan bit below that end.
inline bool BlockAllowedByMasks(uint32_t heldPoints, uint32_t opponentPoints)
{
    const uint32_t held = ScanBits(heldPoints);
    // A bit survives when it and the five bits above it are held, so it marks the low end of six
    // in a row. Points 10 to 5 are scan bits 22 to 17 and leave only bit 17.
    const uint32_t runs = held & (held >> 1) & (held >> 2) & (held >> 3) & (held >> 4) & (held >> 5);
    if (runs == 0)
        return true;
    // The lowest surviving bit is the far end of the last run. The count of trailing zeros is
    // undefined for zero, hence the return above.
    const int farEnd = __builtin_ctz(runs);
    // For a far end at bit 17 this looks at bits 0 to 16, points 4 to 0 and 23 to 12. A block
    // ending on point 12 leaves an empty mask and is refused.
    return (ScanBits(opponentPoints) & ((1u << farEnd) - 1u)) != 0;
}

} // namespace

_QNMoveGenerator::_QNMoveGenerator()
{
    // Both tables start at a power of two and are only doubled, as the hash masks need.
    _table.resize(256, Slot{0, 0});
    _visits.resize(256, Visit{});
    _ends.reserve(64);
    _sequences.reserve(256);
    _passing.reserve(64);
}

void _QNMoveGenerator::ResetTables()
{
    // Raising the stamp makes the slots of earlier calls count as free without touching them. When
    // it wraps to 0 old stamps could match again, so the tables are wiped, and counting restarts
    // at 1 because 0 marks an empty slot.
    if (++_stamp == 0) {
        std::fill(_table.begin(), _table.end(), Slot{0, 0});
        std::fill(_visits.begin(), _visits.end(), Visit{});
        _stamp = 1;
    }
    _visitCount = 0;
}

void _QNMoveGenerator::GrowTable()
{
    std::vector<Slot> bigger(_table.size() * 2, Slot{0, 0});
    const uint32_t mask = static_cast<uint32_t>(bigger.size() - 1);
    // Rebuilt from the list of ends, so a new end must be in that list before the table grows. The
    // ends have distinct keys, so looking for a free slot is enough and no keys are compared.
    for (uint32_t e = 0; e < _ends.size(); ++e) {
        uint32_t h = HashKey(_ends[e].key) & mask;
        while (bigger[h].stamp == _stamp)
            h = (h + 1) & mask;
        bigger[h] = Slot{_stamp, e};
    }
    _table.swap(bigger);
}

// Moves one own checker and keeps the counts, held mask, packed key, pips and outside count in
// step. A hit is left to the caller, which applies it afterwards; UndoMove takes back both.
void _QNMoveGenerator::MakeMove(int from, int to, int die)
{
    if (from == _QNMove::kBar) {
        --_myBar;
        SubNibble(_key, kBarNibble);
        _myPips -= 25;
    } else {
        if (--_my[from] == 0)
            _heldMask &= ~(1u << from);
        SubNibble(_key, from);
        _myPips -= from + 1;
    }
    // The bar is number 24 and so counts as outside here, matching Generate, which starts the
    // outside count with the checkers on the bar.
    _outside -= from >= 6;
    if (to == _QNMove::kOff) {
        ++_myOff;
        AddNibble(_key, kOffNibble);
    } else {
        if (++_my[to] == 1)
            _heldMask |= 1u << to;
        AddNibble(_key, to);
        _myPips += to + 1;
        _outside += to >= 6;
    }
    // One entry per die played, and Generate takes in at most four dice.
    _stack[_depth++] = _QNMove{from, to, die};
}

// Exact reverse of MakeMove and of the hit the caller added. The arguments must be those of the
// move on top of the stack, or the key and the counts drift apart for the rest of the search.
void _QNMoveGenerator::UndoMove(int from, int to, bool hit)
{
    --_depth;
    if (hit) {
        // A hit happens only on a lone checker, so putting back one restores the point.
        _opponent[to] = 1;
        _key[1] &= ~(uint64_t{1} << (kHitShift + to));
        _opponentPips -= to + 1;
    }
    if (to == _QNMove::kOff) {
        --_myOff;
        SubNibble(_key, kOffNibble);
    } else {
        if (--_my[to] == 0)
            _heldMask &= ~(1u << to);
        SubNibble(_key, to);
        _myPips -= to + 1;
        _outside -= to >= 6;
    }
    _outside += from >= 6;
    if (from == _QNMove::kBar) {
        ++_myBar;
        AddNibble(_key, kBarNibble);
        _myPips += 25;
    } else {
        if (++_my[from] == 1)
            _heldMask |= 1u << from;
        AddNibble(_key, from);
        _myPips += from + 1;
    }
}

// Stores the moves on the stack as one sequence and links it to its end position, creating the end
// the first time its key is seen. Slots are probed one after another until the key or a free slot
// turns up.
void _QNMoveGenerator::RecordSequence()
{
    const uint32_t mask = static_cast<uint32_t>(_table.size() - 1);
    uint32_t h = HashKey(_key) & mask;
    uint32_t endIndex;
    for (;;) {
        Slot& slot = _table[h];
        if (slot.stamp != _stamp) {
            endIndex = static_cast<uint32_t>(_ends.size());
            // The closing -1, 0, -1 stand for no kept sequence, a count of zero and no place in
            // the output yet.
            _ends.push_back(EndRecord{{_key[0], _key[1]}, _myPips, _opponentPips, -1, 0, -1});
            slot = Slot{_stamp, endIndex};
            // Keeping the table at most half full ensures that a probe meets a free slot and
            // stops. Growing replaces the table, so the slot reference must not be used
            // afterwards; endIndex was copied before.
            if (_ends.size() * 2 > _table.size())
                GrowTable();
            break;
        }
        const EndRecord& end = _ends[slot.end];
        if (end.key[0] == _key[0] && end.key[1] == _key[1]) {
            endIndex = slot.end;
            break;
        }
        h = (h + 1) & mask;
    }
    SequenceRecord& record = _sequences.emplace_back();
    record.end = static_cast<int>(endIndex);
    record.count = _depth;
    for (int k = 0; k < 4; ++k)
        record.moves[k] = k < _depth ? _stack[k] : _QNMove{0, 0, 0};
}

// A visit is the position with the dice left and the point that may not move: the last two only
// spread the hash, the comparison takes all of them.
_QNMoveGenerator::Visit& _QNMoveGenerator::FindVisit(int dieIndex, int restrictedPoint, bool& known)
{
    const uint32_t mask = static_cast<uint32_t>(_visits.size() - 1);
    // The restricted point runs from -1 to 23, so adding 1 keeps it below 32 and pairs of die
    // index and point do not overlap: die 2 with point 23 adds 88.
    const uint64_t mixed[2] = {_key[0], _key[1] + static_cast<uint64_t>(dieIndex * 32 + restrictedPoint + 1)};
    for (uint32_t h = HashKey(mixed) & mask;; h = (h + 1) & mask) {
        Visit& visit = _visits[h];
        // For an unknown visit the free slot is returned, so the caller can fill it in place.
        if (visit.stamp != _stamp) {
            known = false;
            return visit;
        }
        if (visit.key[0] == _key[0] && visit.key[1] == _key[1] && visit.dieIndex == dieIndex
            && visit.restrictedPoint == restrictedPoint) {
            known = true;
            return visit;
        }
    }
}

void _QNMoveGenerator::GrowVisits()
{
    std::vector<Visit> bigger(_visits.size() * 2, Visit{});
    const uint32_t mask = static_cast<uint32_t>(bigger.size() - 1);
    for (const Visit& visit : _visits) {
        // Visits of earlier calls are dropped here instead of being carried over.
        if (visit.stamp != _stamp)
            continue;
        // Must mix the key exactly as FindVisit does, or visits that were moved would not be found
        // again.
        const uint64_t mixed[2] = {visit.key[0], visit.key[1] + static_cast<uint64_t>(visit.dieIndex * 32 + visit.restrictedPoint + 1)};
        uint32_t h = HashKey(mixed) & mask;
        while (bigger[h].stamp == _stamp)
            h = (h + 1) & mask;
        bigger[h] = visit;
    }
    _visits.swap(bigger);
}

// Repeats the sequences recorded below an earlier visit to the same position, with the current
// path as their opening moves. One move is made per die, so equal die indexes mean equal depth and
// the remaining moves start at the same place. The ends need no change, since the same position
// and dice lead to the same ends.
void _QNMoveGenerator::Replay(const Visit& visit)
{
    const size_t first = static_cast<size_t>(visit.firstSequence);
    const size_t count = static_cast<size_t>(visit.endSequence - visit.firstSequence);
    const size_t at = _sequences.size();
    // Resized before any record is touched, because growing may move the storage; source and
    // target are then both reached by index.
    _sequences.resize(at + count);
    for (size_t k = 0; k < count; ++k) {
        SequenceRecord& record = _sequences[at + k];
        record = _sequences[first + k];
        for (int m = 0; m < _depth; ++m)
            record.moves[m] = _stack[m];
    }
}

bool _QNMoveGenerator::BlockAllowed() const
{
    // The opponent mask is the one taken at the start. That holds because a move from point to
    // point cannot hit in the Narde-like variants, and the others do not ask the block rule.
    return !_QNVariant::IsNardeLike(_variant) || BlockAllowedByMasks(_heldMask, _opponentMask);
}

bool _QNMoveGenerator::ExpandMoves(int dieIndex, int restrictedPoint)
{
    // Remembering pays off with three or four equal dice, where moving two checkers in either
    // order reaches the same position. At index 0 there is one position and nothing to repeat.
    if (!_keepVisits || dieIndex == 0)
        return SearchMoves(dieIndex, restrictedPoint);
    bool known = false;
    Visit* visit = &FindVisit(dieIndex, restrictedPoint, known);
    if (known) {
        Replay(*visit);
        return visit->found;
    }
    // The search appends as it goes, so what this visit finds is one unbroken range from here to
    // the list's size afterwards, which is what Replay copies.
    const int first = static_cast<int>(_sequences.size());
    const bool found = SearchMoves(dieIndex, restrictedPoint);
    // The search below may have moved the table: the slot is found again.
    if ((_visitCount + 1) * 2 > _visits.size())
        GrowVisits();
    visit = &FindVisit(dieIndex, restrictedPoint, known);
    *visit = Visit{{_key[0], _key[1]}, _stamp, static_cast<int8_t>(dieIndex), static_cast<int8_t>(restrictedPoint), found,
                   first, static_cast<int>(_sequences.size())};
    ++_visitCount;
    return found;
}

// Tries the moves open to one die and goes deeper for the next. False means nothing was recorded
// below, which tells the caller to record the shorter play it stands on, if that is allowed.
bool _QNMoveGenerator::SearchMoves(int dieIndex, int restrictedPoint)
{
    const int d = _dice[dieIndex];
    const bool last = dieIndex + 1 == _diceCount;
    const bool narde = _QNVariant::IsNardeLike(_variant);
    const bool oldEnglish = _variant == _QNVariant::OldEnglish;
    const bool tavla = _variant == _QNVariant::Tavla;

    if (_myBar > 0) {
        // Only the checker on the bar may move; the six-block rule is not asked here.
        const int t = 24 - d;
        // The entry point is closed by two opposing checkers, or in OldEnglish by five of the
        // mover's own.
        if (_opponent[t] >= 2 || (oldEnglish && _my[t] >= 5))
            return false;
        const bool hit = _opponent[t] == 1;
        MakeMove(_QNMove::kBar, t, d);
        if (hit) {
            _opponent[t] = 0;
            _key[1] |= uint64_t{1} << (kHitShift + t);
            _opponentPips += t + 1;
        }
        // Entering is forced, so the play is recorded even if no later die can be used.
        if (last || !ExpandMoves(dieIndex + 1, -1))
            RecordSequence();
        UndoMove(_QNMove::kBar, t, hit);
        return true;
    }

    const bool allHome = _outside == 0;
    // Two checkers may leave the Narde head on a first throw of 3-3, 4-4 or 6-6.
    const bool headDouble = narde && _my[23] == _QNBoardPosition::kCheckers && _diceCount - dieIndex == 4
        && _dice[dieIndex + 1] == d && (d == 3 || d == 4 || d == 6);

    bool found = false;
    // Walks a copy of the mask from the lowest point up. MakeMove and UndoMove change the real
    // mask, but it is back to the same value before the next point is taken.
    for (uint32_t points = _heldMask; points != 0; points &= points - 1) {
        const int i = __builtin_ctz(points);
        // In the Narde-like variants the restricted point is the head, closed after a checker has
        // left it. In Tavla it is a home point where a hit was just made: a lone checker must stay
        // there, but with two or more one may move on.
        if (i == restrictedPoint && (narde || (tavla && _my[i] == 1)))
            continue;
        int t;
        int passOn = restrictedPoint;
        bool hit = false;
        if (i < d) {
            if (!allHome)
                continue;
            // A larger die bears off only from the highest occupied point.
            if (i < d - 1 && (_heldMask & 0x3Fu & ~((2u << i) - 1u)) != 0)
                continue;
            t = _QNMove::kOff;
        } else {
            t = i - d;
            const int opposing = _opponent[t];
            if (opposing >= 2 || (narde && opposing > 0) || (oldEnglish && _my[t] >= 5))
                continue;
            hit = opposing == 1;
            // For an opening 4-4 with 15 checkers on the head, the first one leaves without
            // closing it. One level down 14 are left, headDouble is false, and the second
            // departure closes the head for the dice that follow.
            if (narde && i == 23 && !headDouble)
                passOn = 23;
            if (tavla && hit && t < 6)
                passOn = t;
        }

        MakeMove(i, t, d);
        if (hit) {
            _opponent[t] = 0;
            _key[1] |= uint64_t{1} << (kHitShift + t);
            // The checker hit had 24 - t pips to go and now has 25 from the bar, a gain of t + 1:
            // on point 4 it goes from 20 to 25.
            _opponentPips += t + 1;
        }
        if (last) {
            // The block rule is asked where a play stops, not on the way, so a forbidden block may
            // be formed by one die and opened by the next.
            if (BlockAllowed()) {
                RecordSequence();
                found = true;
            }
        } else if (ExpandMoves(dieIndex + 1, passOn)) {
            // Something longer was recorded, so stopping at this move is not offered as a play of
            // its own.
            found = true;
        } else if (BlockAllowed()) {
            RecordSequence();
            found = true;
        }
        UndoMove(i, t, hit);
    }
    return found;
}

// Ranks how much of two different dice a sequence used: 3 for both, 2 for the larger alone, 1 for
// the smaller alone.
int _QNMoveGenerator::DiceLevel(const SequenceRecord& sequence) const
{
    if (sequence.count >= 2)
        return 3;
    return sequence.moves[0].die == std::max(_dice[0], _dice[1]) ? 2 : 1;
}

bool _QNMoveGenerator::IsKept(const SequenceRecord& sequence) const
{
    // Level 0 means the dice filter is off and each sequence counts.
    return _keptLevel == 0 || DiceLevel(sequence) == _keptLevel;
}

// Rebuilds a full position from the start and the packed key of an end: the mover's counts come
// from the nibbles, the opponent's from the start with the hit flags applied. The target is a
// reused buffer, so each field has to be written. The end must have a kept sequence, because its
// moves are copied from firstKept.
void _QNMoveGenerator::Materialize(const EndRecord& end, const _QNBoardPosition& start, _QNBoardPosition& into) const
{
    const int me = start._perspective;
    const int them = 1 - me;
    into._variant = start._variant;
    into._perspective = me;
    std::memcpy(into._points, start._points, sizeof into._points);
    into._bars[me] = GetNibble(end.key, kBarNibble);
    into._bars[them] = start._bars[them];
    into._borneOff[me] = GetNibble(end.key, kOffNibble);
    into._borneOff[them] = start._borneOff[them];
    for (int i = 0; i < 24; ++i)
        into._points[me][_storedIndex[i]] = static_cast<int8_t>(GetNibble(end.key, i));
    for (uint32_t hits = static_cast<uint32_t>(end.key[1] >> kHitShift); hits != 0; hits &= hits - 1) {
        const int index = _storedIndex[__builtin_ctz(hits)];
        into._bars[them] += into._points[them][index];
        into._points[them][index] = 0;
    }
    const SequenceRecord& first = _sequences[end.firstKept];
    into._moves = _QNMoveList(first.moves, first.count);
}

void _QNMoveGenerator::Generate(std::span<const int> dice, const _QNBoardPosition& start, _QNLegalMoves& out,
                                _QNThrowRule rule)
{
    // Cleared before the checks, so each early return leaves an empty answer.
    out.Clear();
    _variant = start.GetVariant();
    _diceCount = 0;
    for (int value : dice) {
        // Values outside 1 to 6 are skipped, as is anything after four accepted dice.
        if (value >= 1 && value <= 6 && _diceCount < 4)
            _dice[_diceCount++] = value;
    }
    if (_diceCount == 0)
        return;

    const int me = start._perspective;
    const int them = 1 - me;
    _myBar = start._bars[me];
    _myOff = start._borneOff[me];
    // The packed key has four bits per count, so a value outside 0 to 15 cannot be represented.
    if (_myBar < 0 || _myBar > 15 || _myOff < 0 || _myOff > 15)
        return;
    _key[0] = _key[1] = 0;
    _heldMask = 0;
    _opponentMask = 0;
    _outside = _myBar;
    _myPips = 25 * _myBar;
    for (int i = 0; i < 24; ++i) {
        const int index = _QNBoardPosition::StoredIndex(_variant, me, i);
        const int mine = start._points[me][index];
        const int theirs = start._points[them][index];
        if (mine < 0 || mine > 15)
            return; // not a position of a real round; nothing is legal from it
        _storedIndex[i] = index;
        _my[i] = static_cast<int8_t>(mine);
        _opponent[i] = static_cast<int8_t>(std::max(theirs, 0));
        _heldMask |= (mine > 0 ? 1u : 0u) << i;
        _opponentMask |= (theirs > 0 ? 1u : 0u) << i;
        _outside += i >= 6 ? mine : 0;
        _myPips += (i + 1) * mine;
        if (i < 16)
            _key[0] |= static_cast<uint64_t>(mine) << (4 * i);
        else
            _key[1] |= static_cast<uint64_t>(mine) << (4 * (i - 16));
    }
    _key[1] |= static_cast<uint64_t>(_myBar) << (4 * (kBarNibble - 16));
    _key[1] |= static_cast<uint64_t>(_myOff) << (4 * (kOffNibble - 16));
    _opponentPips = start.GetOpponentPips();
    const bool startAllHome = _outside == 0;
    const int startPips = _myPips;
    _depth = 0;

    ResetTables();
    _ends.clear();
    _sequences.clear();
    _keepVisits = _diceCount >= 3 && std::count(_dice, _dice + _diceCount, _dice[0]) == _diceCount;
    ExpandMoves(0, -1);
    const bool twoDifferent = _diceCount == 2 && _dice[0] != _dice[1];
    if (twoDifferent) {
        // Two different dice are searched in both orders, since a move may be open only after the
        // other die. The key does not depend on the order, so plays that meet in one position
        // share an end.
        std::swap(_dice[0], _dice[1]);
        ExpandMoves(0, -1);
        std::swap(_dice[0], _dice[1]);
    }
    if (_ends.empty())
        return;

    // Use as much of the throw as possible. With a double: the most pips. With two dice: both,
    // else the larger, else the smaller; outside a bear-off the pips moved tell that apart, in a
    // bear-off only the dice do (4/off with a 5 moves 4 pips), so there each sequence is judged by
    // its dice and an end stays when one of its sequences does. OldEnglish has no such rule.
    _keptLevel = 0;
    const bool byDice = rule == _QNThrowRule::DiceUsed && twoDifferent && startAllHome && _variant != _QNVariant::OldEnglish;
    if (byDice)
        for (const SequenceRecord& sequence : _sequences)
            _keptLevel = std::max(_keptLevel, DiceLevel(sequence));
    for (int s = 0; s < static_cast<int>(_sequences.size()); ++s) {
        const SequenceRecord& sequence = _sequences[s];
        if (!IsKept(sequence))
            continue;
        EndRecord& end = _ends[sequence.end];
        // Sequences are walked in the order found, so this keeps the earliest kept one, whose
        // moves the end will carry.
        if (end.firstKept < 0)
            end.firstKept = s;
        ++end.keptCount;
    }
    _passing.clear();
    if (byDice) {
        for (int e = 0; e < static_cast<int>(_ends.size()); ++e)
            if (_ends[e].keptCount > 0)
                _passing.push_back(e);
    } else {
        int fewest = 30000;
        int most = 0;
        for (const EndRecord& end : _ends) {
            fewest = std::min(fewest, end.myPips);
            most = std::max(most, end.myPips);
        }
        int threshold = 0;
        if (_variant == _QNVariant::OldEnglish)
            threshold = most;
        else if (twoDifferent)
            threshold = startPips - (startAllHome ? std::min(_dice[0], _dice[1]) : std::max(_dice[0], _dice[1])) - 1;
        for (int e = 0; e < static_cast<int>(_ends.size()); ++e) {
            if (_ends[e].myPips == fewest || _ends[e].myPips <= threshold)
                _passing.push_back(e);
        }
    }
    int lowest = 30000;
    for (int e : _passing)
        lowest = std::min(lowest, _ends[e].myPips);

    // Sort by the position order through byte keys that compare like it: borne-off counts
    // ascending, bars descending, then point by point side 0 ascending and side 1 descending.
    if (_positions.size() < _ends.size()) {
        // These buffers only grow and are indexed by end number, not by rank, so they can be
        // reused from call to call.
        _positions.resize(_ends.size());
        _orderKeys.resize(_ends.size());
    }
    for (int e : _passing) {
        const _QNBoardPosition& p = _positions[e];
        Materialize(_ends[e], start, _positions[e]);
        std::array<uint8_t, 52>& key = _orderKeys[e];
        // Bytes compare as unsigned, so 255 minus a bar count sorts descending, and adding 128
        // keeps signed counts in order: 3 becomes 131. The perspective is left out because the
        // ends share it. FindEnd relies on this agreeing with the position's operator<.
        key[0] = static_cast<uint8_t>(p._borneOff[0]);
        key[1] = static_cast<uint8_t>(p._borneOff[1]);
        key[2] = static_cast<uint8_t>(255 - p._bars[0]);
        key[3] = static_cast<uint8_t>(255 - p._bars[1]);
        for (int i = 0; i < 24; ++i) {
            key[4 + 2 * i] = static_cast<uint8_t>(p._points[0][i] + 128);
            key[5 + 2 * i] = static_cast<uint8_t>(127 - p._points[1][i]);
        }
    }
    std::sort(_passing.begin(), _passing.end(),
              [this](int a, int b) { return std::memcmp(_orderKeys[a].data(), _orderKeys[b].data(), 52) < 0; });

    // Sequences of the preferred ends (most pips moved and, where hits are possible, the largest
    // opponent pip count so far) go to the front, each block before the blocks found earlier;
    // within an end they keep the order they were found in.
    const bool preferAll = _variant == _QNVariant::Narde || _variant == _QNVariant::Tavla || startAllHome;
    int runningMax = 0;
    _preferred.clear();
    for (int e : _passing) {
        const EndRecord& end = _ends[e];
        int mark = 999;
        if (!preferAll) {
            // An end whose opponent pip count lies below that of an earlier end in the sorted
            // order gets 0 and is not preferred.
            mark = end.opponentPips >= runningMax ? end.opponentPips : 0;
            runningMax = std::max(runningMax, end.opponentPips);
        }
        _preferred.push_back(mark > 0 && end.myPips == lowest);
    }
    int total = 0;
    // Gives each end a block of output places. With kept counts 2, 3 and 1, where the first and
    // last are preferred, the last takes place 0, the first 1 and 2, and the middle one 3 to 5.
    for (int k = static_cast<int>(_passing.size()) - 1; k >= 0; --k) {
        if (!_preferred[k])
            continue;
        EndRecord& end = _ends[_passing[k]];
        end.slot = total;
        total += end.keptCount;
    }
    for (int k = 0; k < static_cast<int>(_passing.size()); ++k) {
        if (_preferred[k])
            continue;
        EndRecord& end = _ends[_passing[k]];
        end.slot = total;
        total += end.keptCount;
    }
    _order.resize(total);
    for (int s = 0; s < static_cast<int>(_sequences.size()); ++s) {
        const SequenceRecord& sequence = _sequences[s];
        EndRecord& end = _ends[sequence.end];
        // Ends that were dropped still have slot -1. The slot moves on with each sequence placed,
        // so afterwards it points past the end's block.
        if (end.slot >= 0 && IsKept(sequence))
            _order[end.slot++] = s;
    }

    out.ends.reserve(_passing.size());
    for (int e : _passing)
        out.ends.push_back(_positions[e]);
    out.sequences.reserve(total);
    for (int s : _order) {
        const SequenceRecord& sequence = _sequences[s];
        out.sequences.emplace_back(sequence.moves, sequence.count);
    }
}

// Applies the same block rule to a finished position, building the two masks from its counts
// instead of from a running search.
bool _QNMoveGenerator::IsBlockAllowed(const _QNBoardPosition& position)
{
    if (!_QNVariant::IsNardeLike(position.GetVariant()))
        return true;
    const std::array<int, 24> my = position.GetMyPoints();
    const std::array<int, 24> opponent = position.GetOpponentPoints();
    uint32_t held = 0;
    uint32_t opposing = 0;
    for (int i = 0; i < 24; ++i) {
        held |= (my[i] > 0 ? 1u : 0u) << i;
        opposing |= (opponent[i] > 0 ? 1u : 0u) << i;
    }
    return BlockAllowedByMasks(held, opposing);
}

// Quick test that spots some hopeless positions without a search. False means no checker can move;
// true does not promise that a legal move exists.
bool _QNMoveGenerator::CanPossiblyMove(const _QNBoardPosition& position)
{
    const std::vector<int> blocks = position.GetOpponentBlocks();
    const bool narde = _QNVariant::IsNardeLike(position.GetVariant());
    int behind = 0;
    for (size_t k = 0; k + 1 < blocks.size(); k += 2) {
        const int first = blocks[k];
        // A block starting at 23 covers 23 to 18, the six points where a checker from the bar can
        // enter.
        if (!narde && first == 23 && position.GetMyBar() > 0)
            return false;
        // A checker right behind six closed points cannot leave with one die: from 18, a block
        // from 17 to 12 takes the landing points of 1 to 6. The position is hopeless when 15
        // checkers stand like that.
        if (first <= 22)
            behind += position.GetMyChips(first + 1);
    }
    return behind != _QNBoardPosition::kCheckers;
}

void GenerateLegalEnds(std::span<const int> dice, const _QNBoardPosition& start, _QNLegalMoves& out, _QNThrowRule rule)
{
    // One generator per thread keeps its buffers between calls and its working fields apart from
    // those of other threads.
    thread_local _QNMoveGenerator generator;
    generator.Generate(dice, start, out, rule);
}

_QNLegalMoves GenerateLegalEnds(std::span<const int> dice, const _QNBoardPosition& start, _QNThrowRule rule)
{
    _QNLegalMoves out;
    GenerateLegalEnds(dice, start, out, rule);
    return out;
}
