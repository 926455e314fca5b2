// Whole computer-against-computer matches through CreateGame and the root's frame step, checked
// against what the board is told on the bus.

#include "MatchFixture.h"

#include "QNBasePlayer.h"
#include "QNVariant.h"

#include <sstream>

namespace {

using fixtures::BusEntry;

// Walks the bus posts of one match and checks their grammar: each round opens with 17 and
// opening throws (18), each turn is 19 [21] (23... 24 | 36/37) 25, each round ends with 27 then 26,
// and the match with 34. `movesPerTurn` holds the moves made in each turn, in order.
void CheckBusGrammar(const std::vector<BusEntry>& entries, const std::vector<size_t>& movesPerTurn, int variant)
{
    // Index into `movesPerTurn`; it runs on across rounds and is never reset, because the recorded
    // counts are one list for the whole match.
    size_t turn = 0;
    size_t i = 0;
    const auto skipQuiet = [&] {
        // Prompts and notices the board may show without the game moving on.
        while (i < entries.size() && (entries[i].id == kBusThrowPrompt || entries[i].id == kBusMovePrompt))
            ++i;
    };
    // Reading past the last post gives -1 instead of an out-of-range access, so a list that stops
    // short fails the next assertion and names its position.
    const auto at = [&](size_t k) { return k < entries.size() ? entries[k].id : -1; };
    int rounds = 0;
    // The loop ends at the match-end post or at a fatal assertion, which returns from this
    // function, so a wrong post cannot make it spin.
    while (true) {
        skipQuiet();
        if (at(i) == kBusMatchEnded)
            break;
        ASSERT_EQ(at(i), kBusRoundStarted) << "round " << rounds << " at post " << i;
        ++i;
        ++rounds;
        bool firstTurn = true;
        int openingThrows = 0;
        while (skipQuiet(), at(i) == kBusOpeningThrow) {
            ++openingThrows;
            ++i;
        }
        ASSERT_GE(openingThrows, 2);
        // Opening throws must come in pairs: 2, 4 or 6 in a round pass, while 3 fails here and 0
        // fails the line above.
        ASSERT_EQ(openingThrows % 2, 0);
        while (skipQuiet(), at(i) == kBusTurnStarted) {
            const bool playsOpening = entries[i].value == 1;
            // Only the first turn of a round may carry value 1, and in Narde and Tavla not even
            // that one: there the first turn throws its own dice.
            EXPECT_EQ(playsOpening, firstTurn && variant != _QNVariant::Narde && variant != _QNVariant::Tavla);
            ++i;
            skipQuiet();
            const bool thrown = at(i) == kBusDiceThrown;
            EXPECT_FALSE(thrown && playsOpening) << "the opening dice are not thrown again, post " << i;
            if (thrown)
                ++i;
            skipQuiet();
            // A turn without a legal move has a side text in place of moves. It compares nothing
            // with `movesPerTurn`, but `turn` still advances below, since the recorder adds an
            // entry for this turn too.
            if (at(i) == kBusSideText0 || at(i) == kBusSideText1) {
                EXPECT_EQ(entries[i].text, "NoTurns");
                ++i;
            } else {
                EXPECT_TRUE(thrown || playsOpening) << "a turn that moved without a throw, post " << i;
                size_t moves = 0;
                while (skipQuiet(), at(i) == kBusCheckersMoved) {
                    ++moves;
                    ++i;
                }
                ASSERT_LT(turn, movesPerTurn.size());
                // The moves posted to the board must equal the moves the round itself counted for
                // the same turn.
                EXPECT_EQ(moves, movesPerTurn[turn]) << "turn " << turn;
                EXPECT_GT(moves, 0u);
                ASSERT_EQ(at(i), kBusTurnComplete) << "post " << i;
                ++i;
            }
            skipQuiet();
            ASSERT_EQ(at(i), kBusTurnEnded) << "post " << i;
            ++i;
            ++turn;
            firstTurn = false;
        }
        skipQuiet();
        ASSERT_EQ(at(i), kBusRoundFinished) << "post " << i;
        // No prompt is skipped between these two: the score has to follow the round's end
        // directly.
        ASSERT_EQ(at(i + 1), kBusRoundScored) << "post " << i;
        i += 2;
    }
    // The cursor still stands on the match-end post, so it must be the last index: with 50 posts,
    // `i` is 49.
    EXPECT_EQ(i + 1, entries.size()) << "posts after the match end";
    EXPECT_EQ(turn, movesPerTurn.size());
}

class WholeMatches : public fixtures::GameTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(WholeMatches, ComputerAgainstComputerPlaysToTheEnd)
{
    const int variant = GetParam();
    // Narde is Narde only without the cube option.
    g_QNConfig->_useCube = variant != _QNVariant::Narde;
    // Length repeats every three matches and time scale every two, so all six pairs occur within
    // the first six: match 0 is length 1 at 1.0, match 1 length 3 at 0.25, match 5 length 7 at
    // 0.25.
    for (int i = 0; i < 20; ++i) {
        static constexpr int kLengths[] = {1, 3, 7};
        const int length = kLengths[i % 3];
        const float timeScale = i % 2 == 0 ? 1.0f : 0.25f;
        SCOPED_TRACE(testing::Message() << "match " << i << ", length " << length << ", time scale " << timeScale);
        bus->entries.clear();
        services.lastMatches.clear();
        std::vector<size_t> movesPerTurn;
        // Set before the match starts so that no turn is missed. The count is read while the
        // turn-end post is being made, giving one entry per such post in the order CheckBusGrammar
        // walks them.
        bus->onPost = [&](const BusEntry& entry) {
            if (entry.id == kBusTurnEnded)
                movesPerTurn.push_back(Round().GetMovesMade().size());
        };
        _QNMatch& match = NewGame(4, variant, length, kStart + 7919 * i);
        // The variant has to come through unchanged; with the cube option set wrongly above, Narde
        // would fail here and not somewhere in the grammar check.
        ASSERT_EQ(match._variant, variant);
        g_QNGameTime->timeScale = timeScale;
        match.Start();
        // The limit turns a match that stalls into a failure instead of an endless run.
        ASSERT_TRUE(RunUntil([&] { return match._finished; }, 20000.0f));

        EXPECT_EQ(bus->Count(kBusMatchEnded), 1);
        ASSERT_TRUE(match._winner == 0 || match._winner == 1);
        // The winner may pass the target, as a round can score more than one point, but the loser
        // must still be below it.
        EXPECT_GE(match._scores[match._winner], length);
        EXPECT_LT(match._scores[1 - match._winner], length);
        // The streamed `front()` is evaluated only when the expectation fails, which is when the
        // list has an element.
        EXPECT_TRUE(services.crashReports.empty()) << services.crashReports.front();
        CheckBusGrammar(bus->entries, movesPerTurn, variant);

        ASSERT_EQ(services.lastMatches.size(), 1u);
        EXPECT_EQ(services.lastMatches[0].first, _QNGameServices::kComputerMatch);
        _QNMatchStatistics statistics;
        // The record is moved out of the service here, so the checks on `lastMatches` have to
        // stand before this line.
        statistics.Read(std::move(services.lastMatches[0].second));
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(statistics._names[side], match.PlayerOfSide(side)->GetName());
            EXPECT_EQ(statistics._scores[side], match._scores[side]);
        }
        EXPECT_EQ(statistics._resultName, match.PlayerOfSide(match._winner)->GetName());
        EXPECT_EQ(statistics._rounds, match._roundCount);
    }
}

// The end of the range is excluded, so the variants run from 0 to 5.
INSTANTIATE_TEST_SUITE_P(Variants, WholeMatches, ::testing::Range(0, 6));

} // namespace
