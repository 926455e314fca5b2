#include "QNDefaultAIPlayer.h"
#include "QNMoveGenerator.h"
#include "QNRandom.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Points are in the perspective side's numbering; perspective 0 so storage and view agree.
struct Checkers
{
    int point;
    int count;
};

_QNBoardPosition Make(int variant, std::initializer_list<Checkers> mine, std::initializer_list<Checkers> theirs,
                      int myBar = 0, int theirBar = 0, int myOff = -1, int theirOff = -1)
{
    _QNBoardPosition p;
    p.SetVariant(variant);
    int mineOn = myBar;
    for (const auto& c : mine) {
        p.SetMyChips(c.point, c.count);
        mineOn += c.count;
    }
    int theirsOn = theirBar;
    for (const auto& c : theirs) {
        p.SetOpponentChips(c.point, c.count);
        theirsOn += c.count;
    }
    p.SetBar(0, myBar);
    p.SetBar(1, theirBar);
    p.SetMyBorneOff(myOff >= 0 ? myOff : 15 - mineOn);
    p.SetOpponentBorneOff(theirOff >= 0 ? theirOff : 15 - theirsOn);
    return p;
}

_QNBoardPosition Moved(_QNBoardPosition p, std::initializer_list<_QNMove> moves)
{
    for (const _QNMove& m : moves)
        p.ApplyMove(m);
    return p;
}

class ComputerPlayer : public ::testing::Test
{
protected:
    void SetUp() override { g_QNRandom = &_engineRandom; }
    void TearDown() override { g_QNRandom = nullptr; }

    _QNRandom _engineRandom{5489};
};

TEST_F(ComputerPlayer, LevelsNameTheirPlayer)
{
    _QNDefaultAIPlayer ai;
    EXPECT_EQ(ai.GetAILevel(), 0);
    ai.SetAILevel(1);
    EXPECT_STREQ(ai.GetName(), "Apprentice");
    EXPECT_EQ(ai.GetLevel(), 2);
    ai.SetAILevel(0);
    EXPECT_STREQ(ai.GetName(), "Novice");
    EXPECT_EQ(ai.GetLevel(), 1);
}

// Offers and answers over every value the random draw can take.
TEST_F(ComputerPlayer, DoublingDecisionsFollowTheChanceTables)
{
    // Self 120 pips (5 on point 23), opponent 160 (6 on its 24-pip point, 1 on its 16).
    const _QNBoardPosition ahead = Make(1, {{23, 5}}, {{0, 6}, {8, 1}});
    ASSERT_EQ(ahead.GetMyPips(), 120);
    ASSERT_EQ(ahead.GetOpponentPips(), 160);
    // Self 150, opponent 90 (ratio 1.67).
    const _QNBoardPosition behind = Make(1, {{14, 10}}, {{6, 5}});
    ASSERT_EQ(behind.GetMyPips(), 150);
    ASSERT_EQ(behind.GetOpponentPips(), 90);
    // Self 150, opponent 100 (ratio 1.5): always accepted.
    const _QNBoardPosition close = Make(1, {{14, 10}}, {{4, 5}});
    ASSERT_EQ(close.GetOpponentPips(), 100);
    // Self 120, opponent 140 (ratio 1.17): never offered.
    const _QNBoardPosition level = Make(1, {{23, 5}}, {{0, 5}, {4, 1}});
    ASSERT_EQ(level.GetOpponentPips(), 140);

    const struct
    {
        const _QNBoardPosition* position;
        int cube;
        bool offer; // else: accept
        int yesCount;
    } cases[] = {
        {&ahead, 1, true, 81},   {&ahead, 2, true, 51},    {&ahead, 4, true, 26},
        {&ahead, 32, true, 26},  {&ahead, 64, true, 101},  {&level, 1, true, 0},
        {&behind, 1, false, 80}, {&behind, 2, false, 50},  {&behind, 8, false, 25},
        {&behind, 64, false, 0}, {&close, 1, false, 101},  {&close, 64, false, 101},
    };
    for (const auto& c : cases) {
        int yes = 0;
        for (uint32_t r = 0; r <= 100; ++r) {
            _QNDefaultAIPlayer ai;
            // Any 32-bit value with the same remainder mod 101 draws the same decision.
            ai.SetRandomSource([r] { return r + 101u * 40000000u; });
            const bool answer = c.offer ? ai.ShouldOfferDouble(*c.position, c.cube) : ai.ShouldAcceptDouble(*c.position, c.cube);
            yes += answer;
            if (c.offer && c.yesCount > 0 && c.yesCount < 101) {
                EXPECT_EQ(answer, static_cast<int>(r) < c.yesCount) << "cube " << c.cube << " r " << r;
            }
        }
        EXPECT_EQ(yes, c.yesCount) << (c.offer ? "offer" : "accept") << " cube " << c.cube;
    }

    // A side with no pips left is never asked to divide by them.
    _QNDefaultAIPlayer ai;
    ai.SetRandomSource([] { return 0u; });
    const _QNBoardPosition done = Make(1, {}, {{4, 5}});
    EXPECT_FALSE(ai.ShouldOfferDouble(done, 1));
    const _QNBoardPosition theyAreDone = Make(1, {{4, 5}}, {});
    EXPECT_TRUE(ai.ShouldAcceptDouble(theyAreDone, 1));
}

