/*
 * Drives the meet manager and the menu's viewer through a fake server session: the client polls,
 * the test sends a hand-built reply, and the manager's list, its change events and the viewer's
 * rows are checked as time runs. Replies only mean something after LogIn, and both the manager and
 * the viewer depend on Run to move their countdowns. The last tests compare drawn pictures for
 * phone and tablet, using the same replies and helpers.
 */
#include "SignedInMenu.h"

#include "QNGUIButton.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNMeetManager.h"
#include "QNMeetsViewer.h"
#include "QNTimerBox.h"

#include <random>
#include <string>
#include <vector>

namespace {

// One meet as the server sends it; `seconds` is the time left, not a clock time, and may be zero
// or negative.
struct Entry
{
    int32_t id, variant, seconds;
};

// Builds an accepted reply: a true flag, then a nested record with the count and three integers
// per meet. Tests for damaged input build their records by hand, because this always writes a
// count that matches.
RecordBody MeetsReply(const std::vector<Entry>& entries)
{
    RecordBody list;
    list.Int(int32_t(entries.size()));
    for (const Entry& e : entries)
        list.Int(e.id).Int(e.variant).Int(e.seconds);
    return RecordBody().Bool(true).Nested(0, list);
}

// The meets of a session on the fake game server, and the menu's viewer of them.
class MeetsTest : public SignedInMenuTest
{
protected:
    explicit MeetsTest(bool tablet = false) : SignedInMenuTest(tablet) {}

    void SetUp() override
    {
        SignedInMenuTest::SetUp();
        SetTextLookup(&LookupEnglish);
        // The manager must exist before LogIn, since the first poll is expected as soon as the
        // session starts.
        meets = std::make_unique<_QNMeetManager>();
        g_QNMeetManager = meets.get();
        changes = &Listen(kEventMeetsChanged);
    }
    void TearDown() override
    {
        // The manager goes first, while the session and the event bus of the base fixture are
        // still there.
        meets.reset();
        SignedInMenuTest::TearDown();
    }

    // Sends the reply as message type 131 and lets it settle, so callers can check the list
    // straight after.
    void Reply(const RecordBody& body)
    {
        SendSequenced(131, body);
        Settle();
    }
    // Meet requests the client wrote meanwhile.
    int Requests()
    {
        // Taking the sent frames also clears them, so each call counts only the requests made
        // since the previous one.
        int count = 0;
        for (const Bytes& frame : TakeSent())
            count += TypeOf(frame) == 130;
        return count;
    }
    std::vector<int32_t> Ids() const
    {
        std::vector<int32_t> ids;
        for (const auto& meet : meets->GetMeets())
            ids.push_back(meet->id);
        return ids;
    }
    // Null until the menu screen exists; RowTexts uses the result unchecked and so needs ShowMenu
    // first.
    _QNMeetsViewer* Viewer() { return GetMenuScreen() ? GetMenuScreen()->GetMeetsViewer() : nullptr; }
    _QNMeetsViewer* ShowMenu()
    {
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        return Viewer();
    }
    // Reads subview 1 of each row, the title; subview 2 is the countdown. A row whose subview 1 is
    // no text box is left out, so the result can be shorter than the list.
    std::vector<std::string> RowTexts()
    {
        std::vector<std::string> texts;
        _QNGUIVBox* list = Viewer()->GetList();
        for (int i = 0; i < list->GetSubviewCount(); ++i)
            if (auto* text = dynamic_cast<_QNGUITextBox*>(list->GetSubview(i)->GetSubview(1)))
                texts.emplace_back(text->GetText() ? text->GetText() : "");
        return texts;
    }

