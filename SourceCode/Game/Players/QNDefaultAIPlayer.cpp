/*
 * Plays a computer side by giving every legal end position a score and choosing among the best.
 * Each position is copied into a View, Net reduces the turn to from-to pairs, and Score weighs
 * these against the figures of the turn's start by the phase of the game. Doubling decisions
 * compare the pip counts and then draw a random number. The functions outside the class expose
 * single parts of the score, computed by the same helpers.
 */
#include "QNDefaultAIPlayer.h"

#include "QNRandom.h"

#include "QNFormat.h"

#include <algorithm>
#include <stdexcept>
#include <sys/random.h>

namespace {

constexpr int kPoints = 24;
// The bar is numbered one past the last point, so Net can treat it as the rearmost place to leave.
// It has no slot in the point arrays, hence MyOn.
constexpr int kBar = 24;

// One position read once through the perspective accessors.
struct View
{
    int my[kPoints];
    int opp[kPoints];
    int myBar;
    int oppBar;
    int myOff;
    int oppOff;

    explicit View(const _QNBoardPosition& p)
        : myBar(p.GetMyBar()), oppBar(p.GetOpponentBar()), myOff(p.GetMyBorneOff()), oppOff(p.GetOpponentBorneOff())
    {
        const auto mine = p.GetMyPoints();
        const auto theirs = p.GetOpponentPoints();
        for (int i = 0; i < kPoints; ++i) {
            my[i] = mine[i];
            opp[i] = theirs[i];
        }
    }

    int MyOn(int point) const { return point == kBar ? myBar : my[point]; }
};

int EmptyCount(const View& v, int points)
{
    int n = 0;
    for (int i = 0; i < points; ++i)
        n += v.my[i] == 0;
    return n;
}

// The walk shared by CountExposed and BlotRisk: visits every exposed point.
template <typename Visit>
void WalkExposed(const View& v, int range, Visit visit)
{
    int last = -1;
    for (int i = 0; i < kPoints; ++i) {
        if (v.opp[i] > 0) {
            last = i;
            continue;
        }
        if (v.my[i] != 1)
            continue;
        if ((i <= 5 && v.oppBar > 0) || (last >= 0 && (range == 0 || i - last <= range)))
            visit(i);
    }
}

int Exposed(const View& v, int range)
{
    int n = 0;
    WalkExposed(v, range, [&](int) { ++n; });
    return n;
}

int Risk(const View& v)
{
    int sum = 0;
    // The pips lost if the checker is hit: one on point 2 would lose 22, one on point 20 only 4.
    WalkExposed(v, 0, [&](int i) { sum += kPoints - i; });
    return sum;
}

int Pressure(const View& v)
{
    // The opponent's travelling order in the side's numbering.
    static constexpr int kOrder[kPoints] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12};
    int result = 0;
    for (int j = 0; j < kPoints; ++j) {
        if (v.my[kOrder[j]] == 0)
            continue;
        // Counts opponent checkers one to six steps before an own point. An own point 5 counts
        // those on points 6 to 11; a checker in front of several own points counts once for each.
        for (int k = 1; k <= 6 && k <= j; ++k)
            result += v.opp[kOrder[j - k]];
    }
    return result;
}

// The level's display name; without the localisation tables a key stands for its own text.
const char* LevelName(int level)
{
    const char* key = level == 1 ? "Apprentice" : "Novice";
    return LookupText(key); // the current language once its tables are loaded, else the key
}

[[noreturn]] void Impossible()
{
    throw std::logic_error("Shouldn't be possible");
}

using Pairs = std::vector<std::pair<int, int>>;