TEST_F(ComputerPlayer, NoOrOneCandidateNeedsNoScoringOrDraw)
{
    _QNDefaultAIPlayer ai;
    _QNBoardPosition start = Make(1, {{5, 2}}, {{20, 2}});
    start = Moved(start, {{5, 3, 2}}); // a stray move list on the start is not handed back
    const uint32_t draws = _engineRandom.GetDraws();

    const _QNBoardPosition none = ai.ChooseMove(start, {});
    EXPECT_TRUE(none == start);
    EXPECT_TRUE(none.GetMoves().Empty());

    const _QNBoardPosition only = Moved(Make(1, {{5, 2}}, {{20, 2}}), {{5, 1, 4}});
    const _QNBoardPosition chosen = ai.ChooseMove(start, {only});
    EXPECT_TRUE(chosen == only);
    EXPECT_EQ(chosen.GetMoves().Size(), 1);
    EXPECT_EQ(_engineRandom.GetDraws(), draws);
}

// Backgammon opening 6-5 has 7 ends: the Apprentice always takes the best; the Novice picks among the
// better half, drawing once per decision from the engine generator.
TEST_F(ComputerPlayer, LevelsPickFromTheRankedEnds)
{
    const _QNBoardPosition start =
        Make(1, {{5, 5}, {7, 3}, {12, 5}, {23, 2}}, {{0, 2}, {11, 5}, {16, 3}, {18, 5}});
    const int dice[] = {6, 5};
    const _QNLegalMoves legal = GenerateLegalEnds(dice, start);
    ASSERT_EQ(legal.ends.size(), 7u);

    std::vector<std::pair<int, size_t>> scores;
    for (size_t i = 0; i < legal.ends.size(); ++i)
        scores.emplace_back(_QNDefaultAIPlayer::Evaluate(start, legal.ends[i]), i);
    std::stable_sort(scores.begin(), scores.end(), [](auto& a, auto& b) { return a.first < b.first; });
    const size_t best = scores.back().second;

    _QNDefaultAIPlayer apprentice;
    apprentice.SetAILevel(1);
    const uint32_t draws = _engineRandom.GetDraws();
    EXPECT_TRUE(apprentice.ChooseMove(start, legal.ends) == legal.ends[best]);
    EXPECT_EQ(_engineRandom.GetDraws(), draws);

    _QNDefaultAIPlayer novice;
    novice.SetAILevel(0);
    std::vector<int> picked(legal.ends.size(), 0);
    for (int i = 0; i < 300; ++i) {
        const _QNBoardPosition chosen = novice.ChooseMove(start, legal.ends);
        const auto it = std::find(legal.ends.begin(), legal.ends.end(), chosen);
        ASSERT_NE(it, legal.ends.end());
        ++picked[it - legal.ends.begin()];
    }
    EXPECT_EQ(_engineRandom.GetDraws(), draws + 300);
    // ⌊7/2⌋ = 3: the three best are all picked, the four others never.
    for (size_t rank = 0; rank < scores.size(); ++rank) {
        const size_t index = scores[rank].second;
        if (rank >= 4)
            EXPECT_GT(picked[index], 0) << "rank " << rank;
        else
            EXPECT_EQ(picked[index], 0) << "rank " << rank;
    }

    // With three candidates ⌊1.5⌋ = 1: the Novice takes what the Apprentice takes (still drawing).
    const std::vector<_QNBoardPosition> three(legal.ends.begin(), legal.ends.begin() + 3);
    const uint32_t before = _engineRandom.GetDraws();
    EXPECT_TRUE(novice.ChooseMove(start, three) == apprentice.ChooseMove(start, three));
    EXPECT_EQ(_engineRandom.GetDraws(), before + 1);
}

