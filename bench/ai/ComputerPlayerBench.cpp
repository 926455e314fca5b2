// The computer opponent: one move choice at each level over a fixed set of positions, and whole
// computer-against-computer Backgammon games on one core.
#include "QNDefaultAIPlayer.h"
#include "QNMoveGenerator.h"
#include "QNRandom.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

_QNBoardPosition Initial(int variant)
{
    _QNBoardPosition p;
    p.SetVariant(variant);
    if (variant == 0 || variant == 5) {
        p.SetChips(0, 23, 15);
        p.SetChips(1, 11, 15);
        return p;
    }
    const int stacks[][3] = {{0, 0, 2}, {5, 5, 0}, {7, 3, 0}, {11, 0, 5}, {12, 5, 0}, {16, 0, 3}, {18, 0, 5}, {23, 2, 0}};
    for (const auto& s : stacks) {
        p.SetChips(0, s[0], s[1]);
        p.SetChips(1, s[0], s[2]);
    }
    return p;
}

int Die(_QNRandom& dice)
{
    return static_cast<int>(dice.Next() % 6u) + 1;
}

struct Decision
{
    _QNBoardPosition start;
    std::vector<int> dice;
    std::vector<_QNBoardPosition> ends;
};

// Plays one game; every turn's start, dice and legal ends go to `record` when given.
int PlayGame(int variant, _QNDefaultAIPlayer& a, _QNDefaultAIPlayer& b, _QNRandom& dice, std::vector<Decision>* record)
{
    _QNDefaultAIPlayer* players[2] = {&a, &b};
    _QNBoardPosition position = Initial(variant);
    int side = dice.Next() & 1u;
    _QNLegalMoves legal;
    for (int turn = 0; turn < 5000; ++turn) {
        _QNBoardPosition start = position;
        start.SetPerspective(side);
        start.ClearMoves();
        const int d1 = Die(dice), d2 = Die(dice);
        std::vector<int> values = d1 == d2 ? std::vector<int>{d1, d1, d1, d1} : std::vector<int>{d1, d2};
        GenerateLegalEnds(values, start, legal);
        if (record && legal.ends.size() >= 2)
            record->push_back({start, values, legal.ends});
        position = players[side]->ChooseMove(start, legal.ends);
        if (position.GetMyBorneOff() == 15)
            return side;
        side = 1 - side;
    }
    return -1;
}

// A fixed set of decision points: every turn with a choice of a few seeded games.
const std::vector<Decision>& Decisions(int variant)
{
    static std::vector<Decision> sets[2];
    std::vector<Decision>& set = sets[variant == 0 ? 0 : 1];
    if (set.empty()) {
        _QNDefaultAIPlayer x, y;
        x.SetAILevel(1);
        y.SetAILevel(1);
        for (uint32_t seed = 1; set.size() < 400; ++seed) {
            _QNRandom dice(seed);
            PlayGame(variant, x, y, dice, &set);
        }
        set.resize(400);
    }
    return set;
}

// Times each decision on its own and reports the median (Google Benchmark's own figure is the mean).
void MoveChoice(benchmark::State& state, bool withGeneration)
{
    _QNRandom engine(5489u);
    g_QNRandom = &engine;
    const int variant = static_cast<int>(state.range(0));
    _QNDefaultAIPlayer ai;
    ai.SetAILevel(static_cast<int>(state.range(1)));
    const std::vector<Decision>& set = Decisions(variant);
    std::vector<double> samples;
    samples.reserve(set.size() * 64);
    _QNLegalMoves legal;
    size_t endsTotal = 0;
    for (auto _ : state) {
        for (const Decision& d : set) {
            const auto t0 = std::chrono::steady_clock::now();
            if (withGeneration) {
                GenerateLegalEnds(d.dice, d.start, legal);
                benchmark::DoNotOptimize(ai.ChooseMove(d.start, legal.ends));
            } else {
                benchmark::DoNotOptimize(ai.ChooseMove(d.start, d.ends));
            }
            const auto t1 = std::chrono::steady_clock::now();
            samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            endsTotal += d.ends.size();
        }
    }
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["ends_per_decision"] = static_cast<double>(endsTotal) / static_cast<double>(samples.size());
    state.SetItemsProcessed(static_cast<int64_t>(samples.size()));
    g_QNRandom = nullptr;
}

void BM_ChooseMove(benchmark::State& state)
{
    MoveChoice(state, false);
}

void BM_GenerateAndChoose(benchmark::State& state)
{
    MoveChoice(state, true);
}

// Args: variant (0 Narde, 1 Backgammon), level (0 Novice, 1 Apprentice).
BENCHMARK(BM_ChooseMove)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateAndChoose)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Whole Backgammon games, Novice against Apprentice; items per second = games per second.
void BM_BackgammonGames(benchmark::State& state)
{
    _QNRandom engine(5489u);
    g_QNRandom = &engine;
    _QNDefaultAIPlayer novice, apprentice;
    novice.SetAILevel(0);
    apprentice.SetAILevel(1);
    uint32_t seed = 1;
    int64_t games = 0;
    for (auto _ : state) {
        _QNRandom dice(seed++);
        benchmark::DoNotOptimize(PlayGame(1, novice, apprentice, dice, nullptr));
        ++games;
    }
    state.SetItemsProcessed(games);
    g_QNRandom = nullptr;
}
BENCHMARK(BM_BackgammonGames)->Unit(benchmark::kMicrosecond);

} // namespace