// Pairs checkers that left a point with points that gained some, from the rear forwards, taking
// the highest open gain below. The rest count as borne off, with target -1. The pairs show the net
// change, not the order of play. An end that cannot come from the start throws.
void Net(const View& s, const View& e, Pairs& out)
{
    out.clear();
    int endedAt[kPoints] = {};
    int offLeft = e.myOff - s.myOff;
    for (int a = kBar; a >= 0; --a) {
        int searchFrom = a - 1;
        for (int leaving = s.MyOn(a) - e.MyOn(a); leaving > 0; --leaving) {
            int target = -1;
            for (int p = searchFrom; p >= 0; --p) {
                const int gain = e.my[p] - s.my[p];
                if (gain > 0 && endedAt[p] < gain) {
                    target = p;
                    break;
                }
            }
            if (target >= 0) {
                out.emplace_back(a, target);
                // Once a point has received its whole gain, the search for this origin goes on
                // below it.
                if (++endedAt[target] == e.my[target] - s.my[target])
                    searchFrom = target - 1;
                continue;
            }
            if (offLeft <= 0)
                Impossible();
            --offLeft;
            out.emplace_back(a, -1);
        }
    }
    // A hitting checker that moved on passed through the point where it hit.
    int p = -1;
    // Each hit is matched to the next point where the opponent lost a checker. With a hit on 7, a
    // net move 10 to 5 is split into 10 to 7 and 7 to 5, which also raises the sum of targets in
    // Score.
    for (int hits = e.oppBar - s.oppBar; hits > 0; --hits) {
        do {
            ++p;
        } while (p < kPoints && e.opp[p] >= s.opp[p]);
        if (p >= kPoints)
            Impossible();
        bool landed = false;
        for (const auto& m : out)
            landed = landed || m.second == p;
        if (landed)
            continue;
        auto it = std::find_if(out.begin(), out.end(), [p](const auto& m) { return m.first > p && p > m.second; });
        if (it == out.end())
            Impossible();
        const int to = it->second;
        it->second = p;
        out.insert(it + 1, {p, to});
    }
}

// What ChooseMove knows of the start of the turn, computed once per decision.
struct Start
{
    // Stays the first member: members are initialised in declaration order, and the counts below
    // are computed from it.
    View view;
    int variant;
    bool allHome;
    bool noContact;
    int homeCount;
    int opponentPips;
    int emptyHome;
    int emptyAll;
    int exposed;
    int risk;
    int pressure;

    explicit Start(const _QNBoardPosition& s)
        : view(s), variant(s.GetVariant()), allHome(s.IsAllHome()), noContact(s.IsNoContact()),
          homeCount(s.GetMyHomeCount()), opponentPips(s.GetOpponentPips()), emptyHome(EmptyCount(view, 6)),
          emptyAll(EmptyCount(view, kPoints)), exposed(Exposed(view, 6)), risk(Risk(view)),
          pressure(variant == 0 ? Pressure(view) : 0)
    {
    }
};

// The phase is taken from the start of the turn, so scores compare only between ends of the same
// start.
int Score(const Start& s, const _QNBoardPosition& end, Pairs& net)
{
    const View e(end);
    Net(s.view, e, net);
    int sumFrom = 0;
    int sumTo = 0;
    for (const auto& [from, to] : net) {
        sumFrom += from;
        sumTo += to;
    }
    const int off = e.myOff - s.view.myOff;
    const bool narde = s.variant == 0;

    // Example: one checker off, one more home point filled, and checkers leaving points 5 and 3
    // give 100 + 20 + 8 = 128.
    if (s.allHome && (narde || s.noContact)) {
        // Bearing off: checkers off first, then filling home points, then keeping rear checkers back.
        int score = off > 0 ? 100 * off : 0;
        const int emptyHome = EmptyCount(e, 6);
        if (emptyHome < s.emptyHome)
            score += 20 * (s.emptyHome - emptyHome);
        return score + sumFrom;
    }
    if (s.noContact) {
        const bool reachedHome = end.IsAllHome();
        if (reachedHome)
            return 100 * off + 100;
        // Moving 12 to 7 and 8 to 5 brings one checker home: 10 + 12 = 22.
        return 10 * (end.GetMyHomeCount() - s.homeCount) + sumTo;
    }
    if (narde) {
        int score = 0;
        for (const auto& [from, to] : net)
            score += to + (from == 23 ? 20 : 0);
        const int emptyAll = EmptyCount(e, kPoints);
        if (emptyAll > s.emptyAll)
            score -= 5 * (emptyAll - s.emptyAll);
        const int pressure = Pressure(e);
        if (pressure > s.pressure)
            score += 5 * (pressure - s.pressure);
        return score;
    }

    const int hits = e.oppBar - s.view.oppBar;
    const int exposed = Exposed(e, 6);
    const bool becameRace = end.IsNoContact();
    if (s.allHome) {
        int score = becameRace ? 100 : 0;
        if (exposed < s.exposed || exposed == 0)
            score += 50;
        if (hits > 0)
            score += 20 * hits;
        return score + 10 * off;
    }

    // One hit that raises the opponent's pips by 18 is worth 38.
    const int hitTerm = hits == 0 ? 0 : 20 * hits + (end.GetOpponentPips() - s.opponentPips);
    int blotTerm;
    if (exposed < s.exposed)
        blotTerm = 20;
    else if (exposed > s.exposed)
        blotTerm = 10 * (s.exposed - exposed);
    else
        blotTerm = 20 + (end.IsAllHome() ? 50 : 0);
    const int riskTerm = s.risk - Risk(e);
    const int raceTerm = becameRace ? 20 : 0;
    return hitTerm + blotTerm + riskTerm + raceTerm + sumTo;
}