TEST_F(ComputerPlayer, EqualScoresGoToTheLastInPositionOrder)
{
    // Either empty point filled from the same source scores the same.
    const _QNBoardPosition start = Make(1, {{3, 2}}, {{23, 1}}, 0, 0, 13, 14);
    const _QNBoardPosition a = Moved(start, {{3, 1, 2}});
    const _QNBoardPosition b = Moved(start, {{3, 0, 3}});
    ASSERT_EQ(_QNDefaultAIPlayer::Evaluate(start, a), _QNDefaultAIPlayer::Evaluate(start, b));
    std::vector<_QNBoardPosition> ends = {a, b};
    std::sort(ends.begin(), ends.end());
    _QNDefaultAIPlayer apprentice;
    apprentice.SetAILevel(1);
    EXPECT_TRUE(apprentice.ChooseMove(start, ends) == ends.back());
}

struct ScoreCase
{
    const char* name;
    _QNBoardPosition start;
    _QNBoardPosition end;
    int score;
};

TEST_F(ComputerPlayer, EvaluationTerms)
{
    // Backgammon bear-off: 2 on 5 and 2 on 4, the rest off; the opponent far away in its home.
    const _QNBoardPosition bearOff = Make(1, {{5, 2}, {4, 2}}, {{23, 15}});
    // Race: one checker outside on 8, no contact.
    const _QNBoardPosition race = Make(1, {{8, 1}, {3, 4}, {2, 10}}, {{23, 15}});
    // Race with a checker borne off on the way home is not possible; with two outside:
    const _QNBoardPosition race2 = Make(1, {{9, 1}, {8, 1}, {2, 13}}, {{23, 15}});
    // Narde against Nardegammon: the same first move off the head.
    const _QNBoardPosition head = Make(0, {{23, 15}}, {{11, 15}});
    _QNBoardPosition headNg = head;
    headNg.SetVariant(5);

    const ScoreCase cases[] = {
        // 100 per checker off + the points they left from.
        {"two off", bearOff, Moved(bearOff, {{5, -1, 6}, {5, -1, 6}}), 200 + 10},
        // Filling two empty home points: +40, plus the points left from.
        {"fill two", bearOff, Moved(bearOff, {{5, 3, 2}, {4, 1, 3}}), 40 + 9},
        {"fill one, empty one", bearOff, Moved(bearOff, {{5, 3, 2}, {5, 1, 4}}), 20 + 10},
        {"one off one fill", bearOff, Moved(bearOff, {{4, -1, 5}, {5, 2, 3}}), 100 + 20 + 9},
        // The last checker comes home: 100; one more borne off in the same turn: +100.
        {"home", race, Moved(race, {{8, 2, 6}}), 100},
        {"home and off", race, Moved(race, {{8, 3, 5}, {3, -1, 4}}), 200},
        // Not yet home: 10 per checker brought home + where the checkers went.
        {"halfway", race2, Moved(race2, {{9, 7, 2}, {8, 4, 4}}), 10 + 7 + 4},
        // Narde: to + 20 for leaving the head; Nardegammon: blot terms, risk and the target.
        {"narde head", head, Moved(head, {{23, 18, 5}}), 18 + 20},
        {"nardegammon head", headNg, Moved(headNg, {{23, 18, 5}}), 20 - 6 + 18},
    };
    for (const ScoreCase& c : cases)
        EXPECT_EQ(_QNDefaultAIPlayer::Evaluate(c.start, c.end), c.score) << c.name;
}