    std::unique_ptr<_QNMeetManager> meets;
    EventRecorder* changes = nullptr;
};

TEST_F(MeetsTest, ASessionPollsAtOnceAndEveryThirtySecondsUntilItEnds)
{
    LogIn();
    EXPECT_EQ(Requests(), 1);
    // Brackets the 30 second period: nothing by 29.0, one request by 30.1, and the next by 60.1.
    Run(29.0);
    EXPECT_EQ(Requests(), 0);
    Run(1.1);
    EXPECT_EQ(Requests(), 1);
    Run(30.0);
    EXPECT_EQ(Requests(), 1);
    Reply(MeetsReply({{5, 1, 500}}));
    ASSERT_EQ(Ids(), std::vector<int32_t>{5});

    _client->Disconnect();
    Settle();
    EXPECT_TRUE(Ids().empty());
    EXPECT_FALSE(meets->IsPolling());
    // After the disconnect has emptied the list, 65 seconds, more than two polling periods, must
    // bring no further change event.
    const size_t posted = changes->arguments.size();
    Run(65.0);
    EXPECT_EQ(changes->arguments.size(), posted);
    // The next session polls again.
    LogIn("S2");
    EXPECT_EQ(Requests(), 1);
}

TEST_F(MeetsTest, RepliesAddNewMeetsSoonestFirstAndCountdownsEndThem)
{
    LogIn();
    // Meets 7 and 8 have no time left and are dropped; 6 with 30 seconds goes before 5 with 90
    // although it came later in the reply.
    Reply(MeetsReply({{5, 1, 90}, {6, 3, 30}, {7, 2, 0}, {8, 2, -4}}));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{6, 5}));
    // A reply posts one change event, however many meets it adds.
    EXPECT_EQ(changes->arguments.size(), 1u);
    Run(10.0);
    // The same id again keeps its countdown; a later list removes nothing.
    Reply(MeetsReply({{5, 1, 500}}));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{6, 5}));
    // 90 seconds less the 10 that passed is 80; had the repeated id restarted its countdown, this
    // would be near 500.
    EXPECT_NEAR(meets->GetMeets()[1]->GetTimeLeft(), 80.0, 0.2);
    // By now 30.5 seconds have passed since the first reply, which ends meet 6; the next 60 bring
    // it to 90.5 and end meet 5.
    Run(20.5);
    EXPECT_EQ(Ids(), std::vector<int32_t>{5});
    Run(60.0);
    EXPECT_TRUE(Ids().empty());
    // A refusal empties the list.
    Reply(MeetsReply({{9, 0, 100}}));
    ASSERT_EQ(Ids(), std::vector<int32_t>{9});
    Reply(RecordBody().Bool(false));
    EXPECT_TRUE(Ids().empty());
    ExpectSessionLives();
}

TEST_F(MeetsTest, DamagedRepliesAddWhatTheyHoldAndKeepTheSession)
{
    LogIn();
    // Cut short in the second entry.
    RecordBody cut = RecordBody().Int(2).Int(5).Int(1).Int(90).Int(6);
    Reply(RecordBody().Bool(true).Nested(0, cut));
    EXPECT_EQ(Ids(), std::vector<int32_t>{5});
    // A count far beyond what follows.
    Reply(RecordBody().Bool(true).Nested(0, RecordBody().Int(0x7FFFFFFF).Int(11).Int(0).Int(40)));
    EXPECT_EQ(Ids(), (std::vector<int32_t>{11, 5}));
    // No nested record at all, and random bytes.
    Reply(RecordBody().Bool(true));
    // A fixed seed gives the same bytes in each run. Lengths go from 0 to 63, and only the
    // survival of the session is checked, as noise could happen to form a meet.
    std::mt19937 random(53);
    for (int i = 0; i < 50; ++i)
    {
        Bytes noise(random() % 64);
        for (uint8_t& b : noise)
            b = uint8_t(random());
        Reply(RecordBody().Raw(noise));
    }
    ExpectSessionLives();
}