// Percent chance by the cube value after doubling; values not listed, such as 128, are offered for
// certain.
int ChanceOfOffer(int n)
{
    switch (n) {
    case 2: return 80;
    case 4: return 50;
    case 8: case 16: case 32: case 64: return 25;
    default: return 100;
    }
}

int ChanceOfDecline(int n)
{
    switch (n) {
    case 2: return 20;
    case 4: return 50;
    case 8: case 16: case 32: case 64: return 75;
    default: return 100;
    }
}

} // namespace

int CountExposed(const _QNBoardPosition& position, int range)
{
    return Exposed(View(position), range);
}

int BlotRisk(const _QNBoardPosition& position)
{
    return Risk(View(position));
}

int BlockPressure(const _QNBoardPosition& position)
{
    return Pressure(View(position));
}

std::vector<std::pair<int, int>> NetMoves(const _QNBoardPosition& start, const _QNBoardPosition& end)
{
    Pairs net;
    Net(View(start), View(end), net);
    return net;
}

_QNDefaultAIPlayer::_QNDefaultAIPlayer() : _random(&_QNDefaultAIPlayer::SystemRandom32)
{
}

uint32_t _QNDefaultAIPlayer::SystemRandom32()
{
    uint32_t value = 0;
    // A failed or short read from the system falls back to the game's own generator.
    if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
        value = RandomUInt();
    return value;
}

void _QNDefaultAIPlayer::SetAILevel(int level)
{
    _aiLevel = level;
    SetName(LevelName(level));
    SetLevel(level + 1);
}

bool _QNDefaultAIPlayer::ShouldOfferDouble(const _QNBoardPosition& position, int cubeValue)
{
    const int myPips = position.GetMyPips();
    if (myPips <= 0)
        return false;
    const float ratio = static_cast<float>(position.GetOpponentPips()) / static_cast<float>(myPips);
    if (ratio < 1.2f)
        return false;
    // The draw runs from 0 to 100, so a chance of 80 passes for 81 of 101 values and 100 for all
    // of them.
    return ChanceOfOffer(2 * cubeValue) >= static_cast<int>(_random() % 101u);
}

bool _QNDefaultAIPlayer::ShouldAcceptDouble(const _QNBoardPosition& position, int cubeValue)
{
    const int opponentPips = position.GetOpponentPips();
    if (opponentPips <= 0)
        return true;
    const float ratio = static_cast<float>(position.GetMyPips()) / static_cast<float>(opponentPips);
    if (ratio < 1.6f)
        return true;
    // The strict comparison makes a decline chance of 100 certain, as no draw exceeds it; a chance
    // of 20 accepts on draws 21 to 100.
    return ChanceOfDecline(2 * cubeValue) < static_cast<int>(_random() % 101u);
}

int _QNDefaultAIPlayer::Evaluate(const _QNBoardPosition& start, const _QNBoardPosition& end)
{
    Pairs net;
    return Score(Start(start), end, net);
}

_QNBoardPosition _QNDefaultAIPlayer::ChooseMove(const _QNBoardPosition& start, const EndSet& legalEnds)
{
    const size_t n = legalEnds.size();
    if (n == 0) {
        // With no legal end the start comes back with an empty move list, so no earlier moves are
        // played again.
        _QNBoardPosition copy = start;
        copy.ClearMoves();
        return copy;
    }
    if (n == 1)
        return *legalEnds.begin();

    // (score, index in position order): sorted, equal scores stay in position order.
    const Start s(start);
    _ranked.clear();
    for (size_t i = 0; i < n; ++i)
        _ranked.emplace_back(Score(s, legalEnds[i], _net), static_cast<int>(i));
    // The best score ends up last, and among equal scores the later position wins.
    std::sort(_ranked.begin(), _ranked.end());

    size_t fromEnd = 0;
    if (_aiLevel == 0 && n >= 3)
        fromEnd = RandomUInt() % static_cast<uint32_t>(n / 2);
    return legalEnds[_ranked[n - 1 - fromEnd].second];
}
