// The files of the current game: the interrupted match saved and restored, the archive of a
// finished match and its replay with seeking, and the restart request.

#include "KilledSave.h"
#include "MatchFixture.h"

#include "QNChipMoveEvent.h"
#include "QNDoublingEvent.h"
#include "QNEmoteEvent.h"
#include "QNEndTurnEvent.h"
#include "QNGameEventRecord.h"
#include "QNNewTurnEvent.h"
#include "QNThrowingEvent.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNStartEvent.h"
#include "QNVariant.h"

#include <filesystem>
#include <fstream>

namespace {

using fixtures::BusEntry;

// The live position at the moment an event was applied, for comparing a replay with it.
struct Snapshot {
    float time;
    int round;
    _QNBoardPosition position;
};

class SavedMatches : public fixtures::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_QNConfig->_useCube = false; // nobody offers a double
        bus->onPost = [this](const BusEntry& entry) { OnPost(entry); };
    }

    // Side 0 is played by a person who throws when asked and plays the first legal sequence.
    void OnPost(const BusEntry& entry)
    {
        if (g_QNGame == nullptr)
            return;
        _QNGameRound& round = Round();
        if ((entry.id == kBusCheckersMoved || entry.id == kBusRoundStarted) && round.GetCurrentEvent() != nullptr) {
            _QNBoardPosition position = round.GetPosition();
            position.SetPerspective(0);
            snapshots.push_back({round.GetCurrentEvent()->_time, Match()._roundCount, position});
        }
        if (!personPlays || Match()._replay)
            return;
        if (entry.id == kBusThrowPrompt) {
            if (holdAtThrow && round.GetState() == _QNRoundState::Playing) {
                held = true;
                return;
            }
            round.RequestThrow(0);
        } else if (entry.id == kBusMovePrompt && !round.GetMoveSequences().empty()) {
            auto* move = new _QNChipMoveEvent;
            move->_side = round.GetSideToMove();
            for (const _QNMove& m : round.GetMoveSequences().front())
                move->_moves.push_back(m);
            Match().GetEventQueue().Push(move);
        }
    }

    // The last live position whose event fell due before `time`.
    const Snapshot* LiveAt(float time) const
    {
        const Snapshot* found = nullptr;
        for (const Snapshot& snapshot : snapshots)
            if (snapshot.time < time)
                found = &snapshot;
        return found;
    }

    void ExpectReplayMatchesLiveAt(float time)
    {
        const Snapshot* live = LiveAt(time);
        ASSERT_NE(live, nullptr);
        _QNBoardPosition position = Round().GetPosition();
        position.SetPerspective(0);
        EXPECT_EQ(Match()._roundCount, live->round);
        EXPECT_TRUE(position == live->position) << "at " << time;
    }

    bool personPlays = true;
    bool holdAtThrow = false;
    bool held = false;
    std::vector<Snapshot> snapshots;
};

