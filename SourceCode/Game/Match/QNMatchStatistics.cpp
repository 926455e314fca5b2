/*
 * Gathers the figures of one match during play, renders its throws as text, and turns the whole
 * into a record and back. Begin stamps the match start, NewRound closes the running round's time
 * before opening the next, and End closes the last one. The overloads without a time read the game
 * clock and pass it on. Write stores bare values without field tags, so Read has to take them in
 * exactly the same order.
 */
#include "QNMatchStatistics.h"

#include "QNClock.h"
#include "QNGameDevice.h"
#include "QNNetworkPacket.h"

#include <algorithm>
#include <cstdio>

namespace {

// Guards the two-element tables: calls with another side, such as 2 for a draw, are ignored
// instead of indexing past the end.
bool IsSide(int side)
{
    return side == 0 || side == 1;
}

bool IsDie(int value)
{
    return value >= 1 && value <= 6;
}

const char* TextOrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Takes ownership of a text from ReadString: it is copied before the array is freed, and null
// becomes an empty string.
std::string TakeText(char* text)
{
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

// Where reading starts for each version: newer versions only add fields at the front.
enum Field { MatchId = 1, Variant = 3, LastRoundWinner = 10, UnplayedPips = 11, Seed = 13, MatchLength = 15, StartTime = 16 };

// The result is the position of the version's first field in the full version-7 order, and Read
// skips whatever lies before it. Version 5 gives 10, so its records begin with the last round's
// winner. Zero marks an unknown version.
int FirstField(int version)
{
    switch (version) {
    case 7: return MatchId;
    case 6: return Variant;
    case 5: return LastRoundWinner;
    case 4: return UnplayedPips;
    case 3: return Seed;
    case 2: return MatchLength;
    case 1: return StartTime;
    default: return 0;
    }
}

} // namespace

void _QNMatchStatistics::Begin(int matchId, int gameKind, int variant, int matchLength, int64_t seed)
{
    Begin(matchId, gameKind, variant, matchLength, seed, _QNClock::Now());
}

// Sets only the identity, settings and start time; counters and the throw list keep what they
// hold.
void _QNMatchStatistics::Begin(int matchId, int gameKind, int variant, int matchLength, int64_t seed, float now)
{
    _matchId = matchId;
    _gameKind = gameKind;
    _variant = variant;
    _matchLength = matchLength;
    _seed = seed;
    _startTime = now;
}

void _QNMatchStatistics::NewRound()
{
    NewRound(_QNClock::Now());
}

void _QNMatchStatistics::NewRound(float now)
{
    ++_rounds;
    // Has to run before the start time is overwritten, as it measures the round that just ended.
    // On the first round the start is still 0 and nothing is measured.
    UpdateRoundTimes(now);
    _roundStartTime = now;
}

void _QNMatchStatistics::End()
{
    End(_QNClock::Now());
}

void _QNMatchStatistics::End(float now)
{
    _endTime = now;
    // The duration spans the whole match, while the call below adds the last round to the shortest
    // and longest times.
    _duration = _endTime - _startTime;
    UpdateRoundTimes(now);
}

float _QNMatchStatistics::UpdateRoundTimes()
{
    return UpdateRoundTimes(_QNClock::Now());
}

float _QNMatchStatistics::UpdateRoundTimes(float now)
{
    // Zero stands for no round started; measuring from it would count the clock's whole reading as
    // a round.
    if (_roundStartTime == 0)
        return 0;
    const float d = now - _roundStartTime;
    _minRoundTime = std::min(_minRoundTime, d);
    _maxRoundTime = std::max(_maxRoundTime, d);
    return d;
}

void _QNMatchStatistics::RecordThrow(int die1, int die2, int side)
{
    _throwList.push_back(die1);
    _throwList.push_back(die2);
    // The list keeps what was thrown; the per-face tables only take real dice of a real side.
    if (!IsSide(side) || !IsDie(die1) || !IsDie(die2))
        return;
    ++_throws[side];
    // A double is played four times: 3-3 adds 12 pips, 3-1 adds 4. A double also raises its face
    // count twice, once per die, but its double count once.
    _pipsThrown[side] += die1 == die2 ? 4 * die1 : die1 + die2;
    ++_faceCounts[die1 - 1][side];
    ++_faceCounts[die2 - 1][side];
    if (die1 == die2)
        ++_doubleCounts[die1 - 1][side];
}

void _QNMatchStatistics::AddMoves(int side, int n)
{
    if (IsSide(side))
        _movesMade[side] += n;
}

void _QNMatchStatistics::AddHits(int side, int n)
{
    if (IsSide(side))
        _hits[side] += n;
}

void _QNMatchStatistics::AddBlockedTurn(int side)
{
    if (IsSide(side))
        ++_blockedTurns[side];
}

void _QNMatchStatistics::AddUnplayedPips(int side, int n)
{
    if (IsSide(side))
        _unplayedPips[side] += n;
}

void _QNMatchStatistics::SetScore(int side, int n)
{
    if (IsSide(side))
        _scores[side] = n;
}

void _QNMatchStatistics::SetName(int index, const char* text)
{
    if (IsSide(index))
        _names[index] = text ? text : "";
}

const char* _QNMatchStatistics::GetThrowsText()
{
    if (!_throwsText.empty())
        return _throwsText.c_str();
    if (_throwList.empty())
        return nullptr;
    const size_t perRow = (GameDeviceClassFlags() & 0x4) ? 20 : 10;
    std::string text;
    char piece[32];
    for (size_t i = 0; i < _throwList.size(); ++i) {
        if (i % perRow == 0) {
            if (i > 0)
                text += '\n';
            // The label is the index of the row's first throw, two values making one throw: rows
            // of 10 values start with 000, 005, 010.
            std::snprintf(piece, sizeof piece, "%.3i:   ", static_cast<int>(i / 2));
            text += piece;
        }
        if (i % 2 == 0)
            std::snprintf(piece, sizeof piece, "   %i-", _throwList[i]);
        else
            std::snprintf(piece, sizeof piece, "%i", _throwList[i]);
        text += piece;
    }
    _throwsText = std::move(text);
    return _throwsText.c_str();
}

// The buffer grows by four bytes per thrown value on top of a fixed part. Any change to the fields
// or their order needs the same change in Read, and a new version if old records are to stay
// readable.
std::unique_ptr<_QNNetworkPacket> _QNMatchStatistics::Write() const
{
    auto record = std::make_unique<_QNNetworkPacket>(1024 + 4 * _throwList.size());
    _QNNetworkPacket& r = *record;
    r.WriteInt(_matchId);
    r.WriteByte(_gameKind);
    r.WriteByte(_variant);
    r.WriteFloat(_ratingChange);
    r.WriteFloat(_ratingAfter);
    r.WriteInt(_pointsChange);
    r.WriteInt(_pointsAfter);
    r.WriteInt(_levelChange);
    r.WriteInt(_levelBefore);
    r.WriteInt(_lastRoundWinner);
    r.WriteInt(_unplayedPips[0]);
    r.WriteInt(_unplayedPips[1]);
    // Only the low 32 bits of the seed are stored.
    r.WriteInt(static_cast<int32_t>(_seed));
    r.WriteInt(static_cast<int32_t>(_throwList.size()));
    for (int value : _throwList)
        r.WriteInt(value);
    r.WriteInt(_matchLength);
    r.WriteFloat(_startTime);
    r.WriteFloat(_endTime);
    r.WriteFloat(_roundStartTime);
    r.WriteFloat(_duration);
    r.WriteInt(_rounds);
    r.WriteFloat(_minRoundTime);
    r.WriteFloat(_maxRoundTime);
    for (const int* pair : {_movesMade, _blockedTurns, _hits, _scores}) {
        r.WriteInt(pair[0]);
        r.WriteInt(pair[1]);
    }
    r.WriteString(TextOrNull(_names[0]), " ");
    r.WriteString(TextOrNull(_names[1]), " ");
    r.WriteString(TextOrNull(_resultName), " ");
    for (int side = 0; side < 2; ++side) {
        r.WriteInt(_throws[side]);
        r.WriteInt(_pipsThrown[side]);
        for (int face = 0; face < 6; ++face)
            r.WriteInt(_faceCounts[face][side]);
        for (int face = 0; face < 6; ++face)
            r.WriteInt(_doubleCounts[face][side]);
    }
    r.Build(kVersion, 0);
    return record;
}

// Consumes the record. A null record or an unknown version returns before any field is touched, so
// the object stays as it was.
void _QNMatchStatistics::Read(std::unique_ptr<_QNNetworkPacket> record)
{
    if (!record)
        return;
    _QNNetworkPacket& r = *record;
    const int first = FirstField(r.GetType());
    if (first == 0)
        return;
    if (first <= MatchId)
        _matchId = r.ReadInt();
    if (first <= MatchId + 1)
        _gameKind = r.ReadByte();
    if (first <= Variant) {
        _variant = r.ReadByte();
        _ratingChange = r.ReadFloat();
        _ratingAfter = r.ReadFloat();
        _pointsChange = r.ReadInt();
        _pointsAfter = r.ReadInt();
        _levelChange = r.ReadInt();
        _levelBefore = r.ReadInt();
    }
    if (first <= LastRoundWinner)
        _lastRoundWinner = r.ReadInt();
    if (first <= UnplayedPips) {
        _unplayedPips[0] = r.ReadInt();
        _unplayedPips[1] = r.ReadInt();
    }
    if (first <= Seed) {
        _seed = r.ReadInt();
        // A forged count stops at the end of the record: every value takes four bytes.
        const int32_t count = r.ReadInt();
        const uint64_t fits = r.GetRemaining() / 4;
        // A negative count reads as no throws; a count of 1000 with 200 bytes left reads 50
        // values.
        const uint64_t n = count <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(count), fits);
        _throwList.clear();
        _throwList.reserve(n);
        for (uint64_t i = 0; i < n; ++i)
            _throwList.push_back(r.ReadInt());
        // Drops the text built from the previous list, which GetThrowsText would otherwise keep
        // returning.
        _throwsText.clear();
    }
    if (first <= MatchLength)
        _matchLength = r.ReadInt();
    _startTime = r.ReadFloat();
    _endTime = r.ReadFloat();
    _roundStartTime = r.ReadFloat();
    _duration = r.ReadFloat();
    _rounds = r.ReadInt();
    _minRoundTime = r.ReadFloat();
    _maxRoundTime = r.ReadFloat();
    for (int* pair : {_movesMade, _blockedTurns, _hits, _scores}) {
        pair[0] = r.ReadInt();
        pair[1] = r.ReadInt();
    }
    _names[0] = TakeText(r.ReadString());
    _names[1] = TakeText(r.ReadString());
    _resultName = TakeText(r.ReadString());
    for (int side = 0; side < 2; ++side) {
        _throws[side] = r.ReadInt();
        _pipsThrown[side] = r.ReadInt();
        for (int face = 0; face < 6; ++face)
            _faceCounts[face][side] = r.ReadInt();
        for (int face = 0; face < 6; ++face)
            _doubleCounts[face][side] = r.ReadInt();
    }
}