TEST_F(ComputerPlayer, HitTermCountsTheOpponentsLostPips)
{
    // A lone opposing checker on our point 14 (its point 9, 10 pips from its home); our builder on 20.
    const _QNBoardPosition start = Make(1, {{20, 1}, {5, 14}}, {{14, 1}, {23, 14}});
    const _QNBoardPosition hit = Moved(start, {{20, 14, 6}});
    ASSERT_EQ(hit.GetOpponentBar(), 1);
    const int pipGain = hit.GetOpponentPips() - start.GetOpponentPips();
    EXPECT_EQ(pipGain, 25 - 10);
    // exposed: start 0 (our 20 sits behind nothing... the opposing checker on 14 sees it at 6), end 1.
    const int exposedStart = CountExposed(start, 6);
    const int exposedEnd = CountExposed(hit, 6);
    const int blotTerm = exposedEnd < exposedStart ? 20 : exposedEnd > exposedStart ? 10 * (exposedStart - exposedEnd) : 20;
    const int expected = (20 + pipGain) + blotTerm + (BlotRisk(start) - BlotRisk(hit)) + 14;
    EXPECT_EQ(_QNDefaultAIPlayer::Evaluate(start, hit), expected);
}

TEST(ComputerHelpers, ExposureRiskAndPressure)
{
    // Opposing checker on 3; our singles on 2, 5, 10 and 20, a pair on 12.
    const _QNBoardPosition calm = Make(1, {{2, 1}, {5, 1}, {10, 1}, {12, 2}, {20, 1}}, {{3, 1}});
    EXPECT_EQ(CountExposed(calm, 6), 1);   // only 5 is within six points of 3
    EXPECT_EQ(CountExposed(calm, 0), 3);   // 5, 10, 20
    EXPECT_EQ(BlotRisk(calm), 19 + 14 + 4);
    // With an opposing checker on the bar every home-board single is exposed too.
    const _QNBoardPosition entering = Make(1, {{2, 1}, {5, 1}, {10, 1}, {12, 2}, {20, 1}}, {{3, 1}}, 0, 1);
    EXPECT_EQ(CountExposed(entering, 6), 2);
    EXPECT_EQ(BlotRisk(entering), 22 + 19 + 14 + 4);

    // Narde: our checkers on 5 stand in front of the opposing checkers on 11, 10 and 6, those on 23
    // in front of the one on 4; the ten on 20 come after 23 on the opponent's way.
    const _QNBoardPosition narde = Make(0, {{5, 3}, {23, 12}}, {{11, 1}, {10, 2}, {6, 1}, {4, 1}, {20, 10}});
    EXPECT_EQ(BlockPressure(narde), 4 + 1);
}

TEST(ComputerHelpers, NetMovesReconstructTheTurn)
{
    const _QNBoardPosition base = Make(1, {{13, 2}, {3, 1}, {1, 1}}, {{8, 1}, {23, 1}}, 0, 0, 11, 13);
    const _QNBoardPosition barred = Make(1, {{13, 2}}, {{8, 2}}, 1, 0);
    using Pairs = std::vector<std::pair<int, int>>;
    const struct
    {
        const char* name;
        _QNBoardPosition start;
        std::initializer_list<_QNMove> moves;
        Pairs net;
    } cases[] = {
        {"one", base, {{13, 11, 2}}, {{13, 11}}},
        {"one checker twice", base, {{13, 10, 3}, {10, 9, 1}}, {{13, 9}}},
        {"same source", base, {{13, 10, 3}, {13, 12, 1}}, {{13, 12}, {13, 10}}},
        {"bar", barred, {{24, 20, 4}}, {{24, 20}}},
        {"bear off", base, {{3, -1, 4}, {1, -1, 2}}, {{3, -1}, {1, -1}}},
        {"hit and stay", base, {{13, 8, 5}}, {{13, 8}}},
        {"hit and move on", base, {{13, 8, 5}, {8, 6, 2}}, {{13, 8}, {8, 6}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetMoves(c.start, Moved(c.start, c.moves)), c.net) << c.name;

    // A checker that vanished without being borne off cannot be explained.
    _QNBoardPosition broken = base;
    broken.SetMyChips(3, 0);
    try {
        NetMoves(base, broken);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Shouldn't be possible");
    }
}

} // namespace
