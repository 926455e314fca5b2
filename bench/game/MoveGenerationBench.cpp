// Legal move generation over reference positions of each variant and all 21 throws, and over
// bear-offs under both rules for a throw that cannot be played whole.
// Counters: median and slowest time per throw (µs of the thread's CPU time, so that a busy machine
// does not count other programs' time) over the (position, throw) pairs, and heap allocations per
// throw once the answer object has been warmed up.

#include "QNMoveGenerator.h"
#include "QNRound.h"
#include "QNVariant.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

namespace {

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Throw {
    int d1;
    int d2;
    std::vector<int> Dice() const { return d1 == d2 ? std::vector<int>{d1, d1, d1, d1} : std::vector<int>{d1, d2}; }
};

std::vector<Throw> Throws(bool doubles)
{
    std::vector<Throw> throws;
    for (int a = 1; a <= 6; ++a)
        for (int b = a; b <= 6; ++b)
            if ((a == b) == doubles)
                throws.push_back({b, a});
    return throws;
}

// The start position and positions of a few seeded random games every six plies, while contact
// lasts, for one variant: openings, middle games and bear-offs alike.
std::vector<_QNBoardPosition> ReferencePositions(int variant)
{
    std::vector<_QNBoardPosition> positions{_QNRound::InitialPosition(variant)};
    std::mt19937 random(20261216u + static_cast<unsigned>(variant));
    _QNLegalMoves legal;
    for (int game = 0; game < 3; ++game) {
        _QNBoardPosition p = _QNRound::InitialPosition(variant);
        for (int ply = 1; ply <= 60; ++ply) {
            const Throw t{static_cast<int>(random() % 6) + 1, static_cast<int>(random() % 6) + 1};
            const std::vector<int> dice = t.Dice();
            GenerateLegalEnds(dice, p, legal);
            if (!legal.ends.empty()) {
                const int side = p.GetPerspective();
                p = legal.ends[random() % legal.ends.size()];
                p.ClearMoves();
                p.SetPerspective(side);
            }
            if (p.GetBorneOff(0) == 15 || p.GetBorneOff(1) == 15)
                break;
            p.SetPerspective(1 - p.GetPerspective());
            if (ply % 6 == 0)
                positions.push_back(p);
        }
    }
    return positions;
}

// Positions of seeded random games played out, where the side to move has every checker home:
// the bear-offs, where the dice rule for an unfinished throw applies.
std::vector<_QNBoardPosition> BearOffPositions(int variant)
{
    std::vector<_QNBoardPosition> positions;
    std::mt19937 random(7031u + static_cast<unsigned>(variant));
    _QNLegalMoves legal;
    for (int game = 0; game < 12 && positions.size() < 40; ++game) {
        _QNBoardPosition p = _QNRound::InitialPosition(variant);
        for (int ply = 0; ply < 1000 && p.GetBorneOff(0) < 15 && p.GetBorneOff(1) < 15; ++ply) {
            if (p.IsAllHome() && random() % 2 == 0)
                positions.push_back(p);
            const Throw t{static_cast<int>(random() % 6) + 1, static_cast<int>(random() % 6) + 1};
            const std::vector<int> dice = t.Dice();
            GenerateLegalEnds(dice, p, legal);
            const int side = p.GetPerspective();
            if (!legal.ends.empty()) {
                p = legal.ends[random() % legal.ends.size()];
                p.ClearMoves();
            }
            p.SetPerspective(1 - side);
        }
    }
    return positions;
}

using PositionSource = std::vector<_QNBoardPosition> (*)(int variant);

void Measure(benchmark::State& state, const std::vector<int>& variants, bool doubles,
             PositionSource source = ReferencePositions, _QNThrowRule rule = _QNThrowRule::DiceUsed)
{
    struct Case {
        _QNBoardPosition position;
        std::vector<int> dice;
        double seconds = 0.0;
    };
    std::vector<Case> cases;
    for (int variant : variants)
        for (const _QNBoardPosition& p : source(variant))
            for (const Throw& t : Throws(doubles))
                cases.push_back({p, t.Dice()});

    _QNLegalMoves legal;
    for (Case& c : cases) // warm up the answer and the generator's tables
        GenerateLegalEnds(c.dice, c.position, legal, rule);

    constexpr int kRepeats = 20;
    long allocations = 0;
    long ends = 0;
    for (auto _ : state) {
        for (Case& c : cases) {
            const long before = AllocationCount();
            const double start = ThreadSeconds();
            for (int r = 0; r < kRepeats; ++r) {
                GenerateLegalEnds(c.dice, c.position, legal, rule);
                benchmark::DoNotOptimize(legal.sequences.data());
            }
            const double stop = ThreadSeconds();
            allocations += AllocationCount() - before;
            c.seconds += (stop - start) / kRepeats;
            ends += static_cast<long>(legal.ends.size());
        }
    }
    std::vector<double> perThrow;
    for (const Case& c : cases)
        perThrow.push_back(c.seconds / static_cast<double>(state.iterations()) * 1e6);
    std::sort(perThrow.begin(), perThrow.end());
    const double throws = static_cast<double>(state.iterations()) * static_cast<double>(cases.size());
    state.counters["throws"] = static_cast<double>(cases.size());
    state.counters["median_us"] = perThrow[perThrow.size() / 2];
    state.counters["p90_us"] = perThrow[perThrow.size() * 9 / 10];
    state.counters["max_us"] = perThrow.back();
    state.counters["ends_per_throw"] = static_cast<double>(ends) / throws;
    state.counters["allocs_per_throw"] = static_cast<double>(allocations) / (throws * kRepeats);
    state.SetItemsProcessed(static_cast<int64_t>(throws * kRepeats));
}

void BM_NonDoubles(benchmark::State& state) { Measure(state, {static_cast<int>(state.range(0))}, false); }
void BM_Doubles(benchmark::State& state) { Measure(state, {static_cast<int>(state.range(0))}, true); }
void BM_AllVariantsNonDoubles(benchmark::State& state) { Measure(state, {0, 1, 2, 3, 4, 5}, false); }
void BM_AllVariantsDoubles(benchmark::State& state) { Measure(state, {0, 1, 2, 3, 4, 5}, true); }
// Bear-offs of all variants under the dice rule (offered and played) and the pips rule (accepted
// from peers).
void BM_BearOffNonDoubles(benchmark::State& state)
{
    Measure(state, {0, 1, 2, 3, 4, 5}, false, BearOffPositions, static_cast<_QNThrowRule>(state.range(0)));
}
void BM_BearOffDoubles(benchmark::State& state)
{
    Measure(state, {0, 1, 2, 3, 4, 5}, true, BearOffPositions, static_cast<_QNThrowRule>(state.range(0)));
}

BENCHMARK(BM_NonDoubles)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Doubles)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllVariantsNonDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllVariantsDoubles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BearOffNonDoubles)->Arg(static_cast<int>(_QNThrowRule::DiceUsed))->Arg(static_cast<int>(_QNThrowRule::PipsMoved))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BearOffDoubles)->Arg(static_cast<int>(_QNThrowRule::DiceUsed))->Unit(benchmark::kMillisecond);

} // namespace
