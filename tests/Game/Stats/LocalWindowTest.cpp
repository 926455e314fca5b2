// The local statistics windows: the counters of the store, the last-match tab, Preview, closing.

#include "WindowFixture.h"

#include "QNGUIButton.h"
#include "QNGUIScroll.h"
#include "QNGame.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNMatch.h"
#include "QNPreviewStatistics.h"
#include "QNCallback.h"
#include "RenderHost.h"
#include "Strip.h"

// A static member needs exactly one definition in the test program, and this is it. It starts with
// no current scene.
ScreenScene* ScreenScene::current = nullptr;

namespace {

using stats::WindowTest;

// The fixture with its default screen, the phone; LocalTablet below asks for the other one.
class LocalWindow : public WindowTest
{
};

TEST_F(LocalWindow, ComputerCountersShowTotalsAndShares)
{
    *g_QNStatisticsStore->GetAICounters(0) = {125, 4, 3, 1};
    // The counters are minutes, games, wins and losses, in that order: 3 of 4 games make 75%, 1 of
    // 4 makes 25%. They are set before the window is opened.
    manager->ShowStatistics(0, 0);
    ASSERT_NE(Window(), nullptr);
    Frames(60);
    EXPECT_EQ(Label(0, 0), "Games played");
    EXPECT_EQ(Value(0, 0), "4");
    EXPECT_EQ(Value(0, 1), "3 (75%)");
    EXPECT_EQ(Value(0, 2), "1 (25%)");
    EXPECT_EQ(Label(0, 3), "Time played");
    // The Apprentice has played nothing.
    EXPECT_EQ(Value(1, 0), "0");
    // With no games there is nothing to divide by, and the share reads 0%.
    EXPECT_EQ(Value(1, 1), "0 (0%)");
    EXPECT_EQ(Value(1, 2), "0 (0%)");
    EXPECT_FALSE(Window()->GetPreviewButton()->_visible);

    // A second window while one is shown: nothing.
    _QNBaseStatistics* first = Window();
    // The request for another mode is dropped, not queued. To change modes a test must destroy the
    // shown window first.
    manager->ShowStatistics(1, 0);
    EXPECT_EQ(Window(), first);
}

// Days of play and a long name: each value stays right of its label, shrunk where it must.
TEST_F(LocalWindow, ALongValueShrinksIntoTheRoomRightOfItsLabel)
{
    *g_QNStatisticsStore->GetAICounters(0) = {2879, 4, 3, 1};
    g_QNStatisticsStore->SetLastAIMatch(Record("Maximilian Lange", "Computer", -1, {3, 5}));
    struct Row
    {
        int tab, section, row;
        bool shrinks;
    };
    // The 2879 minutes are 1 day, 23 hours and 59 minutes, long enough to need a smaller font. The
    // number of games, the long name and the score on the last-match tab must keep their full
    // size.
    for (const Row& c : {Row{0, 0, 3, true}, Row{0, 0, 0, false}, Row{4, 0, 5, false}, Row{4, 0, 3, false}})
    {
        // Without this the window of the previous round would stay and the new tab would not open.
        manager->DestroyStatistics();
        manager->ShowStatistics(0, c.tab);
        Frames(60);
        _QNGUITable* table = Window()->GetTable();
        // Brings the row to the top of the table, so that it is on show when its two boxes are
        // looked up.
        table->SetContentOffset(0.0f, table->GetEntryTop(c.section, c.row));
        Frames(2);
        const _QNGUITextBox* label = Window()->FindLabel(c.section, c.row);
        const _QNGUITextBox* value = Window()->FindValue(c.section, c.row);
        ASSERT_TRUE(label && value) << c.tab << " " << c.row;
        // The label's text starts at the left edge of its box and the value's ends at the right
        // edge of its own, so the free room lies between the end of one text and the start of the
        // other, not between the boxes.
        const float labelEnd = label->GetX() + label->_textSize[0];
        const float valueStart = value->GetX() + value->GetWidth() - value->_textSize[0];
        EXPECT_LT(labelEnd, valueStart) << TextOf(label) << " | " << TextOf(value);
        EXPECT_LE(value->_textSize[0], value->GetWidth()) << TextOf(value);
        // Checked both ways: a value that fits must not shrink either.
        EXPECT_EQ(value->GetCurrentFontSize() < value->GetFontSize(), c.shrinks) << TextOf(value);
    }
}

TEST_F(LocalWindow, TwoPlayersOnOneDevice)
{
    g_QNStatisticsStore->GetCounters(_QNStatisticsStore::kHotseatCounters) = {0, 3, 2, 1};
    manager->ShowStatistics(1, 0);
    Frames(60);
    EXPECT_EQ(Window()->NumberOfSections(), 1);
    const std::vector<std::string> values = {Value(0, 0), Value(0, 1), Value(0, 2), Value(0, 3), Value(0, 4)};
    // Shares are cut, not rounded: 2 of 3 is 66% and 1 of 3 is 33%, so a pair may add up to 99.
    // One side's losses are the other side's wins, which is why the last two values mirror the two
    // before them.
    EXPECT_EQ(values, (std::vector<std::string>{"3", "2 (66%)", "1 (33%)", "1 (33%)", "2 (66%)"}));
    EXPECT_EQ(Label(0, 1), "Blue - Wins");
    EXPECT_EQ(Label(0, 4), "Red - Losses");
}

TEST_F(LocalWindow, TheLastMatchTab)
{
    // The -1 is the seed and the list holds the dice in pairs, the sides taking turns: 3-5 and 2-1
    // belong to Ann, 6-6 to the second side. Hence two rolls for Ann and one for the other below.
    g_QNStatisticsStore->SetLastAIMatch(Record("Ann", "", -1, {3, 5, 6, 6, 2, 1}));
    manager->ShowStatistics(4, 4);
    Frames(60);
    _QNBaseStatistics& w = *Window();
    ASSERT_EQ(w.NumberOfSections(), 4);
    EXPECT_EQ(w.NumberOfRows(0), 13);
    EXPECT_EQ(w.NumberOfRows(1), 17);
    EXPECT_EQ(w.NumberOfRows(2), 17);
    EXPECT_EQ(w.NumberOfRows(3), 2);
    EXPECT_EQ(w.HeaderTitle(1), "Dice of Ann");
    // An empty name is shown as a dash, here and in the score's label.
    EXPECT_EQ(w.HeaderTitle(2), "Dice of -");
    EXPECT_EQ(Value(0, 0), "Backgammon");
    EXPECT_EQ(Value(0, 1), "01:02:03");
    EXPECT_EQ(Label(0, 3), "Score of Ann");
    EXPECT_EQ(Label(0, 4), "Score of -");
    EXPECT_EQ(Value(0, 5), "Ann");
    EXPECT_EQ(Value(1, 0), "2");
    EXPECT_EQ(Value(1, 16), "0");
    EXPECT_EQ(Value(2, 16), "1") << "the second side's double six";
    EXPECT_EQ(Value(2, 0), "1");
    // The seed shows unsigned, and its help holds it twice.
    EXPECT_EQ(Label(3, 0), "Seed:");
    // The seed -1 read as an unsigned 32-bit number is 2^32 - 1.
    EXPECT_EQ(Value(3, 0), "4294967295");
    EXPECT_EQ(w.RowAt(3, 0).help, "Seed 4294967295, again 4294967295");
    EXPECT_FALSE(w.RowAt(3, 0).tinted);
    EXPECT_TRUE(w.RowAt(3, 1).tinted);
    EXPECT_NE(Label(3, 1).find("3-5"), std::string::npos);
    EXPECT_GE(w.RowHeight(3, 1), 16);
    EXPECT_EQ(w.RowHeight(3, 0), 22);
    EXPECT_TRUE(w.GetPreviewButton()->_visible);
    EXPECT_EQ(w.GetPreviewButton()->_tag, 0);
    EXPECT_FALSE(w.GetInfoText()->_visible);

    // The statistics button shows the counters again, once.
    SimulateClick(w.GetStatisticsButton());
    EXPECT_EQ(w.GetTab(), 0);
    EXPECT_FALSE(w.GetPreviewButton()->_visible);
    EXPECT_EQ(services.sounds, (std::vector<std::string>{"button_sound"}));
}

TEST_F(LocalWindow, WithoutARecordTheTabSaysSo)
{
    manager->ShowStatistics(1, 4);
    Frames(60);
    // The text stands in for the table, and without a record there is nothing to preview.
    EXPECT_TRUE(Window()->GetInfoText()->_visible);
    EXPECT_EQ(TextOf(Window()->GetInfoText()), "No data yet");
    EXPECT_FALSE(Window()->GetPreviewButton()->_visible);
    EXPECT_FALSE(Window()->GetTable()->_visible);
    manager->DestroyStatistics();

    // A nearby match keeps no record: its window never shows the online one.
    g_QNStatisticsStore->SetLastOnlineMatch(Record("Net", "Other", 5, {}));
    // Mode 2 must not fall back on the online record just stored. It has no counters to go back to
    // either, so the statistics button is hidden too.
    manager->ShowStatistics(2, 4);
    Frames(60);
    EXPECT_EQ(TextOf(Window()->GetInfoText()), "No data yet");
    EXPECT_FALSE(Window()->GetPreviewButton()->_visible);
    EXPECT_FALSE(Window()->GetStatisticsButton()->_visible);
}

TEST_F(LocalWindow, PreviewReplaysOnlyWhenNoMatchIsPlayed)
{
    g_QNStatisticsStore->SetLastHotseatMatch(Record("A", "B", 1, {1, 2}));
    manager->ShowStatistics(1, 4);
    Frames(60);
    _QNGUIButton* preview = Window()->GetPreviewButton();
    ASSERT_TRUE(preview->_visible);
    // The tag says which record is to be replayed, 1 for two players on one device and 0 for the
    // computer. It comes back below as the first word of the intent.
    EXPECT_EQ(preview->_tag, 1);

    // During a match in play: refused.
    g_QNGame = new _QNGame();
    g_QNGame->GetMatch()->_mode = 1;
    SimulateClick(preview);
    EXPECT_EQ(services.sounds.back(), "chip_denied");
    EXPECT_EQ(manager->GetIntentCount(), 0u);
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_STREQ(manager->GetToasts()[0]->GetText(), "Not available during a game");
    SimulateClick(preview);
    EXPECT_EQ(manager->GetToasts().size(), 1u) << "the same toast once";

    // A finished (or watched) match: the menu, which turns the intent into the replay.
    g_QNGame->GetMatch()->_finished = true;
    Frames(60);
    SimulateClick(preview);
    // The refused clicks left no intent, so this one comes from the last click. The window only
    // leaves the request with the manager and starts no replay itself.
    ASSERT_EQ(manager->GetIntentCount(), 1u);
    EXPECT_EQ(manager->GetIntent(0)->GetCode(), 0x4000002u);
    EXPECT_EQ(manager->GetIntent(0)->_words[0], 1u);
    DestroyGame();
}

// The window runs the screen's one after-close action as it closes: once, with nothing, and the
// slot is empty afterwards.
TEST_F(LocalWindow, ClosingDeletesTheWindowAndRunsTheAfterCloseActionOnce)
{
    int calls = 0;
    // Starts as a non-null address, so the null seen at the end must have been written by the
    // callback.
    void* argument = &calls;
    struct Counter {
        int* calls;
        void** argument;
        void Run(void* a)
        {
            ++*calls;
            *argument = a;
        }
    } counter{&calls, &argument};
    SetAwaitingMatchCallback(new _QNDefaultCallback<Counter>(&counter, &Counter::Run));
    manager->ShowStatistics(0, 0);
    Frames(60);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(Window()->OnKeyPress(kKeyClose));
    // Both presses are reported as handled, yet the action runs once. Any other key is let through
    // while the window closes.
    EXPECT_TRUE(Window()->OnKeyPress(kKeyClose));  // a second press while closing
    EXPECT_FALSE(Window()->OnKeyPress(kKeyReturn));
    // The window goes away only after its closing animation, so the frames must run before the
    // manager reports null.
    Frames(100);
    EXPECT_EQ(manager->GetStatistics(), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(argument, nullptr);
    EXPECT_EQ(AwaitingMatchCallback, nullptr);

    // A new window can be shown afterwards.
    manager->ShowStatistics(0, 0);
    EXPECT_NE(Window(), nullptr);
}

// Both tabs against the computer and the main tab of two players, drawn with the English table:
// each picture, and every text on its paper reads.
void LocalPictures(WindowTest& t, const char* name)
{
    SetTextLookup(&LookupEnglish);
    // Everything the three pictures show is put in the store first, before a window is opened. The
    // ten dice make five rolls.
    g_QNStatisticsStore->SetLastAIMatch(WindowTest::Record("Ann", "Computer", -1, {3, 5, 6, 6, 2, 1, 4, 4, 1, 2}));
    *g_QNStatisticsStore->GetAICounters(0) = {125, 4, 3, 1};
    g_QNStatisticsStore->GetCounters(_QNStatisticsStore::kHotseatCounters) = {42, 3, 2, 1};
    std::vector<std::vector<std::uint8_t>> frames;
    const auto shot = [&] {
        frames.push_back(t.Draw());
        EXPECT_TRUE(t.Reads(t.Window()));
    };
    t.manager->ShowStatistics(0, 0);
    shot();
    // The second picture is another tab of the same window. The third needs a different mode, so
    // the window is destroyed before it.
    SimulateClick(t.Window()->GetLastMatchButton());
    shot();
    t.manager->DestroyStatistics();
    t.manager->ShowStatistics(1, 0);
    shot();
    const int w = t.host.Render().PixelWidth(), h = t.host.Render().PixelHeight();
    // The frames are laid side by side, so the width is three times that of one. A further shot
    // would have to change this factor as well.
    EXPECT_TRUE(MatchesReference(stats::Strip(frames, w, h), w * 3, h, "Game/Stats", name));
}

class LocalTablet : public WindowTest
{
public:
    LocalTablet() : WindowTest(true) {}
};

TEST_F(LocalTablet, Pictures)
{
    // Each screen size has its own reference picture, since the layout differs between them.
    LocalPictures(*this, "local_tablet");
}

TEST_F(LocalWindow, PicturesOnAPhone)
{
    LocalPictures(*this, "local_phone");
}

TEST_F(LocalWindow, ThePreviewWindowShowsOnlyTheWatchedMatch)
{
    std::unique_ptr<_QNNetworkPacket> image = Record("Host", "Guest", 9, {4, 4});
    _QNMatchStatistics watched;
    watched.Read(std::move(image));
    // The store holds no record here, so the names on show can only come from the statistics
    // passed in. With no counters and no other tab behind them, the buttons that lead elsewhere
    // are hidden.
    manager->ShowPreviewStatistics(&watched);
    Frames(60);
    ASSERT_NE(dynamic_cast<_QNPreviewStatistics*>(Window()), nullptr);
    EXPECT_EQ(Window()->GetTab(), 4);
    EXPECT_EQ(Label(0, 3), "Score of Host");
    EXPECT_FALSE(Window()->GetLastMatchButton()->_visible);
    EXPECT_FALSE(Window()->GetStatisticsButton()->_visible);
    EXPECT_FALSE(Window()->GetPreviewButton()->_visible);
}

}  // namespace
