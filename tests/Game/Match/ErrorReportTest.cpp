// Events that do not fit the game: a crash report in the exact layout, at most once per text and
// match; the event stays unapplied and play goes on.

#include "MatchFixture.h"

#include "QNChipMoveEvent.h"
#include "QNEndTurnEvent.h"
#include "QNFinishEvent.h"
#include "QNLog.h"
#include "QNNewTurnEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"
#include "QNVariant.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace {

using fixtures::BusEntry;

// Declared apart from its body because GCC does not take this attribute on a definition. It makes
// the compiler check each call's arguments against the format string.
std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printed(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    // A piece longer than 255 characters is cut, not overrun. The error text and the log dump can
    // be longer, so they are appended directly instead of going through here.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The report as its layout is given, from the state of the match at the moment it is written.
std::string ExpectedReport(const char* error)
{
    // Meant to run from onCrashReport, which the fake services call before they store the text.
    // Called later, it would see another clock, other dice and a longer history, and the strings
    // would differ.
    const _QNMatch& match = *g_QNGame->GetMatch();
    const _QNGameRound& round = *match.GetRound();
    const std::string line = "\n----------------------------------------\n";
    time_t now = static_cast<time_t>(PlatformWallClock());
    char when[64];
    ctime_r(&now, when);
    // ctime_r ends its text with a newline, so the version starts a line of its own.
    std::string text = std::string(when) + "Version: 9.9.9";
    text += Printed("\nGame time: %f\n", static_cast<double>(g_QNGameTime->clock));
    text += Printed("Mode: %d\nStyle: %d\n", match._mode, match._variant);
    text += line + error + line;
    text += Printed("Room id %d\nSide %d\n", static_cast<int>(match.GetMatchId()), round.GetSideToMove());
    const _QNDice& dice = round.GetDice(round.GetSideToMove());
    const auto& usable = dice.GetUsable();
    // With fewer than two usable dice the gaps print as -1: a single 4 gives "Current 4:-1", none
    // gives "Current -1:-1".
    text += Printed("Dices %d:%d Current %d:%d", dice.GetDie(0), dice.GetDie(1), usable.size() > 0 ? usable[0] : -1,
                    usable.size() > 1 ? usable[1] : -1);
    text += line;
    // History also holds events that are still waiting to be applied. A kind without a branch
    // below, such as a throw, adds its header line alone.
    for (const auto& event : match.GetEventQueue().GetHistory()) {
        text += Printed("[%d][%.1f] type %d side %d (loaded %d)\n", event->_sequence, static_cast<double>(event->_time),
                        event->_kind, event->_side, event->_loaded ? 1 : 0);
        if (event->_kind == _QNGameEventKind::Start) {
            const auto& values = static_cast<const _QNStartEvent&>(*event)._openingDice;
            text += Printed("Dices %d:%d\n", values[0], values[1]);
        } else if (event->_kind == _QNGameEventKind::NewTurn) {
            const auto& turn = static_cast<const _QNNewTurnEvent&>(*event);
            text += Printed("Dices %d:%d GTIME %.1f\n", turn._die1, turn._die2, static_cast<double>(turn._reserveTime));
        } else if (event->_kind == _QNGameEventKind::ChipMove) {
            const auto& moves = static_cast<const _QNChipMoveEvent&>(*event);
            if (moves._undo)
                text += "Undo\n";
            for (const _QNMove& m : moves._moves)
                text += Printed("Move %d -> %d roll %d \n", m.from, m.to, m.die);
        } else if (event->_kind == _QNGameEventKind::EndTurn) {
            const auto& end = static_cast<const _QNEndTurnEvent&>(*event);
            text += Printed("Reason %d Duration %f\n", end._endCode, static_cast<double>(end._duration));
        } else if (event->_kind == _QNGameEventKind::Finish) {
            text += Printed("Reason %d\n", static_cast<const _QNFinishEvent&>(*event)._reason);
        }
    }
    return text + "----------------------------------------\n" + _QNLog::Instance().Dump();
}

class ErrorReports : public fixtures::GameTest
{
};

TEST_F(ErrorReports, WrongSideEventsAreReportedOnceEachAndLeftUnapplied)
{
    // The log is one shared instance, so lines left by earlier tests would otherwise end up in the
    // dump that closes the report.
    _QNLog::Instance().Clear();
    _QNLog::Instance().Write(_QNLog::Warning, "before the match");
    _QNMatch& match = NewGame(4, _QNVariant::Backgammon, 1);
    match.Start();
    std::vector<std::string> expected;
    services.onCrashReport = [&] {
        // The message is chosen by order: the first report must be the throw and the second the
        // move. The handler below keeps that order by holding the move back until both throws are
        // sent.
        expected.push_back(ExpectedReport(expected.empty() ? "Wrong side. Impossible throwing" : "Wrong side. Impossible moving"));
    };
    int throwsSent = 0;
    int movesSent = 0;
    std::vector<int> presetsBefore;
    int wrong = -1;
    bus->onPost = [&](const BusEntry& entry) {
        const int mover = Round().GetSideToMove();
        if (entry.id == kBusTurnStarted && entry.value == 0 && throwsSent < 2) {
            // Queued before the mover's own throw, which follows in this frame.
            auto* event = new _QNThrowingEvent;
            event->_side = wrong = 1 - mover;
            // Copied before the push, so that the check after the first report can show the wrong
            // side's presets are unchanged.
            presetsBefore = Round().GetDice(wrong).GetPresets();
            Match().GetEventQueue().Push(event);
            ++throwsSent;
        } else if (entry.id == kBusDiceThrown && throwsSent == 2 && movesSent == 0) {
            auto* event = new _QNChipMoveEvent;
            event->_side = 1 - mover;
            // From 5 to 2 is three points, matching the die of 3, so the move agrees with its own
            // die and the side is what is wrong.
            event->_moves.push_back({5, 2, 3});
            Match().GetEventQueue().Push(event);
            ++movesSent;
        }
    };
    // Stops between the two wrong throws. Once the second is sent this condition can no longer
    // hold, and the run would end in failure after 60 virtual seconds.
    ASSERT_TRUE(RunUntil([&] { return throwsSent == 1 && services.crashReports.size() == 1; }, 60.0f));
    EXPECT_EQ(Round().GetDice(wrong).GetPresets(), presetsBefore) << "the wrong throw took no dice";
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(services.crashReports[0], expected[0]);

    ASSERT_TRUE(RunUntil([&] { return match._finished; }, 3000.0f));
    EXPECT_EQ(throwsSent, 2);
    EXPECT_EQ(movesSent, 1);
    // Three wrong events carry two different texts, which makes two reports.
    ASSERT_EQ(services.crashReports.size(), 2u) << "the second wrong throw is not reported again";
    EXPECT_EQ(services.crashReports[1], expected[1]);
    // Spells the layout out literally, so a slip shared by the report and ExpectedReport would
    // still show here.
    EXPECT_NE(services.crashReports[1].find("\n----------------------------------------\nWrong side. Impossible moving"
                                            "\n----------------------------------------\nRoom id 0\n"),
              std::string::npos);
}

// A round that scores itself while the clock fast-forwards (its result timer fires at once) is
// replaced inside its own finish; it must outlive that call.
TEST_F(ErrorReports, ARoundScoredInsideItsOwnFinishOutlivesIt)
{
    _QNMatch& match = NewGame(4, _QNVariant::Backgammon, 3);
    match.Start();
    ASSERT_TRUE(RunUntil([&] { return Round().GetState() == _QNRoundState::Playing; }, 30.0f));
    // Kept for its address alone; after the frame the round may be gone, so it must not be
    // dereferenced.
    const _QNGameRound* first = &Round();
    g_QNGameTime->seekPoint = 1.0e9f;
    Round().PostFinishEvent(1, _QNFinishReason::Surrendered);
    Frame();
    EXPECT_NE(&Round(), first);
    EXPECT_EQ(match._roundCount, 2);
    // Two points of the three needed leave the match open, which is why a second round exists. The
    // single scored post below shows the first round was not counted twice.
    EXPECT_EQ(match._scores[1], 2);
    EXPECT_EQ(bus->Count(kBusRoundScored), 1);
    // Ends the fast-forward, so the second round is played on the normal clock.
    g_QNGameTime->seekPoint = 0.0f;
    ASSERT_TRUE(RunUntil([&] { return match._finished; }, 3000.0f));
    EXPECT_TRUE(services.crashReports.empty());
}

} // namespace
