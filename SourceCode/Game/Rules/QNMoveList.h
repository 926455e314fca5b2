#pragma once

#include "QNMove.h"

#include <cstring>
#include <vector>

// A growable list of moves that keeps up to four moves (one turn) inline, so positions and move
// sequences copy without touching the heap; longer lists (editor edits) spill to a vector.
class _QNMoveList
{
public:
    static constexpr int kInline = 4;

    _QNMoveList() = default;
    // The first `count` (at most kInline) of a turn's moves; the rest of them must be zero, as in a
    // list that had them appended.
    _QNMoveList(const _QNMove (&moves)[kInline], int count) : _count(count) { std::memcpy(_inline, moves, sizeof _inline); }
    _QNMoveList(const _QNMoveList& other) { CopyFrom(other); }
    _QNMoveList& operator=(const _QNMoveList& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    int Size() const { return _count; }
    bool Empty() const { return _count == 0; }
    const _QNMove* begin() const { return _count <= kInline ? _inline : _spill.data(); }
    const _QNMove* end() const { return begin() + _count; }
    const _QNMove& operator[](int i) const { return begin()[i]; }
    const _QNMove& Back() const { return begin()[_count - 1]; }

    void Append(const _QNMove& move)
    {
        if (_count < kInline) {
            _inline[_count++] = move;
            return;
        }
        if (_count == kInline)
            _spill.assign(_inline, _inline + kInline);
        _spill.push_back(move);
        ++_count;
    }

    void Clear()
    {
        _count = 0;
        _spill.clear();
    }

    bool operator==(const _QNMoveList& other) const
    {
        return _count == other._count && std::memcmp(begin(), other.begin(), sizeof(_QNMove) * _count) == 0;
    }

private:
    void CopyFrom(const _QNMoveList& other)
    {
        _count = other._count;
        if (_count <= kInline) {
            std::memcpy(_inline, other._inline, sizeof _inline);
            _spill.clear();
        } else {
            _spill = other._spill;
        }
    }

    int _count = 0;
    _QNMove _inline[kInline] = {};
    std::vector<_QNMove> _spill;
};
