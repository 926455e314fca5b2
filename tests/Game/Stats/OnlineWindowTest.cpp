// The online statistics window against the fake game server: requests, answers, tabs and the
// reset flow.

#include "OnlineFixture.h"

#include "RenderHost.h"

#include "QNEngineServices.h"
#include "QNGUIButton.h"
#include "QNGUIScroll.h"
#include "QNGUIEditBox.h"
#include "QNMyPlayer.h"
#include "QNGame.h"
#include "QNLocalStatistics.h"
#include "QNMatch.h"
#include "QNResetStatistics.h"
#include "QNTextInput.h"

#include <cmath>
#include <vector>

namespace {

using stats::OnlineTest;

// Body of answer 81, for the main tab. A flag for whether there is data comes first, then 14
// values in the order of the table's rows: r1 shows in row 1, r2 in row 2, r3 in row 3, 1512.25 in
// row 10 and the final 13 in row 13. The tests read the values back by these row numbers, so a
// value put in the middle shifts every row after it.
RecordBody Personal(int r1, int r2, int r3)
{
    RecordBody body;
    body.Bool(true).Int(17).Int(r1).Int(r2).Int(r3).Int(125);
    // The loop index is the row as well: row 5 gets 50 and row 9 gets 90, so two swapped rows
    // would show different numbers.
    for (int i = 5; i <= 9; ++i)
        body.Int(i * 10);
    body.Float(1512.25f).Float(1600.5f).Int(12).Int(13);
    return body;
}

// The 24 counts of one player's dice over `throws` throws, near what fair dice give: pips and
// throws (both sets), doubles (both sets), runs of one to six doubles, the base of the wanted
// numbers, five kinds of attempts to enter from the bar, the wanted numbers and the entries.
std::vector<int> FairDice(int throws, double luck)
{
    std::vector<int> counts(24);
    // The percentage is of all throws and luck scales it. With 1500 throws and luck 1.02,
    // share(817.0) is 1500 * 817 * 1.02 / 100 = 12500.1, rounded to 12500 pips, or about 8.3 a
    // throw where fair dice give 8.17.
    const auto share = [throws, luck](double percent) { return int(std::lround(throws * percent * luck / 100.0)); };
    counts[0] = share(817.0);
    counts[1] = throws;
    // The second set has half the throws, so its percentages of all throws are halved too: 408.5
    // here against 817 and 8.3 below against 16.7. Per throw both sets come out nearly alike.
    counts[2] = share(408.5);
    counts[3] = throws / 2;
    counts[4] = share(16.7);
    counts[5] = share(8.3);
    const double runs[6] = {11.6, 1.9, 0.3, 0.05, 0.01, 0.002};
    for (int i = 0; i < 6; ++i)
        counts[6 + i] = share(runs[i]);
    counts[12] = throws / 4;
    const double entering[5] = {97.2, 88.9, 75.0, 55.5, 30.5};
    for (int i = 0; i < 5; ++i)
    {
        // Integer division, so 1999 throws give 99 attempts of each kind. At luck 1.02 the easiest
        // kind makes 99 * 0.972 * 1.02 = 98.2, rounded to 98 entries. A luck near 1.03 or more
        // could give more entries than attempts.
        counts[13 + i] = throws / 20;
        counts[19 + i] = int(std::lround(counts[13 + i] * entering[i] * luck / 100.0));
    }
    // Index 18 lies between the attempts (13 to 17) and the entries (19 to 23), which is why the
    // loop above leaves it out. 2000 throws give a base of 500 and 500 * 0.306 * 1.02 = 156 wanted
    // numbers.
    counts[18] = int(std::lround(counts[12] * 0.306 * luck));
    return counts;
}

// Body of answer 89, for the dice tab. Only the player's own throws vary; the opponent always has
// 2400, so the tests can move the own count across the limit for the notification alone.
RecordBody DiceBody(int ownThrows)
{
    const std::vector<int> own = FairDice(ownThrows, 1.02), opponent = FairDice(2400, 0.97);
    RecordBody body;
    body.Bool(true);
    // The two players' counts alternate on the wire, own before opponent, instead of one block of
    // 24 after the other.
    for (int pair = 0; pair < 24; ++pair)
        body.Int(own[pair]).Int(opponent[pair]);
    return body;
}

class OnlineWindow : public OnlineTest
{
};

// SentTypes hands over the requests sent since its last call, so each later check sees only new
// ones. That is how the test proves that coming back to the main tab sends nothing.
TEST_F(OnlineWindow, TheMainTabAsksOnceAndShowsTheShares)
{
    ASSERT_NE(Open(0), nullptr);
    std::vector<Bytes> frames;
    ASSERT_EQ(SentTypes(&frames), (std::vector<int32_t>{80}));
    const Bytes& ask = frames[0];
    ASSERT_EQ(ask.size(), 12u);
    // The header is two little-endian ints: type 80 (0x50) and size 12 (0x0C). The size counts the
    // 8 header bytes, which leaves 4 bytes of content that are not compared here.
    EXPECT_EQ(Bytes(ask.begin(), ask.begin() + 8), (Bytes{0x50, 0, 0, 0, 0x0C, 0, 0, 0}));
    EXPECT_TRUE(Window()->GetResetButton()->_visible);

    Deliver(81, Personal(3, 2, 1));
    EXPECT_EQ(Value(0, 1), "3");
    // The first share is cut, not rounded: 2 of 3 is 66.7, shown as 66. The second is what remains
    // to 100, so it reads 34 although 1 of 3 is 33.3, and the two always add up.
    EXPECT_EQ(Value(0, 2), "2 (66%)");
    EXPECT_EQ(Value(0, 3), "1 (34%)");
    EXPECT_EQ(Value(0, 10), "1512.25");
    EXPECT_EQ(Value(0, 13), "13");
    EXPECT_EQ(Window()->HeaderTitle(0), "Statistics of Player");

    // Back and forth: the kept answer, no new request.
    SimulateClick(Window()->GetLastMatchButton());
    SimulateClick(Window()->GetStatisticsButton());
    Frames(10);
    EXPECT_TRUE(SentTypes().empty());
    EXPECT_EQ(Value(0, 2), "2 (66%)");
}

TEST_F(OnlineWindow, PersonalDataWithoutGamesOrWithoutData)
{
    Open(0);
    SentTypes();
    Deliver(81, Personal(0, 0, 0));
    // With no games there is nothing to divide by. Both shares must read 0, so the second may not
    // be taken as 100 minus the first here.
    EXPECT_EQ(Value(0, 2), "0 (0%)");
    EXPECT_EQ(Value(0, 3), "0 (0%)");

    // The reset answer forgets it; the main tab asks again, and no data says so.
    _QNEngineServices engine;
    EXPECT_TRUE(engine.IsStatisticsWindowOpen());
    engine.ResetStatisticsWindow();
    Frames(10);
    EXPECT_EQ(SentTypes(), (std::vector<int32_t>{80}));
    // The flag alone is a whole answer: when it is false no values follow, and the window must not
    // try to read them.
    Deliver(81, RecordBody().Bool(false));
    EXPECT_EQ(TextOf(Window()->GetInfoText()), "No data yet");
    EXPECT_TRUE(Window()->GetInfoText()->_visible);
}

// An answer for the main tab is stored even while another tab is on screen, so going back needs no
// second request. The dice tab differs: its late answer is dropped and asked for again.
TEST_F(OnlineWindow, AnotherTabChosenWhileTheMainAnswerIsUnderWayKeepsIt)
{
    Open(0);
    SentTypes();
    Window()->ShowRatingsTab();
    EXPECT_EQ(SentTypes(), (std::vector<int32_t>{82}));
    Deliver(81, Personal(4, 1, 3));
    EXPECT_NE(Window()->GetPersonal(), nullptr);
    Window()->ShowMainTab();
    Frames(5);
    EXPECT_TRUE(SentTypes().empty());
    // 1 of 4 is exactly 25, so this value proves that the late answer filled the table, whatever
    // the rounding.
    EXPECT_EQ(Value(0, 2), "1 (25%)");
}

// The limit lies at 2000 own throws: 1999 still show the notification and 2000 do not. The
// opponent's 2400 throws play no part in it.
TEST_F(OnlineWindow, DiceNotificationAndThrowCounts)
{
    Open(1);
    EXPECT_EQ(SentTypes(), (std::vector<int32_t>{88}));
    Deliver(89, DiceBody(1999));
    EXPECT_TRUE(Window()->GetDiceNotification()->_visible);
    // The notification pushes the table down by 30: it starts at 132 with the notice and at 102
    // without it.
    EXPECT_EQ(Window()->GetTable()->GetY(), 132.0f);
    EXPECT_EQ(Window()->NumberOfRows(2), 5);
    EXPECT_EQ(Window()->DiceValues(0, 0)[0], "1999");
    // The third value is the fair share, not one worked out from the answer: the own count here is
    // 237 of 1999, which would read 11.9%.
    EXPECT_EQ(Window()->DiceValues(1, 0)[2], "11.6%");
    EXPECT_EQ(Window()->DiceValues(2, 4)[2], "30.5%");

    // Large counts are shortened to two decimals and rounded: 123.456 thousand becomes 123.46k and
    // 1.234567 million becomes 1.23kk. 99999 is still written out in full.
    EXPECT_EQ(_QNInternetStatistics::FormatThrows(123456), "123.46k");
    EXPECT_EQ(_QNInternetStatistics::FormatThrows(1234567), "1.23kk");
    EXPECT_EQ(_QNInternetStatistics::FormatThrows(99999), "99999");
    // The first window goes, so that the second half starts from a new one that holds no dice
    // answer yet.
    manager->DestroyStatistics();

    Open(1);
    SentTypes();
    Deliver(89, DiceBody(2000));
    EXPECT_FALSE(Window()->GetDiceNotification()->_visible);
    EXPECT_EQ(Window()->GetTable()->GetY(), 102.0f);

    // Every label ends before the columns of values ("Pips per throw, second set" shrinks), and
    // every value shows whole, its percent sign too.
    _QNGUITable* table = Window()->GetTable();
    for (int row = 0; row < Window()->NumberOfRows(0); ++row)
    {
        // The table keeps cells only for rows in view, so each row is scrolled to the top before
        // its cell is looked up. Without this the lookup would give null for the lower rows.
        table->SetContentOffset(0.0f, table->GetEntryTop(0, row));
        Frames(2);
        _QNGUIComponent* cell = table->FindSubviewByTag(_QNBaseStatistics::RowTag(0, row));
        const _QNGUITextBox* label = Window()->FindLabel(0, row);
        ASSERT_TRUE(cell && label);
        // Starts at the full cell width and moves left to the nearest visible value box, so a row
        // without values still gives the label a limit.
        float columns = cell->GetWidth();
        for (int i = 0; i < cell->GetSubviewCount(); ++i)
            if (auto* box = dynamic_cast<_QNGUITextBox*>(cell->GetSubview(i)); box && box != label && box->_visible)
            {
                columns = std::min(columns, box->GetX());
                EXPECT_TRUE(box->TextFits()) << TextOf(box);
            }
        // The width of the drawn text counts, not that of the label's box, which may well be wider
        // than its words.
        EXPECT_LT(label->GetX() + label->_textSize[0], columns) << TextOf(label);
    }
}

TEST_F(OnlineWindow, LateDiceAndHistoryAnswersAreAskedAgain)
{
    Open(1);
    SentTypes();
    Window()->ShowHistoryTab();
    EXPECT_EQ(SentTypes(), (std::vector<int32_t>{170}));
    Deliver(89, DiceBody(5000));  // late: dropped
    Window()->ShowDiceTab();
    EXPECT_EQ(SentTypes(), (std::vector<int32_t>{88}));
}

// Each list entry is a number, a medal count and a name. Bob is sent with 2 but has the same 10
// medals as Ann, so both show as "=1.", while Cid with 7 keeps place 3.
TEST_F(OnlineWindow, MedalPlacesAndOwnIndexes)
{
    Open(2);
    SentTypes();
    RecordBody list;
    list.Int(3).Int(1).Int(10).String("Ann").Int(2).Int(10).String("Bob").Int(3).Int(7).String("Cid");
    // The own index counts from zero, so 2 is shown as place 3. The own medal count follows it,
    // ahead of the list.
    Deliver(141, RecordBody().Int(2).Int(7).Nested(0, list));
    EXPECT_EQ(Label(0, 0), "=1. Ann");
    EXPECT_EQ(Label(0, 1), "=1. Bob");
    EXPECT_EQ(Label(0, 2), "3. Cid");
    EXPECT_EQ(Value(0, 2), "7");
    EXPECT_EQ(Window()->HeaderTitle(0), "Place 3 with 7");
    manager->DestroyStatistics();

    // A negative own index of any size is "not listed"; a list count past the record stops there.
    Open(2);
    SentTypes();
    RecordBody forged;
    // The count says two thousand million entries and only one follows. Room must not be set aside
    // by that count; reading goes on only while the record has data.
    forged.Int(2000000000).Int(1).Int(9).String("Eve");
    Deliver(141, RecordBody().Int(-7).Int(9).Nested(0, forged));
    EXPECT_EQ(Window()->HeaderTitle(0), "You are not in the list yet");
    EXPECT_EQ(Window()->GetMedals().size(), 1u);
    ExpectSessionLives();
}

// A list entry is the player's id, rating and name. The row must remember the id, since the label
// shows only place and name.
TEST_F(OnlineWindow, RatingsTapSendsTheProfileRequest)
{
    Open(3);
    SentTypes();
    RecordBody list;
    list.Int(2).Int(41).Float(1700.5f).String("Top").Int(42).Float(1500.0f).String("Me");
    Deliver(83, RecordBody().Int(1).Float(1500.0f).Nested(0, list));
    EXPECT_EQ(Label(0, 0), "1. Top");
    EXPECT_EQ(Value(0, 0), "1700.50");
    EXPECT_EQ(Window()->HeaderTitle(0), "Place 2: 1500.00");
    _QNGUIComponent* cell = Window()->GetTable()->FindSubviewByTag(_QNBaseStatistics::RowTag(0, 0));
    ASSERT_NE(cell, nullptr);
    // The last subview of the cell is the one that takes the tap, so it is clicked rather than the
    // cell itself.
    SimulateClick(cell->GetSubview(cell->GetSubviewCount() - 1));
    std::vector<Bytes> frames;
    ASSERT_EQ(SentTypes(&frames), (std::vector<int32_t>{21}));
    FrameReader profile(frames[0], true);
    // The request carries the id of the row tapped, 41 for the first row, and not the row number
    // or the own player's 42.
    EXPECT_EQ(profile.Int(), 41);
}

// A long list has cells only for the rows in view; scrolled, the table hands the same cells to
// the rows that come into view, each filled for its own row.
TEST_F(OnlineWindow, ALongRatingsListReusesTheCellsOfTheRowsInView)
{
    Open(3);
    SentTypes();
    RecordBody list;
    list.Int(80);
    for (int i = 0; i < 80; ++i)
        list.Int(1000 + i).Float(2000.0f - i).String(("Player" + std::to_string(i)).c_str());
    // The own index and rating agree with the list: entry 77 has 2000 - 77 = 1923.
    Deliver(83, RecordBody().Int(77).Float(1923.0f).Nested(0, list));
    _QNGUITable* table = Window()->GetTable();
    const std::size_t cells = table->GetPool().size();
    EXPECT_LT(cells, 15u) << "only the rows in view";
    EXPECT_EQ(Window()->FindLabel(0, 79), nullptr);

    table->ScrollToBottom();
    // One more cell is allowed, because a scroll position can cut a row at the top and another at
    // the bottom, which puts one more row in view.
    EXPECT_LE(table->GetPool().size(), cells + 1) << "the cells scrolled away are reused";
    _QNGUITextBox* last = Window()->FindLabel(0, 79);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->GetText(), "80. Player79");
    EXPECT_EQ(Window()->FindLabel(0, 0), nullptr);
    // The reused cell taps for its new row's player.
    _QNGUIComponent* cell = table->FindSubviewByTag(_QNBaseStatistics::RowTag(0, 78));
    ASSERT_NE(cell, nullptr);
    SimulateClick(cell->GetSubview(cell->GetSubviewCount() - 1));
    std::vector<Bytes> frames;
    ASSERT_EQ(SentTypes(&frames), (std::vector<int32_t>{21}));
    // Ids start at 1000, so row 78 must send 1078. A cell that kept the player of its earlier row
    // would send a much smaller id.
    EXPECT_EQ(FrameReader(frames[0], true).Int(), 1078);
}

