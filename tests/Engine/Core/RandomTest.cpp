/*
 * Checks that the engine's generator yields the same sequence as the standard mt19937, that its
 * position can be restored from a seed and a draw count, and how many draws the helper functions
 * take. The helpers draw from the generator g_QNRandom points to, so tests that call them install
 * one through EngineRandom first. SystemRandomRange draws from a second source with a seed of its
 * own and must leave the engine generator's count unchanged.
 */
#include "QNRandom.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>
#include <cmath>

namespace {

// Installs a generator as the engine-wide one for the length of a test.
struct EngineRandom {
    // g_QNRandom points at this member, so the object must outlive the calls, and two of them must
    // not overlap: the inner destructor would leave the pointer null.
    _QNRandom random;
    explicit EngineRandom(uint32_t seed) : random(seed) { g_QNRandom = &random; }
    ~EngineRandom() { g_QNRandom = nullptr; }
};

} // namespace

TEST(Random, MatchesReferenceMt19937)
{
    _QNRandom r(5489u);
    EXPECT_EQ(r.Next(), 3499211612u);
    for (int i = 2; i < 10000; ++i)
        r.Next();
    // Draw 10000: one before the loop, 9998 in it and this one. The C++ standard gives this value
    // for the default seed 5489.
    EXPECT_EQ(r.Next(), 4123659995u);
    EXPECT_EQ(r.GetDraws(), 10000u);

    for (uint32_t seed : {1u, 42u, 0xdeadbeefu}) {
        _QNRandom ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(ours.Next(), reference()) << "seed " << seed << " draw " << i;
    }
    EXPECT_EQ(_QNRandom(1u).Next(), 1791095845u);
}

TEST(Random, ReseedAndSkipRestoresPosition)
{
    _QNRandom a(1234u);
    for (int i = 0; i < 777; ++i)
        a.Next();
    _QNRandom b(1234u);
    b.Skip(a.GetDraws());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(a.Next(), b.Next());
}

TEST(Random, FloatRoundsUpToOneAtTheTop)
{
    auto toFloat = [](uint32_t draw) { return static_cast<float>(static_cast<double>(draw) * (1.0 / 4294967296.0)); };
    // Just below 1 floats are 2^-24 apart, so the halfway point to 1 is reached at 2^32 - 128 =
    // 4294967168, and the tie rounds up. A scaled draw can therefore be exactly 1.
    EXPECT_EQ(toFloat(4294967168u), 1.0f);
    EXPECT_EQ(toFloat(4294967167u), 0.99999994f);
}

TEST(Random, DrawCountsPerFunction)
{
    EngineRandom engine(99u);
    float x = 0, y = 0;
    struct Case { const char* name; std::function<void()> call; uint32_t draws; };
    // Skip restores a position by number of draws, so a helper that took one more or one fewer
    // would shift everything drawn after it.
    const Case cases[] = {
        {"RandomUInt", [] { RandomUInt(); }, 1},
        {"RandomFloat", [] { RandomFloat(); }, 1},
        {"RandomBool", [] { RandomBool(); }, 1},
        {"RandomRange", [] { RandomRange(2, 5); }, 1},
        {"RandomPointInRect", [&] { RandomPointInRect(0, 0, 1, 1, x, y); }, 2},
        {"RandomPointInDisc", [&] { RandomPointInDisc(3, x, y); }, 2},
        {"RandomPointInTriangle", [&] { RandomPointInTriangle(0, 0, 1, 0, 0, 1, x, y); }, 2},
        {"RandomTiltVector", [&] { RandomTiltVector(1, 0, 30, x, y); }, 3},
    };
    for (const Case& c : cases) {
        const uint32_t before = engine.random.GetDraws();
        c.call();
        EXPECT_EQ(engine.random.GetDraws() - before, c.draws) << c.name;
    }
}

TEST(Random, TiltVectorUsesThirdDraw)
{
    // Find a seed position whose third draw gives u3 close to 0.75 is impractical; instead check
    // the rotation against draws taken from an identical generator.
    EngineRandom engine(7u);
    _QNRandom copy(7u);
    copy.NextFloat();
    copy.NextFloat();
    const float u3 = copy.NextFloat();
    float x = 0, y = 0;
    RandomTiltVector(1, 0, 90, x, y);
    const float m = static_cast<float>(90.0 * M_PI / 180.0);
    // theta runs from -m at u3 = 0 to m at u3 = 1; a u3 of 0.75 would give half of m, 45 degrees.
    // The first two draws do not enter the result.
    const float theta = 2 * m * u3 - m;
    EXPECT_FLOAT_EQ(x, std::cos(theta));
    EXPECT_FLOAT_EQ(y, -std::sin(theta));
    EXPECT_EQ(engine.random.GetDraws(), 3u);
}

TEST(Random, PointsStayInsideTheirShapes)
{
    EngineRandom engine(2024u);
    for (int i = 0; i < 1000; ++i) {
        float x = 0, y = 0;
        RandomPointInDisc(5, x, y);
        // The slack covers float rounding at the rim, where the square is 25.
        EXPECT_LE(x * x + y * y, 25.0001f);
        RandomPointInTriangle(0, 0, 4, 0, 0, 4, x, y);
        EXPECT_GE(x, -1e-4f);
        EXPECT_GE(y, -1e-4f);
        EXPECT_LE(x + y, 4.0001f);
        const float r = SystemRandomRange(3, 4);
        EXPECT_GE(r, 3.0f);
        EXPECT_LE(r, 4.0f);
    }
}

TEST(RandomTest, ASeededSystemSourceRepeatsAndLeavesTheEngineGeneratorAlone)
{
    EngineRandom engine(99u);
    auto draws = [] {
        std::vector<float> values;
        for (int i = 0; i < 8; ++i)
            values.push_back(SystemRandomRange(0.75f, 1.25f));
        return values;
    };
    SeedSystemRandom(7u);
    const std::vector<float> first = draws();
    SeedSystemRandom(7u);
    EXPECT_EQ(draws(), first);
    SeedSystemRandom(8u);
    EXPECT_NE(draws(), first);
    for (float value : first)
    {
        EXPECT_GE(value, 0.75f);
        EXPECT_LE(value, 1.25f);
    }
    EXPECT_EQ(g_QNRandom->GetDraws(), 0u) << "the engine generator drew nothing";
}

// A seeded run restarts both sources at each match: what came before leaves no trace.
TEST(RandomTest, ARestartInASeededRunForgetsThePreviousDraws)
{
    EngineRandom engine(7u);
    SeedSystemRandom(7u);
    const uint32_t engineFirst = RandomUInt();
    const float systemFirst = SystemRandomRange(0.0f, 1.0f);
    // Moves both sources well away from their start, so a restart that missed one would show.
    for (int i = 0; i < 50; ++i)
    {
        RandomUInt();
        SystemRandomRange(0.0f, 1.0f);
    }
    RestartSeededRandom();
    EXPECT_EQ(g_QNRandom->GetDraws(), 0u);
    EXPECT_EQ(RandomUInt(), engineFirst);
    EXPECT_EQ(SystemRandomRange(0.0f, 1.0f), systemFirst);
}
