/*
 * Reads, changes and orders one arrangement of checkers. Raw accessors take a side and a storage
 * index, while the perspective ones first translate a point through StoredIndexOf. Both sides'
 * counts for a point lie at the same storage index, which is how hits and contact are found. Pips,
 * contact and blocks are worked out from the counts on demand, and ApplyMove changes the counts
 * and the move list together. Switching the perspective moves no checker; it changes how the same
 * storage is read.
 */
#include "QNBoardPosition.h"

#include "QNContractViolation.h"
#include "QNVariant.h"

#include <cstring>

namespace {

const char* const kInvalidPosition = "Invalid position";

void CheckSide(int side)
{
    if (side != 0 && side != 1)
        throw _QNContractViolation("Invalid side");
}

void CheckPoint(int point)
{
    if (point < 0 || point >= _QNBoardPosition::kPoints)
        throw _QNContractViolation(kInvalidPosition);
}

// Points in the order the perspective side's own blocks are scanned: 10 down to 0, then 23
// down to 12 (11 is never visited; 0 and 23 count as neighbours).
constexpr int kMyBlockOrder[23] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12};

// Walks the points in the given order and pushes a pair for each run of six or more held ones.
// With own points 10 down to 5 held and 4 free, the gap at 4 finds a run length of 6 and pushes 10
// and 5.
template <typename HeldFn>
std::vector<int> CollectRuns(const int* order, int count, HeldFn held, bool reportOpenRun)
{
    std::vector<int> blocks;
    int runStart = -1;
    int runLength = 0;
    int previous = -1;
    for (int k = 0; k < count; ++k) {
        const int point = order[k];
        if (held(point)) {
            if (runLength == 0)
                runStart = point;
            ++runLength;
        } else {
            if (runLength >= 6) {
                blocks.push_back(runStart);
                blocks.push_back(previous);
            }
            runLength = 0;
        }
        // Updated on held and free points alike, so when a gap closes a run this is still the last
        // held point.
        previous = point;
    }
    // A run that reaches the end of the order meets no gap to close it, so it is reported here or
    // dropped, as the caller asks.
    if (reportOpenRun && runLength >= 6) {
        blocks.push_back(runStart);
        blocks.push_back(previous);
    }
    return blocks;
}

} // namespace

_QNBoardPosition::_QNBoardPosition() = default;

void _QNBoardPosition::Assign(const _QNBoardPosition& other)
{
    _variant = other._variant;
    _perspective = other._perspective;
    std::memcpy(_points, other._points, sizeof _points);
    _bars[0] = other._bars[0];
    _bars[1] = other._bars[1];
    _borneOff[0] = other._borneOff[0];
    _borneOff[1] = other._borneOff[1];
}

_QNBoardPosition& _QNBoardPosition::SetPerspective(int side)
{
    // The perspective indexes the arrays unchecked in the other methods, so a wrong side has to be
    // stopped here.
    if (side != 0 && side != 1)
        throw _QNContractViolation("newPerspective must be 0 or 1");
    _perspective = side;
    return *this;
}

int _QNBoardPosition::GetChips(int side, int index) const
{
    CheckSide(side);
    CheckPoint(index);
    return _points[side][index];
}

void _QNBoardPosition::SetChips(int side, int index, int count)
{
    CheckSide(side);
    CheckPoint(index);
    _points[side][index] = static_cast<int8_t>(count);
}

int _QNBoardPosition::GetBar(int side) const
{
    CheckSide(side);
    return _bars[side];
}

void _QNBoardPosition::SetBar(int side, int count)
{
    CheckSide(side);
    _bars[side] = count;
}

int _QNBoardPosition::GetBorneOff(int side) const
{
    CheckSide(side);
    return _borneOff[side];
}

void _QNBoardPosition::SetBorneOff(int side, int count)
{
    CheckSide(side);
    _borneOff[side] = count;
}