// An entry holds the match id, a state byte, the two scores, an int, the name and the end time.
// State 4 shows an X instead of the score, and an end time of 0 means there is none.
TEST_F(OnlineWindow, HistoryRows)
{
    Open(5);
    SentTypes();
    const int64_t now = 1700000000 + 1000;
    RecordBody history;
    history.Byte(3);
    history.Int(501).Byte(1).Byte(3).Byte(1).Int(9).String("Won").Long(now - 3600);
    history.Int(502).Byte(4).Byte(0).Byte(0).Int(8).String("Cancelled").Long(now - 60);
    history.Int(503).Byte(0).Byte(0).Byte(0).Int(7).String("Running").Long(0);
    Deliver(171, history);
    ASSERT_EQ(Window()->GetHistory().size(), 3u);
    EXPECT_EQ(Value(0, 0), "3:1");
    EXPECT_EQ(Value(0, 1), "X");
    EXPECT_EQ(Value(0, 2), "0:0");
    EXPECT_EQ(Label(0, 2), "Running");
    EXPECT_EQ(Window()->RowAt(0, 2).help, "") << "no end time, no elapsed time";
    EXPECT_FALSE(Window()->RowAt(0, 0).help.empty());
    EXPECT_EQ(Window()->RowHeight(0, 0), 28);
    // The cancelled match has no eye.
    auto eyes = [&](int row) {
        _QNGUIComponent* cell = Window()->GetTable()->FindSubviewByTag(_QNBaseStatistics::RowTag(0, row));
        int n = 0;
        for (int i = 0; i < cell->GetSubviewCount(); ++i)
            n += cell->GetSubview(i)->_tag > 500 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(eyes(0), 1);
    EXPECT_EQ(eyes(1), 0);

    // In a match in play the eye is refused.
    g_QNGame = new _QNGame();
    g_QNGame->GetMatch()->_mode = 3;
    _QNGUIComponent* cell = Window()->GetTable()->FindSubviewByTag(_QNBaseStatistics::RowTag(0, 0));
    for (int i = 0; i < cell->GetSubviewCount(); ++i)
        if (cell->GetSubview(i)->_tag == 501)
            SimulateClick(cell->GetSubview(i));
    // A refused tap gives exactly one sound and one toast.
    EXPECT_EQ(services.sounds, (std::vector<std::string>{"chip_denied"}));
    EXPECT_EQ(manager->GetToasts().size(), 1u);
    DestroyGame();
}

// This tab is filled from the statistics store and not from the server, so the record is stored
// before the window opens and no request goes out.
TEST_F(OnlineWindow, TheLastOnlineMatchShowsItsRatingChanges)
{
    _QNMatchStatistics match;
    // The level is kept with its value before the match, the points and the rating with the value
    // after it. The row works out the missing side: 1500 + 12 = 1512, but 105 - 5 = 100 and
    // 1496.50 + 3.50 = 1500.00.
    match._levelChange = 12;
    match._levelBefore = 1500;
    match._pointsChange = 5;
    match._pointsAfter = 105;
    match._ratingChange = -3.5f;
    match._ratingAfter = 1496.5f;
    g_QNStatisticsStore->SetLastOnlineMatch(match.Write());
    Open(4);
    EXPECT_TRUE(SentTypes().empty());
    EXPECT_EQ(Window()->NumberOfSections(), 5);
    EXPECT_EQ(Window()->NumberOfRows(0), 14);
    EXPECT_EQ(Value(1, 0), "⟲1500 ► 1512 (+12)");
    EXPECT_EQ(Value(1, 1), "⍟100 ► 105 (+5)");
    EXPECT_EQ(Value(1, 2), "⟸ 1500.00 ► 1496.50 (-3.50)");
    EXPECT_EQ(Window()->GetPreviewButton()->_tag, 3);
    // The level, points and rating signs as drawn.
    Window()->GetTable()->SetContentOffset(0.0f, Window()->GetTable()->GetEntryTop(1, -1));
    const int w = host->Render().PixelWidth(), h = host->Render().PixelHeight();
    EXPECT_TRUE(MatchesReference(Draw(), w, h, "Game/Stats", "online_rating_changes_phone"));
    EXPECT_TRUE(Reads(Window()));

    // The store's record replaced while the window shows it: the window shows the new one.
    _QNMatchStatistics still;
    g_QNStatisticsStore->SetLastOnlineMatch(still.Write());
    Window()->ShowLastMatchTab();
    // A record without changes folds the three rows into a single line of text.
    EXPECT_EQ(Window()->NumberOfRows(1), 1);
    EXPECT_EQ(Label(1, 0), "No rating changes");
}

// Three answers are still due when the window goes: main, ratings and history. Each must find that
// no window is left and be dropped without ending the session.
TEST_F(OnlineWindow, AnswersAfterClosingReachNoWindow)
{
    Open(0);
    Window()->ShowRatingsTab();
    Window()->ShowHistoryTab();
    SentTypes();
    manager->DestroyStatistics();
    Deliver(81, Personal(1, 1, 0));
    Deliver(83, RecordBody().Int(0).Float(1.0f).Nested(0, RecordBody().Int(0)));
    Deliver(171, RecordBody().Byte(0));
    ExpectSessionLives();
}

TEST_F(OnlineWindow, TheResetFlow)
{
    Open(0);
    SentTypes();
    SimulateClick(Window()->GetResetButton());
    Frames(30);
    auto* reset = static_cast<_QNResetStatistics*>(manager->FindWindow(kWindowResetStatistics));
    ASSERT_NE(reset, nullptr);
    reset->GetWordInput()->GetEditBox()->SetText("reset");
    // The window needs a couple of frames to take up the new word before the button reacts.
    Frames(2);
    ASSERT_TRUE(reset->GetNextButton()->_touchable);

    // Too little money: refused with the offer, nothing sent.
    _client->_session->SetMoney(1999);
    SimulateClick(reset->GetNextButton());
    EXPECT_EQ(services.sounds, (std::vector<std::string>{"chip_denied"}));
    EXPECT_EQ(services.offers, (std::vector<std::string>{"You do not have enough coins for this."}));
    EXPECT_TRUE(SentTypes().empty());

    _client->_session->SetMoney(2000);
    SimulateClick(reset->GetNextButton());
    std::vector<Bytes> frames;
    ASSERT_EQ(SentTypes(&frames), (std::vector<int32_t>{86}));
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 8), (Bytes{0x56, 0, 0, 0, 0x0C, 0, 0, 0}));
    // The reset window stays open after the request, with a busy overlay over it, until the answer
    // closes it.
    EXPECT_NE(reset->GetFrame()->FindSubviewByTag(999), nullptr);

    // An alert shown meanwhile hides the busy overlay.
    g_QNEventBus->Post(47, nullptr);
    Frames(30);

    // The answer: window 9 closes and the online window asks for its personal data again.
    _QNEngineServices engine;
    engine.CloseWindow(kWindowResetStatistics);
    engine.ResetStatisticsWindow();
    Frames(60);
    EXPECT_EQ(manager->FindWindow(kWindowResetStatistics), nullptr);
    EXPECT_EQ(SentTypes(), (std::vector<int32_t>{80}));
}

