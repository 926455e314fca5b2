/*
 * Checks that the match counter shows the two scores and the match length of the current game, and
 * zeros when there is no game.
 */
#include "PlayersScene.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNMatch.h"
#include "QNMatchCounter.h"

TEST(MatchCounterAlone, WithoutAMatchItShowsNoScores)
{
    _QNMatchCounter counter;
    EXPECT_STREQ(counter.GetOwnScore()->GetText(), "0");
    EXPECT_STREQ(counter.GetOpponentScore()->GetText(), "0");
}

namespace {

struct MatchCounters : PlayersScene
{
    void TearDown() override
    {
        // Also covers a test that an ASSERT ended early. After a full run the game is already
        // destroyed, so this is a second call.
        DestroyGame();
        PlayersScene::TearDown();
    }
};

}  // namespace

TEST_F(MatchCounters, ShowsTheScoresAroundTheLength)
{
    struct Case {
        // A length of 255 is shown as a single UTF-8 symbol instead of digits.
        int length;
        const char* shown;
    } cases[] = {{255, "\xE2\x88\x9E"}, {7, "7"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        ASSERT_NE(CreateGame(1), nullptr);
        _QNMatch* match = g_QNGame->GetMatch();
        ASSERT_NE(match, nullptr);
        // Filled in before the counter is built, because its first texts are checked without a
        // Refresh. Index 0 is the own score, index 1 the opponent's.
        match->_matchLength = c.length;
        match->_scores[0] = 2;
        match->_scores[1] = 5;
        auto* counter = Add(new _QNMatchCounter);
        EXPECT_STREQ(counter->GetLength()->GetText(), c.shown);
        EXPECT_GT(counter->GetLength()->GetWidth(), 0.0f) << "the glyph is in the font";
        EXPECT_STREQ(counter->GetOwnScore()->GetText(), "2");
        EXPECT_STREQ(counter->GetOpponentScore()->GetText(), "5");
        match->_scores[1] = 6;
        counter->Refresh();
        EXPECT_STREQ(counter->GetOpponentScore()->GetText(), "6");
        counter->RemoveFromParent();
        delete counter;
        DestroyGame();
    }
}