// Both mappings for side 1 are their own inverse, so the same call also turns a storage index back
// into that side's point. Its point 0 is stored at 12 in the Narde-like variants and at 23 in the
// others.
int _QNBoardPosition::StoredIndex(int variant, int side, int point)
{
    if (side == 0)
        return point;
    if (_QNVariant::IsNardeLike(variant))
        return point < 12 ? point + 12 : point - 12;
    return 23 - point;
}

int _QNBoardPosition::StoredIndexOf(int point) const
{
    return StoredIndex(_variant, _perspective, point);
}

// In the Narde-like variants one checker is enough to close a point to the other side; elsewhere
// it takes two.
int _QNBoardPosition::HeldThreshold() const
{
    return _QNVariant::IsNardeLike(_variant) ? 1 : 2;
}

int _QNBoardPosition::GetMyChips(int point) const
{
    CheckPoint(point);
    return _points[_perspective][StoredIndexOf(point)];
}

int _QNBoardPosition::GetOpponentChips(int point) const
{
    CheckPoint(point);
    // The point is in the perspective side's numbering, so the index is translated for that side
    // although the other side's row is read.
    return _points[1 - _perspective][StoredIndexOf(point)];
}

void _QNBoardPosition::SetMyChips(int point, int count)
{
    CheckPoint(point);
    _points[_perspective][StoredIndexOf(point)] = static_cast<int8_t>(count);
}

void _QNBoardPosition::SetOpponentChips(int point, int count)
{
    CheckPoint(point);
    _points[1 - _perspective][StoredIndexOf(point)] = static_cast<int8_t>(count);
}

void _QNBoardPosition::DecrementMyBar()
{
    // Tested before the decrement, so a refused call leaves the bar at zero.
    if (_bars[_perspective] == 0)
        throw _QNContractViolation("Cannot decrement - already zero");
    --_bars[_perspective];
}

std::array<int, _QNBoardPosition::kPoints> _QNBoardPosition::GetMyPoints() const
{
    std::array<int, kPoints> result;
    for (int i = 0; i < kPoints; ++i)
        result[i] = _points[_perspective][StoredIndexOf(i)];
    return result;
}

std::array<int, _QNBoardPosition::kPoints> _QNBoardPosition::GetOpponentPoints() const
{
    std::array<int, kPoints> result;
    for (int i = 0; i < kPoints; ++i)
        result[i] = _points[1 - _perspective][StoredIndexOf(i)];
    return result;
}

int _QNBoardPosition::GetMyPips() const
{
    // A checker on the bar is 25 pips from off, one more than a checker on point 23.
    int pips = 25 * GetMyBar();
    for (int i = 0; i < kPoints; ++i)
        pips += (i + 1) * _points[_perspective][StoredIndexOf(i)];
    return pips;
}

int _QNBoardPosition::GetOpponentPips() const
{
    const int opponent = 1 - _perspective;
    int pips = 0;
    if (_QNVariant::IsNardeLike(_variant)) {
        // The opponent's own numbering is rotated by 12, so its checker on my point 0 stands on
        // its point 12 and has 13 pips to go, and one on my point 23 stands on its 11 with 12 to
        // go. Its bar adds nothing in this branch.
        for (int i = 0; i < kPoints; ++i)
            pips += _points[opponent][StoredIndexOf(i)] * (i < 12 ? i + 13 : i - 11);
        return pips;
    }
    // Here the opponent's numbering is the mirror 23 - i, which leaves 24 - i pips: a checker on
    // my point 0 has 24 to go.
    for (int i = 0; i < kPoints; ++i)
        pips += (24 - i) * _points[opponent][StoredIndexOf(i)];
    return pips + 25 * _bars[opponent];
}

int _QNBoardPosition::GetMyHomeCount() const
{
    int count = 0;
    for (int i = 0; i < 6; ++i)
        count += _points[_perspective][StoredIndexOf(i)];
    return count;
}

bool _QNBoardPosition::IsAllHome() const
{
    // A checker on the bar has the whole way to go, so it counts as outside home.
    if (GetMyBar() > 0)
        return false;
    for (int i = 6; i < kPoints; ++i)
        if (_points[_perspective][StoredIndexOf(i)] > 0)
            return false;
    return true;
}