TEST_F(MeetsTest, ThePhoneShowsOneRowUntilExpandedAndARowOpensItsTournament)
{
    LogIn();
    _QNMeetsViewer* viewer = ShowMenu();
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->_visible);
    Reply(MeetsReply({{5, 1, 900}, {6, 3, 300}, {7, 5, 600}}));
    Run(0.6);
    EXPECT_TRUE(viewer->_visible);
    // While folded the list holds just the soonest meet, number 6 with 300 seconds.
    EXPECT_EQ(viewer->GetList()->GetSubviewCount(), 1);
    ASSERT_NE(viewer->GetExpandButton(), nullptr);
    EXPECT_TRUE(viewer->GetExpandButton()->_visible);
    EXPECT_EQ(RowTexts(), std::vector<std::string>{"Tournament: Old English"});

    ui.TapOn(viewer->GetExpandButton());
    Run(0.1);
    EXPECT_EQ(viewer->GetList()->GetSubviewCount(), 3);
    // Rows run by time left: 300, 600 and 900 seconds, so variants 3, 5 and 1. Variant 5 gets no
    // name, which leaves the bare prefix.
    EXPECT_EQ(RowTexts(),
              (std::vector<std::string>{"Tournament: Old English", "Tournament: ", "Tournament: Backgammon"}));
    auto* countdown = dynamic_cast<_QNTimerBox*>(viewer->GetList()->GetSubview(0)->GetSubview(2));
    ASSERT_NE(countdown, nullptr);
    // The wide tolerance takes in the time already run for the fade and the tap.
    EXPECT_NEAR(countdown->GetSecondsLeft(), 299.0, 2.0);

    // A row opens the lobby's tournaments page, which hides the viewer; back on the menu it shows.
    ui.TapOn(viewer->GetList()->GetSubview(2));
    Run(0.5);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kLobby);
    EXPECT_EQ(ui.config._lobbyTab, 2);
    EXPECT_FALSE(viewer->_visible);
    GetMenuScreen()->SetState(_QNMenuScreen::kMenu);
    Run(0.6);
    EXPECT_TRUE(viewer->_visible);

    // With one meet left the button goes; with none the viewer hides.
    Run(300.0);
    EXPECT_EQ(viewer->GetList()->GetSubviewCount(), 2);
    Run(300.0);
    EXPECT_EQ(viewer->GetList()->GetSubviewCount(), 1);
    EXPECT_FALSE(viewer->GetExpandButton()->_visible);
    Run(300.5);
    EXPECT_FALSE(viewer->HasMeets());
    EXPECT_FALSE(viewer->_visible);
}

TEST_F(MeetsTest, ARowPostsTheTournamentsIntentWithItsMeet)
{
    // No screen takes intents here: they stay queued to be read.
    auto* viewer = new _QNMeetsViewer();
    ui.gui->Append(viewer, 1);
    viewer->SetShown(true);
    LogIn();
    Reply(MeetsReply({{5, 1, 900}, {6, 3, 300}}));
    Run(0.6);
    ASSERT_TRUE(viewer->_visible);
    ui.manager->PostIntent(nullptr);
    ui.TapOn(viewer->GetList()->GetSubview(0));
    // The null intent posted before the tap leaves the row's own intent as the only one queued.
    ASSERT_EQ(ui.QueuedCodes(), std::vector<std::uint64_t>{0x1003});
    // The first word carries the meet's id, here 6, since row 0 is the soonest meet.
    EXPECT_EQ(ui.manager->GetIntent(0)->_words[0], 6u);
    ui.manager->PostIntent(nullptr);
}

// The viewer drawn headless with one and three meets, compared with references looked at by eye.
class MeetsRender : public MeetsTest
{
protected:
    explicit MeetsRender(bool tablet) : MeetsTest(tablet) {}

    void DrawAll()
    {
        LogIn();
        ASSERT_NE(ShowMenu(), nullptr);
        ui.manager->SetConnectionState(0);
        // 3723 seconds is 1 hour, 2 minutes and 3 seconds, so no part of the countdown is zero.
        Reply(MeetsReply({{5, 1, 3723}}));
        Run(0.6);
        EXPECT_TRUE(Shows("Game/Meets", "meets_one"));
        // Replies add to the list, so these two join meet 5 and make three.
        Reply(MeetsReply({{6, 0, 600}, {7, 4, 7200}}));
        Run(0.6);
        // The button can be null in a layout that has none; there is then nothing to expand.
        if (Viewer()->GetExpandButton())
            ui.TapOn(Viewer()->GetExpandButton());
        Run(0.6);
        EXPECT_TRUE(Shows("Game/Meets", "meets_three"));
    }
};

class MeetsPhone : public MeetsRender
{
protected:
    MeetsPhone() : MeetsRender(false) {}
};
class MeetsTablet : public MeetsRender
{
protected:
    MeetsTablet() : MeetsRender(true) {}
};

TEST_F(MeetsPhone, Draws)
{
    DrawAll();
}

TEST_F(MeetsTablet, Draws)
{
    DrawAll();
}

}  // namespace