TEST_F(SavedMatches, AnInterruptedMatchComesBackAndItsArchiveReplays)
{
    _QNMatch& live = NewGame(0, _QNVariant::Backgammon, 3, 1700000000);
    live.Start();
    // Play until some dice are drawn, then stop where the person is asked to throw.
    ASSERT_TRUE(RunUntil([&] { return Match().GetRandom().GetDraws() >= 37; }, 600.0f));
    holdAtThrow = true;
    ASSERT_TRUE(RunUntil([&] { return held; }, 60.0f));
    ASSERT_EQ(Round().GetSideToMove(), 0);
    g_QNGame->SaveMatch();
    ASSERT_TRUE(SavedMatchExists(0));
    EXPECT_FALSE(SavedMatchExists(1));
    _QNBoardPosition saved = Round().GetPosition();
    saved.SetPerspective(0);
    const int scores[2] = {live._scores[0], live._scores[1]};
    const int rounds = live._roundCount;
    _QNRandom dice = live.GetRandom();
    DestroyGame();

    held = false;
    // Saves killed half-way left their temporaries: the load removes them.
    PlantTemporaries(documents.File("match_single.bin"));
    ASSERT_NE(LoadSavedMatch(0), nullptr);
    EXPECT_FALSE(SavedMatchExists(0)) << "the file is gone once read";
    EXPECT_EQ(TemporariesOf(documents.File("match_single.bin")), std::vector<std::string>{});
    Match().Start();
    ASSERT_TRUE(RunUntil([&] { return held; }, 10.0f));
    _QNBoardPosition restored = Round().GetPosition();
    restored.SetPerspective(0);
    EXPECT_TRUE(restored == saved);
    EXPECT_EQ(Match()._scores[0], scores[0]);
    EXPECT_EQ(Match()._scores[1], scores[1]);
    EXPECT_EQ(Match()._roundCount, rounds);
    EXPECT_EQ(Round().GetSideToMove(), 0);
    EXPECT_EQ(Match().GetRandom().Next(), dice.Next()) << "the dice go on where they stopped";
    EXPECT_TRUE(services.crashReports.empty());

    // Played on to the end, the match is archived.
    holdAtThrow = false;
    Round().RequestThrow(0);
    ASSERT_TRUE(RunUntil([&] { return Match()._finished; }, 3000.0f));
    EXPECT_TRUE(services.crashReports.empty());
    const std::string archive = documents.File("archive_single.bin");
    ASSERT_TRUE(_QNFileManager::FileExists(archive.c_str()));
    const size_t events = Match().GetEventQueue().GetHistory().size();
    const int finalScores[2] = {Match()._scores[0], Match()._scores[1]};
    float firstStart = -1.0f;
    float lastTime = 0.0f;
    for (const auto& event : Match().GetEventQueue().GetHistory()) {
        if (event->_kind == _QNGameEventKind::Start && firstStart < 0.0f)
            firstStart = event->_time;
        lastTime = std::max(lastTime, event->_time);
    }
    DestroyGame();

    // The replay applies the record and nothing else: no throw, move or finish of its own.
    PlantTemporaries(archive);
    ASSERT_NE(OpenReplay(0, "", 0.0f), nullptr);
    EXPECT_EQ(TemporariesOf(archive), std::vector<std::string>{});
    EXPECT_TRUE(g_QNGame->IsReplay());
    EXPECT_FLOAT_EQ(g_QNGameTime->start, std::max(0.0f, firstStart - 5.0f));
    EXPECT_FLOAT_EQ(g_QNGameTime->end, lastTime + 1.0f);
    EXPECT_EQ(Match().GetEventQueue().GetHistory().size(), events);
    Match().Start();
    ASSERT_TRUE(RunUntil([&] { return Match()._finished; }, 3000.0f));
    EXPECT_EQ(Match().GetEventQueue().GetHistory().size(), events);
    EXPECT_EQ(Match()._scores[0], finalScores[0]);
    EXPECT_EQ(Match()._scores[1], finalScores[1]);
    EXPECT_TRUE(services.crashReports.empty());
    EXPECT_EQ(services.lastMatches.size(), 1u) << "a replay keeps no statistics";

    // Seeking applies everything up to the seek point in one frame; seeking back reads again.
    const float start = g_QNGameTime->start;
    const float span = g_QNGameTime->end - start;
    for (float fraction : {0.5f, 0.25f, 0.9f}) {
        SCOPED_TRACE(fraction);
        g_QNGame->SeekReplay(fraction);
        ASSERT_NE(g_QNGame, nullptr);
        EXPECT_FLOAT_EQ(g_QNGameTime->seekPoint, start + span * fraction);
        EXPECT_FLOAT_EQ(g_QNGameTime->clock, start + span * fraction);
        ExpectReplayMatchesLiveAt(start + span * fraction);
    }
    EXPECT_TRUE(services.crashReports.empty());
}

TEST_F(SavedMatches, WhatIsSavedAndWhatIsDeleted)
{
    struct Case {
        const char* name;
        int mode;
        int variant;
        bool editor;
        bool finished;
        const char* file; // saved as, or null
    };
    const Case cases[] = {
        {"against the computer", 0, _QNVariant::Backgammon, false, false, "match_single.bin"},
        {"two players", 1, _QNVariant::Narde, false, false, "match_two.bin"},
        {"computer against computer", 4, _QNVariant::Backgammon, false, false, nullptr},
        {"finished", 0, _QNVariant::Backgammon, false, true, nullptr},
        {"from the editor", 1, _QNVariant::Backgammon, true, false, nullptr},
        {"FreeStyle", 1, _QNVariant::FreeStyle, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _QNMatch& match = NewGame(c.mode, c.variant, 3, kStart, c.editor);
        match._finished = c.finished;
        g_QNGame->SaveMatch();
        EXPECT_EQ(documents.Names().size(), c.file != nullptr ? 1u : 0u);
        if (c.file != nullptr) {
            EXPECT_EQ(documents.Names()[0], c.file);
        }
        // A new game abandons this one and its file.
        NewGame(4, _QNVariant::Backgammon, 3);
        EXPECT_TRUE(documents.Names().empty());
    }

    // A replay never owned the interrupted match of its mode.
    NewGame(0, _QNVariant::Backgammon, 3);
    g_QNGame->SaveMatch();
    documents.Write("archive_single.bin", documents.Read("match_single.bin"));
    ASSERT_NE(OpenReplay(0, "", 0.0f), nullptr);
    NewGame(1, _QNVariant::Backgammon, 3);
    EXPECT_TRUE(SavedMatchExists(0));
}

TEST_F(SavedMatches, FinishedMatchesAreArchivedByMode)
{
    struct Case {
        int mode;
        bool editor;
        const char* archive; // null: none
    };
    for (const Case& c : {Case{0, false, "archive_single.bin"}, Case{1, false, "archive_two.bin"},
                          Case{4, false, "archive_single.bin"}, Case{1, true, nullptr}, Case{0, true, nullptr}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.editor ? ", from the editor" : ""));
        NewGame(c.mode, _QNVariant::Backgammon, 3, kStart, c.editor).EndMatch(0, _QNFinishReason::PlayedOut, 1);
        EXPECT_EQ(documents.Names(), c.archive != nullptr ? std::vector<std::string>{c.archive} : std::vector<std::string>{});
        DestroyGame();
        std::filesystem::remove_all(documents.File(c.archive != nullptr ? c.archive : "none"));
    }
    // Mode 7 writes the online layout, so it goes with the online archive.
    EXPECT_STREQ(ArchiveName(7), "archive_online.bin");
    EXPECT_STREQ(ArchiveName(3), "archive_online.bin");
}