bool _QNBoardPosition::IsNoContact() const
{
    // Tested before the bars: once a side has borne off its 15 checkers there is nobody left to
    // meet.
    if (_borneOff[0] == kCheckers || _borneOff[1] == kCheckers)
        return true;
    if (_bars[0] > 0 || _bars[1] > 0)
        return false;
    int highest = -1;
    for (int i = kPoints - 1; i >= 0; --i) {
        if (GetMyChips(i) > 0) {
            highest = i;
            break;
        }
    }
    // With no checker on the board, or the rearmost one on point 0, no lower point is left where
    // an opponent could stand.
    if (highest <= 0)
        return true;
    // Checkers move towards point 0, so an opposing checker below my rearmost one still stands
    // ahead of it.
    for (int i = 0; i < highest; ++i)
        if (GetOpponentChips(i) > 0)
            return false;
    return true;
}

std::vector<int> _QNBoardPosition::GetMyBlocks() const
{
    const int threshold = HeldThreshold();
    return CollectRuns(kMyBlockOrder, 23, [&](int point) { return GetMyChips(point) >= threshold; }, true);
}

std::vector<int> _QNBoardPosition::GetOpponentBlocks() const
{
    // The scan ends at point 5 and an open run is not reported: points 11 to 6 with 5 free give a
    // block, points 10 to 5 do not.
    static constexpr int kOrder[19] = {23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5};
    const int threshold = HeldThreshold();
    return CollectRuns(kOrder, 19, [&](int point) { return GetOpponentChips(point) >= threshold; }, false);
}

void _QNBoardPosition::ApplyMove(const _QNMove& move)
{
    if (move.from < _QNMove::kOff || move.from > _QNMove::kBar || move.to < _QNMove::kOff || move.to >= kPoints)
        throw _QNContractViolation(kInvalidPosition);
    // Throws on an empty bar, so it has to come before the move is recorded or a count is changed.
    if (move.from == _QNMove::kBar)
        DecrementMyBar();
    _moves.Append(move);

    if (move.from == _QNMove::kOff)
        --_borneOff[_perspective];
    else if (move.from != _QNMove::kBar)
        --_points[_perspective][StoredIndexOf(move.from)];

    if (move.to == _QNMove::kOff) {
        ++_borneOff[_perspective];
        // Off the board is not a storage index, so the landing and hitting steps below must be
        // skipped.
        return;
    }
    const int index = StoredIndexOf(move.to);
    ++_points[_perspective][index];
    const int opponent = 1 - _perspective;
    if (_points[opponent][index] > 0) {
        // Every opposing checker on the point goes to the bar, not only a single one.
        _bars[opponent] += _points[opponent][index];
        _points[opponent][index] = 0;
    }
}

bool _QNBoardPosition::operator==(const _QNBoardPosition& other) const
{
    return _perspective == other._perspective && _bars[0] == other._bars[0] && _bars[1] == other._bars[1]
        && _borneOff[0] == other._borneOff[0] && _borneOff[1] == other._borneOff[1]
        && std::memcmp(_points, other._points, sizeof _points) == 0;
}

// Borne-off counts and side 0's points sort ascending, bars and side 1's points descending. The
// move generator sorts its ends by byte keys built to the same order and FindEnd searches them
// with this operator, so a change here must be made in those keys too.
bool _QNBoardPosition::operator<(const _QNBoardPosition& other) const
{
    if (_perspective != other._perspective)
        return _perspective < other._perspective;
    if (_borneOff[0] != other._borneOff[0])
        return _borneOff[0] < other._borneOff[0];
    if (_borneOff[1] != other._borneOff[1])
        return _borneOff[1] < other._borneOff[1];
    if (_bars[0] != other._bars[0])
        return _bars[0] > other._bars[0];
    if (_bars[1] != other._bars[1])
        return _bars[1] > other._bars[1];
    for (int i = 0; i < kPoints; ++i) {
        if (_points[0][i] != other._points[0][i])
            return _points[0][i] < other._points[0][i];
        if (_points[1][i] != other._points[1][i])
            return _points[1][i] > other._points[1][i];
    }
    return false;
}