// IsStatisticsWindowOpen is true for the local window as well, so the reset call has to tell the
// two kinds apart itself. The local one must neither send a request nor be replaced.
TEST_F(OnlineWindow, TheResetAnswerLeavesALocalWindowAlone)
{
    manager->ShowStatistics(0, 0);
    Frames(30);
    _QNEngineServices engine;
    EXPECT_TRUE(engine.IsStatisticsWindowOpen());
    engine.ResetStatisticsWindow();
    Frames(10);
    EXPECT_TRUE(SentTypes().empty());
    EXPECT_NE(dynamic_cast<_QNLocalStatistics*>(manager->GetStatistics()), nullptr);
}

// Every tab from fixtures: personal, dice (too few throws), medals, ratings, last match, history.
void ShowEveryTab(OnlineTest& t, std::vector<std::vector<std::uint8_t>>& frames, bool allTabs)
{
    SetTextLookup(&LookupEnglish);
    // Every text of each tab is the table's and reads on its paper.
    const auto read = [&] { EXPECT_TRUE(t.Reads(t.Window())); };
    _QNMatchStatistics match;
    match.SetName(0, "Player");
    match.SetName(1, "Rival");
    match._levelChange = 12;
    match._levelBefore = 1500;
    match._ratingChange = -3.5f;
    match._ratingAfter = 1496.5f;
    g_QNStatisticsStore->SetLastOnlineMatch(match.Write());
    t.manager->ShowStatistics(3, 0);
    frames.push_back(t.Draw());
    t.Deliver(81, Personal(120, 70, 50));
    // Replaces the picture taken before the answer, so the main tab has one picture in the strip
    // like the others. The earlier Draw still runs the window once without data.
    frames.back() = t.Draw();
    read();
    t.Window()->ShowDiceTab();
    // 1500 throws are below the limit of 2000, so the picture includes the notification.
    t.Deliver(89, DiceBody(1500));
    frames.push_back(t.Draw());
    read();
    if (allTabs) {
        t.Window()->ShowTournamentsTab();
        RecordBody medals;
        medals.Int(3).Int(1).Int(10).String("Ann").Int(2).Int(10).String("Bob").Int(3).Int(7).String("Player");
        t.Deliver(141, RecordBody().Int(2).Int(7).Nested(0, medals));
        frames.push_back(t.Draw());
        read();
        t.Window()->ShowRatingsTab();
        RecordBody ratings;
        ratings.Int(2).Int(41).Float(1700.5f).String("Top").Int(42).Float(1500.0f).String("Player");
        t.Deliver(83, RecordBody().Int(1).Float(1500.0f).Nested(0, ratings));
        frames.push_back(t.Draw());
        read();
        SimulateClick(t.Window()->GetLastMatchButton());
        frames.push_back(t.Draw());
        read();
    }
    t.Window()->ShowHistoryTab();
    RecordBody history;
    history.Byte(3);
    history.Int(501).Byte(1).Byte(3).Byte(1).Int(9).String("Winner").Long(1700000000 - 7200);
    history.Int(502).Byte(4).Byte(0).Byte(0).Int(8).String("Cancelled").Long(1700000000 - 60);
    history.Int(503).Byte(2).Byte(1).Byte(2).Int(7).String("Loser").Long(0);
    t.Deliver(171, history);
    frames.push_back(t.Draw());
    read();
}

TEST_F(OnlineWindow, PicturesOfEveryTab)
{
    std::vector<std::vector<std::uint8_t>> frames;
    ShowEveryTab(*this, frames, true);
    const int w = host->Render().PixelWidth(), h = host->Render().PixelHeight();
    // The pictures stand side by side in one strip, so its width is that of the screen times their
    // number.
    EXPECT_TRUE(MatchesReference(stats::Strip(frames, w, h), w * static_cast<int>(frames.size()), h, "Game/Stats",
                                 "online_tabs_phone"));
}

class OnlineTablet : public OnlineTest
{
protected:
    // The flag picks the tablet layout; the other fixture leaves it at the default, the phone.
    OnlineTablet() : OnlineTest(true) {}
};

TEST_F(OnlineTablet, PicturesOfTheMainDiceAndHistoryTabs)
{
    std::vector<std::vector<std::uint8_t>> frames;
    ShowEveryTab(*this, frames, false);
    const int w = host->Render().PixelWidth(), h = host->Render().PixelHeight();
    EXPECT_TRUE(MatchesReference(stats::Strip(frames, w, h), w * static_cast<int>(frames.size()), h, "Game/Stats",
                                 "online_tabs_tablet"));
}

}  // namespace