TEST_F(SavedMatches, FilesThatCannotBeReadOrWritten)
{
    // A file found unreadable is deleted, with a logged error; no game is made.
    _QNLog::Instance().Clear();
    documents.Write("match_single.bin", std::string("\0\0\0\0\x0c\0\0\0\x09\0\0\0", 12));
    EXPECT_EQ(LoadSavedMatch(0), nullptr);
    EXPECT_EQ(g_QNGame, nullptr);
    EXPECT_FALSE(SavedMatchExists(0));
    EXPECT_NE(_QNLog::Instance().Dump().find("unreadable"), std::string::npos);

    // A truncated record reads what is there: the match starts afresh from its settings.
    documents.Write("match_two.bin", std::string("\0\0\0\0\x10\0\0\0\x07\xd2\x04\0\0\0\x01\x05", 16));
    ASSERT_NE(LoadSavedMatch(1), nullptr);
    EXPECT_EQ(Match().GetMatchId(), 1234);
    EXPECT_EQ(Match()._matchLength, 5);
    EXPECT_FALSE(SavedMatchExists(1));
    DestroyGame();

    // One that cannot be opened stays for a later try.
    std::filesystem::create_directory(documents.File("match_single.bin"));
    EXPECT_EQ(LoadSavedMatch(0), nullptr);
    EXPECT_TRUE(SavedMatchExists(0));
    std::filesystem::remove(documents.File("match_single.bin"));

    // A missing archive changes nothing.
    NewGame(1, _QNVariant::Backgammon, 3);
    _QNGame* current = g_QNGame;
    EXPECT_EQ(OpenReplay(0, "", 0.0f), nullptr);
    EXPECT_EQ(g_QNGame, current);

    // A save that fails is logged and play goes on.
    _QNLog::Instance().Clear();
    setenv("VELMORA_DATA_DIR", "/proc/self/nowhere", 1);
    g_QNGame->SaveMatch();
    EXPECT_NE(_QNLog::Instance().Dump().find("Cannot save the file"), std::string::npos);
    Match().Start();
    RunFor(5.0f);
    EXPECT_EQ(bus->Count(kBusRoundStarted), 1);
}

// The saved match against the computer, begun at the time `begun`, of a first turn and the computer's double
// just after it, with `emotes` of the person's emotes in between, written as match_single.bin.
void SaveInterruptedOffer(TempFolder& documents, int64_t begun, size_t emotes)
{
    const auto event = [](_QNBaseGameEvent* e, float time, int side) {
        e->_time = time;
        e->_side = side;
        return e;
    };
    auto* start = new _QNStartEvent;
    start->_openingDice = {6, 1};
    auto* firstTurn = new _QNNewTurnEvent;
    firstTurn->_die1 = 6;
    firstTurn->_die2 = 1;
    auto* moves = new _QNChipMoveEvent;
    moves->_moves = {{12, 6, 6}, {7, 6, 1}};
    auto* end = new _QNEndTurnEvent;
    auto* secondTurn = new _QNNewTurnEvent;
    secondTurn->_die1 = 3;
    secondTurn->_die2 = 2;
    std::vector<_QNBaseGameEvent*> events = {
        event(start, 1.0f, 0),      event(new _QNThrowingEvent, 2.8f, 0), event(new _QNThrowingEvent, 2.8f, 1),
        event(firstTurn, 4.6f, 0),  event(moves, 6.0f, 0),                event(end, 7.0f, 0),
        event(secondTurn, 7.1f, 1), event(new _QNDoublingEvent, 7.2f, 1)};
    for (size_t i = 0; i < emotes; ++i) {
        auto* emote = new _QNEmoteEvent;
        emote->_emoteId = 4001;
        events.insert(events.begin() + 5, event(emote, 6.5f, 0));
    }
    _QNNetworkPacket record(1024);
    record.WriteByte(7);
    record.WriteInt(0);
    record.WriteByte(0);
    record.WriteByte(_QNVariant::Backgammon);
    record.WriteByte(5);
    record.WriteInt(7200);
    record.WriteByte(1);
    record.WriteLong(begun);
    record.WriteInt(20);
    record.WriteInt(static_cast<int32_t>(events.size()));
    for (_QNBaseGameEvent* e : events) {
        std::unique_ptr<_QNNetworkPacket> nested = EncodeGameEvent(0, *e);
        nested->Build(kEventPacketType, 0);
        record.WritePacket(nested.get());
        delete e;
    }
    record.Build(0, 0);
    documents.Write("match_single.bin", std::string(reinterpret_cast<const char*>(record.GetContentData()),
                                                    record.GetContentSize()));
}

// The computer offered a double just before the match was interrupted: everything before the offer
// is applied silently, then the offer asks the person again.
TEST_F(SavedMatches, ARestoredOfferOfTheComputerAsksAgain)
{
    g_QNConfig->_useCube = true;
    SaveInterruptedOffer(documents, kStart, 0);
    ASSERT_NE(LoadSavedMatch(0), nullptr);
    Match().Start();
    EXPECT_TRUE(services.queuedAlerts.empty()) << "nothing is asked while catching up";
    EXPECT_EQ(bus->Count(kBusCheckersMoved), 1);
    Frame();
    ASSERT_EQ(services.queuedAlerts.size(), 1u);
    const _QNGameAlert& alert = services.queuedAlerts[0];
    EXPECT_EQ(alert.flags, 10);
    EXPECT_EQ(alert.title, "AlertGainBet");
    EXPECT_EQ(alert.text, "PlayerGainBet. LoseIfWillDecline");
    EXPECT_TRUE(Round().GetCube()._offered);
    EXPECT_EQ(services.sounds, (std::vector<std::string>{"play request"}));

    // Accepted: the computer, whose turn it is, throws at once.
    alert.answer(1);
    Frame();
    EXPECT_EQ(Round().GetCube()._value, 2);
    EXPECT_EQ(Round().GetCube()._lastDoubler, 1);
    const auto& history = Match().GetEventQueue().GetHistory();
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[history.size() - 2]->_kind, _QNGameEventKind::ResultDoubling);
    EXPECT_EQ(history.back()->_kind, _QNGameEventKind::Throwing);
    EXPECT_EQ(history.back()->_side, 1);
    EXPECT_TRUE(services.crashReports.empty());
}

// A catch-up longer than a frame's budget is still one step: the round's timers run between no two
// of its events (the person's moves would end the turn again if they did), every event up to the
// seek point is applied silently, and the offer then asks, as after a short one.
TEST_F(SavedMatches, ACatchUpLongerThanAFramesBudgetIsStillOneStep)
{
    g_QNConfig->_useCube = true;
    g_QNConfig->_emotionsUnmuted = true;
    const size_t emotes = 2 * _QNMatch::kMostEventsPerFrame;
    SaveInterruptedOffer(documents, kStart, emotes);
    ASSERT_NE(LoadSavedMatch(0), nullptr);
    Match().Start();
    fixtures::AppliedEvents applied(Match().GetEventQueue());
    EXPECT_EQ(applied.Count(), emotes + 7) << "all but the offer, which waits for the next frame";
    EXPECT_EQ(bus->Count(kBusEmote), 0);
    EXPECT_EQ(bus->Count(kBusCheckersMoved), 1);
    Frame();
    ASSERT_EQ(services.queuedAlerts.size(), 1u);
    EXPECT_EQ(services.queuedAlerts[0].title, "AlertGainBet");
    EXPECT_TRUE(Round().GetCube()._offered);
    RunFor(1.0f);
    EXPECT_TRUE(services.crashReports.empty()) << services.crashReports.front();
}

TEST_F(SavedMatches, RestartAsksTheMenuForTheSameKindOfGame)
{
    struct Case {
        int mode;
        int variant;
        bool editor;
        std::pair<int, bool> intent;
    };
    for (const Case& c : {Case{0, _QNVariant::Backgammon, false, {0, false}}, Case{1, _QNVariant::Narde, true, {1, true}},
                          Case{1, _QNVariant::FreeStyle, false, {1, true}}}) {
        services.restarts.clear();
        NewGame(c.mode, c.variant, 3, kStart, c.editor);
        g_QNGame->RequestRestart();
        EXPECT_EQ(services.restarts, (std::vector<std::pair<int, bool>>{c.intent}));
    }
}

} // namespace
