/*
 * Checks how the lobby's tournaments page answers server packets and taps, with a fake server at
 * the other end. Packet 31 replaces the whole list and packet 33 brings updates; the tests build
 * both from Image values, run frames, then read the page's model, its rows' texts and the bytes
 * the client wrote. The first fixture opens the page and drains earlier output, so later reads
 * hold only what the test caused. A reload may bind a row to another tournament, so rows are
 * looked up by id. The second fixture reaches the page through a posted intent.
 */
#include "TournamentScene.h"

#include "QNGUIImage.h"
#include "QNLog.h"
#include "QNMessageAlert.h"
#include "QNNickname.h"
#include "QNQuestionMark.h"

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <typeinfo>

namespace {

class TournamentsPage : public TournamentScene
{
protected:
    // A fatal failure in here makes GoogleTest skip the test body, so the tests use page without
    // checking it again.
    void SetUp() override
    {
        TournamentScene::SetUp();
        page = OpenTournamentsPage();
        ASSERT_NE(page, nullptr);
        Frames();  // the lobby's enter
    }

    // Reads the model in list order, so a comparison with the result checks the order as well as
    // the contents.
    std::vector<int64_t> Ids() const
    {
        std::vector<int64_t> ids;
        for (std::size_t i = 0; i < page->GetTournamentCount(); ++i)
            ids.push_back(page->GetTournament(i)->GetId());
        return ids;
    }

    // The row item bound to the tournament now.
    _QNTournamentLobbyItem* Row(int64_t id) const
    {
        // The pool also holds cells that are not in the table now; the parent test leaves those
        // out, as they may still carry an old item. The result is nullptr when no attached row
        // shows the id, and it should be fetched again after a reload.
        for (_QNGUITableCell* cell : page->GetTable()->GetPool())
            if (cell->GetParent() && cell->GetSubviewCount() > 0)
                if (auto* item = dynamic_cast<_QNTournamentLobbyItem*>(cell->GetSubview(0));
                    item && item->GetTournament() && item->GetTournament()->GetId() == id)
                    return item;
        return nullptr;
    }

    // Narrowed to 32 bits because player ids are written that way in Image's registered and pairs.
    int32_t MyId() { return static_cast<int32_t>(Me().GetId()); }

    _QNTournamentLobbyPage* page = nullptr;
};

TEST_F(TournamentsPage, TheListShowsTheNewestFirstAndUpdatesFollowTheirRules)
{
    // Sent in the order 1, 2 and expected as 2, 1: the last one sent stands at the top.
    Image a{.id = 1, .key = "A"}, b{.id = 2, .key = "B"};
    SendTournaments({a, b});
    EXPECT_EQ(Ids(), (std::vector<int64_t>{2, 1}));
    EXPECT_FALSE(page->GetPlaceholder()->_visible);

    Image c{.id = 3, .type = 1, .key = "C"};
    // Id 3 is not listed yet, so the update adds it, and at the front.
    SendUpdate(c);
    EXPECT_EQ(Ids(), (std::vector<int64_t>{3, 2, 1}));

    // An update keeps the name and type, takes the rest.
    Image moved = b;
    // The copy keeps id 2, which is how the update finds its tournament. The new key and type must
    // be ignored, while the fee goes from 100 to 300 and the rest is taken over.
    moved.key = "Renamed";
    moved.type = 5;
    moved.fee = 300;
    moved.started = true;
    moved.round = 2;
    moved.rounds = 3;
    moved.registered = {7, 8};
    // Pairs are flat, two players a game, so Image::Write sends a count of 1 followed by 7 and 8.
    moved.pairs = {7, 8};
    SendUpdate(moved);
    const _QNTournament* kept = page->FindTournament(2);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetName(), "B");
    EXPECT_EQ(kept->GetType(), 0);
    EXPECT_EQ(kept->GetFee(), 300);
    EXPECT_TRUE(kept->IsStarted());
    EXPECT_EQ(kept->GetRound(), 2);
    EXPECT_EQ(kept->GetRegisteredCount(), 2);
    EXPECT_TRUE(kept->IsInPairs(8));

    // Finishing: type 1 leaves the list, type 0 stays with its winner.
    c.finished = true;
    // With finished set, Image::Write leaves out the started, registered and pairs part and writes
    // the result in its place; the winner's name, colour and reward follow only for a winner id of
    // at least 1.
    c.winnerId = 9;
    c.winner = "Zed";
    SendUpdate(c);
    EXPECT_EQ(Ids(), (std::vector<int64_t>{2, 1}));
    Image won = a;
    won.finished = true;
    won.finalPlayers = 6;
    won.winnerId = 77;
    won.winner = "Ann";
    won.colour = 2;
    won.reward = 500;
    SendUpdate(won);
    ASSERT_NE(page->FindTournament(1), nullptr);
    EXPECT_EQ(page->FindTournament(1)->GetWinnerName(), "Ann");
    EXPECT_EQ(page->FindTournament(1)->GetReward(), 500);

    // A new tournament already finished and of type 1 adds nothing; of type 0 it is listed.
    SendUpdate(Image{.id = 4, .type = 1, .finished = true});
    EXPECT_EQ(Ids(), (std::vector<int64_t>{2, 1}));
    SendUpdate(Image{.id = 5, .type = 0, .finished = true});
    EXPECT_EQ(Ids(), (std::vector<int64_t>{5, 2, 1}));

    // Another kind is left to the other pages and read no further.
    SendSequenced(33, RecordBody().Int(1).Byte(9).Int(42));
    // The body just sent counts one item of kind 9, where SendUpdate writes kind 1. The 42 after
    // it must not be taken for a tournament id, and leaving it unread must not end the session.
    Run(0.3);
    EXPECT_EQ(Ids(), (std::vector<int64_t>{5, 2, 1}));
    ExpectSessionLives();
}

TEST_F(TournamentsPage, AnEmptyListShowsThePandaAndAnAbsentNameReadsNone)
{
    SendTournaments({});
    EXPECT_TRUE(page->GetPlaceholder()->_visible);
    std::vector<std::string> found;
    for (int i = 0; i < page->GetPlaceholder()->GetSubviewCount(); ++i)
    {
        // Each part is either an image or a text here, and both go into one vector in subview
        // order, so the comparison below also fixes the picture before the caption.
        _QNGUIComponent* part = page->GetPlaceholder()->GetSubview(i);
        if (auto* image = dynamic_cast<_QNGUIImage*>(part))
            found.push_back(image->GetImageName());
        if (auto* text = dynamic_cast<_QNGUITextBox*>(part))
            found.push_back(Shown(text));
    }
    EXPECT_EQ(found, (std::vector<std::string>{"panda_1.png", "NoTours"}));

    SendUpdate(Image{.id = 8, .key = ""});
    EXPECT_FALSE(page->GetPlaceholder()->_visible) << "the first tournament hides the panda";
    ASSERT_NE(Row(8), nullptr);
    EXPECT_EQ(Shown(Row(8)->GetNameText()), "None");
}

TEST_F(TournamentsPage, RowsAreTintedByStateWithOddRowsStronger)
{
    const Image images[] = {
        {.id = 1, .started = false},                                               // registration
        {.id = 2, .started = true, .round = 1, .rounds = 2},                       // running
        {.id = 3, .finished = true, .winnerId = 0},                                // cancelled
        {.id = 4, .finished = true, .winnerId = 5, .winner = "W", .reward = 10},  // won
    };
    // Sent with ids rising from 1 to 4, hence shown from 4 down to 1; this is what lets the loop
    // find row r under the id 4 - r.
    SendTournaments({images[0], images[1], images[2], images[3]});
    // Shown 4, 3, 2, 1.
    const float expected[4][4] = {{255, 255, 255, 0}, {255, 0, 0, 25}, {0, 255, 0, 15}, {255, 223, 0, 25}};
    // Row 1 is id 3, cancelled: red with 25 as its last value. Row 2 is id 2, running: green with
    // 15. Row 3 is id 1, open for registration, with 25 again, so the odd rows carry the higher
    // value; the won row 0 has 0.
    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE(row);
        const _QNTournamentLobbyItem* item = Row(4 - row);
        ASSERT_NE(item, nullptr);
        // Only the first four floats are compared, although the pointer is to the colours of the
        // corners.
        const float* colour = item->GetCornerColors();
        EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>(expected[row], expected[row] + 4));
    }
}

TEST_F(TournamentsPage, TheQuestionMarkAsksForTheSchedule)
{
    SendTournaments({Image{}});
    // Empties the queue, so that the single frame counted below can only come from the tap.
    Frames();
    _QNGUITableCell* header = page->GetHeader();
    ASSERT_NE(header, nullptr);
    _QNQuestionMark* mark = nullptr;
    for (int i = 0; i < header->GetSubviewCount() && !mark; ++i)
        mark = dynamic_cast<_QNQuestionMark*>(header->GetSubview(i));
    ASSERT_NE(mark, nullptr);
    ui.TapOn(mark);
    Run(0.3);
    const auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    // The frame starts with two little-endian integers: the type, 0x6A or 106, and the length, 12.
    // The length counts the header itself, and as the frame is 12 bytes long the request carries
    // no body.
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 8), (Bytes{0x6A, 0, 0, 0, 0x0C, 0, 0, 0}));
    EXPECT_EQ(frames[0].size(), 12u);
}

TEST_F(TournamentsPage, TheCountdownShowsWholeSecondsAndStopsAtZero)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Types 0 and 1 differ in the word before
    // the time, and 360000 seconds show that the hours run on past 24 to 100.
    SendTournaments({Image{.id = 1, .type = 0, .seconds = 3725}, Image{.id = 2, .type = 1, .seconds = 3725},
                     Image{.id = 3, .seconds = 360000}, Image{.id = 4, .seconds = 2}, Image{.id = 5, .seconds = 0}});
    EXPECT_EQ(Shown(Row(1)->GetCountdownText()), "ToStart 01:02:05");
    EXPECT_EQ(Shown(Row(2)->GetCountdownText()), "ToClose 01:02:05");
    EXPECT_EQ(Shown(Row(3)->GetCountdownText()), "ToStart 100:00:00");
    EXPECT_EQ(page->FindTournament(5)->GetStartTime(), 0.0f) << "no countdown for 0 seconds";

    // Together with the 0.3 s inside SendTournaments about 1.35 s have passed, so some 3723.65 s
    // are left. The text expected is 01:02:04 and not 03, as a second already begun still counts.
    Run(1.05);
    EXPECT_EQ(Shown(Row(1)->GetCountdownText()), "ToStart 01:02:04");
    // Takes tournament 4, which had 2 seconds, well past its start.
    Run(3.0);
    EXPECT_EQ(page->FindTournament(4)->GetStartTime(), 0.0f) << "past zero the start time is 0";
    const std::string frozen = Shown(Row(4)->GetCountdownText());
    EXPECT_EQ(frozen, "ToStart 00:00:00");
    // More time after zero must neither turn the text negative nor start it again.
    Run(2.0);
    EXPECT_EQ(Shown(Row(4)->GetCountdownText()), frozen);
}

TEST_F(TournamentsPage, RegisteringAndCancellingSendForTheTournamentAskedAbout)
{
    // The player's own id in registered makes 43 a row to cancel, while 42 is open to register;
    // both start with the same green button.
    SendTournaments({Image{.id = 42, .fee = 100}, Image{.id = 43, .fee = 50, .registered = {MyId()}}});
    _QNTournamentLobbyItem* open = Row(42);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Shown(open->GetFeeText()), "Fee 100");
    EXPECT_EQ(Shown(open->GetPlayersText()), "Players 0");
    EXPECT_FALSE(Grey(open->GetGreenButton()));

    // "Cancel" in the question sends nothing.
    ui.TapOn(open->GetGreenButton());
    // The question needs frames to open before AnswerAlert can tap one of its buttons.
    Run(0.5);
    EXPECT_EQ(Manager().GetAlert()->GetModel() != nullptr, true);
    AnswerAlert(false);
    EXPECT_TRUE(Frames().empty());

    ui.TapOn(Row(42)->GetGreenButton());
    Run(0.5);
    AnswerAlert(true);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    // Type 0x64 is 100 and the length 0x10 is 16: a 12-byte header and a 4-byte body. Bytes 8 to
    // 11 are left out of both comparisons, and the body 0x2A is the id 42.
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 8), (Bytes{0x64, 0, 0, 0, 0x10, 0, 0, 0}));
    EXPECT_EQ(Bytes(frames[0].begin() + 12, frames[0].end()), (Bytes{0x2A, 0, 0, 0}));

    // Registered: "Cancel" in the grey look, and "Yes" to the warning sends 101.
    _QNTournamentLobbyItem* mine = Row(43);
    EXPECT_TRUE(Grey(mine->GetGreenButton()));
    ui.TapOn(mine->GetGreenButton());
    Run(0.5);
    AnswerAlert(true);
    // Written gives the type and the body apart, where Frames gives whole frames with their
    // header.
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 101);
    EXPECT_EQ(written[0].second, (Bytes{43, 0, 0, 0}));
}

TEST_F(TournamentsPage, AConfirmationGoesOnlyToTheTournamentStillListedAsItWasAsked)
{
    // One run of tap, reload and answer. The reload comes between the question and the "Yes",
    // which is the moment these cases are about.
    struct Case
    {
        const char* what;
        std::vector<Image> before;
        int64_t tapped;
        std::vector<Image> meanwhile;  // the lobby state while the question is open (none: no state)
        // Whether the "Yes" must lead to one message, naming tournament 42, or to none.
        bool sent;
    };
    const int32_t me = MyId();
    // Each case after the first changes one thing the answer depends on: the tournament's
    // presence, its start, its fee or the player's registration. With the fee the player agreed to
    // pay 100, so 900 must not be charged on that answer.
    const Case cases[] = {
        {"unchanged", {Image{.id = 42}}, 42, {Image{.id = 42}}, true},
        {"gone from the list", {Image{.id = 42}, Image{.id = 44}}, 42, {Image{.id = 44}}, false},
        {"started meanwhile", {Image{.id = 42}}, 42, {Image{.id = 42, .started = true}}, false},
        {"fee raised meanwhile", {Image{.id = 42, .fee = 100}}, 42, {Image{.id = 42, .fee = 900}}, false},
        {"registered elsewhere meanwhile", {Image{.id = 42}}, 42, {Image{.id = 42, .registered = {me}}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SendTournaments(c.before);
        // Drops what the case before left in the queue; the count below would otherwise include
        // it.
        Frames();
        ui.TapOn(Row(c.tapped)->GetGreenButton());
        // Lets the question open with the old state; only then may the new state arrive.
        Run(0.5);
        // The reload may bind the row to another tournament: the answer still names the one asked about.
        SendTournaments(c.meanwhile);
        AnswerAlert(true);
        const auto written = Written();
        if (c.sent)
        {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written[0].second, (Bytes{42, 0, 0, 0}));
        }
        else
            EXPECT_TRUE(written.empty());
    }

    // Event 39 empties the page; a question answered afterwards sends nothing and no row keeps a
    // record (ASan watches the reads).
    SendTournaments({Image{.id = 42}});
    ui.TapOn(Row(42)->GetGreenButton());
    Run(0.5);
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    Run(0.3);
    EXPECT_EQ(page->GetTournamentCount(), 0u);
    // Unlike Row, this also visits cells without a parent, because a cell put back into the pool
    // could still point to a tournament that is gone.
    for (_QNGUITableCell* cell : page->GetTable()->GetPool())
        if (cell->GetSubviewCount() > 0)
            if (auto* item = dynamic_cast<_QNTournamentLobbyItem*>(cell->GetSubview(0)))
            {
                EXPECT_EQ(item->GetTournament(), nullptr);
            }
    // The question outlives the disconnection: AnswerAlert fails if no alert is open.
    AnswerAlert(true);
    EXPECT_TRUE(Written().empty());
}

TEST_F(TournamentsPage, ARunningTournamentOffersPlayOnlyToAPairedPlayerOfARunningRound)
{
    const int32_t me = MyId();
    // The player stands second in the pair, so a match on the first place alone would not find the
    // game.
    Image playing{.id = 50, .started = true, .round = 1, .rounds = 3, .registered = {me, 9}, .pairs = {9, me}};
    // Paused and unpaired each change one condition of the playable tournament, so a missing
    // button can be traced to that condition.
    Image paused = playing;
    paused.id = 51;
    paused.paused = true;
    Image unpaired = playing;
    unpaired.id = 52;
    unpaired.pairs = {9, 10};
    Image stranger = playing;
    stranger.id = 53;
    // Only registered is replaced; the copied pairs still name the player. "Ongoing" below
    // therefore shows that the registration decides before the pairing is looked at.
    stranger.registered = {9, 10};
    SendTournaments({playing, paused, unpaired, stranger});

    _QNTournamentLobbyItem* play = Row(50);
    EXPECT_TRUE(play->GetGreenButton()->_visible);
    // Once running, the fee's place shows the round and the number of rounds, here 1 of 3.
    EXPECT_EQ(Shown(play->GetFeeText()), "Tour 1/3");
    EXPECT_EQ(Shown(Row(51)->GetCountdownText()), "WaitingTourStart");
    EXPECT_FALSE(Row(51)->GetGreenButton()->_visible);
    EXPECT_EQ(Shown(Row(52)->GetCountdownText()), "WaitingTourStart");
    EXPECT_EQ(Shown(Row(53)->GetCountdownText()), "Ongoing");

    ui.TapOn(play->GetGreenButton());
    Run(0.3);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u) << "no question: 102 at once";
    EXPECT_EQ(written[0].first, 102);
    EXPECT_EQ(written[0].second, (Bytes{50, 0, 0, 0}));
    EXPECT_EQ(Manager().GetAlert(), nullptr);
}

TEST_F(TournamentsPage, AFinishedRowShowsItsWinnerWhoseNameAsksForTheProfile)
{
    // Id 61 is finished with winner id 0, so no winner is written for it and it reads as
    // cancelled; its player count comes from finalPlayers.
    SendTournaments({Image{.id = 60, .finished = true, .finalPlayers = 12, .winnerId = 77, .winner = "Ann",
                           .colour = 1, .reward = 900},
                     Image{.id = 61, .finished = true, .finalPlayers = 3, .winnerId = 0}});
    _QNTournamentLobbyItem* won = Row(60);
    EXPECT_EQ(Shown(won->GetCountdownText()), "Finished");
    EXPECT_EQ(Shown(won->GetPlayersText()), "Reward 900");
    EXPECT_TRUE(won->GetWinnerLabel()->_visible);
    ASSERT_TRUE(won->GetNickname()->_visible);
    EXPECT_EQ(Shown(won->GetNickname()->GetTextBox()), "Ann");
    EXPECT_EQ(Shown(Row(61)->GetCountdownText()), "Canceled");
    EXPECT_EQ(Shown(Row(61)->GetPlayersText()), "Players 3");
    EXPECT_FALSE(Row(61)->GetNickname()->_visible);

    // The name lies inside the row, which takes taps too. Exactly one message, 21 with the
    // winner's id 77, shows that the row did not send its own 104 as well.
    ui.TapOn(won->GetNickname());
    Run(0.3);
    auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 21);
    EXPECT_EQ(written[0].second, (Bytes{77, 0, 0, 0}));

    // The row itself asks for the information, and so does a tap on its status, once.
    ui.TapOn(Row(61));
    Run(0.3);
    written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 104);
    EXPECT_EQ(written[0].second, (Bytes{61, 0, 0, 0}));
    // The status is a tap target within another one, so a second 104 would mean that both had
    // answered.
    ui.TapOn(won->GetCountdownText());
    Run(0.3);
    written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 104);
    EXPECT_EQ(written[0].second, (Bytes{60, 0, 0, 0}));

    // Registration again on the same row: its countdown takes no tap.
    SendTournaments({Image{.id = 60}});
    // Makes sure the row has really left the finished state before the tap, or the empty result
    // below would prove nothing about registration.
    ASSERT_NE(Shown(Row(60)->GetCountdownText()), "Finished");
    ui.TapOn(Row(60)->GetCountdownText());
    Run(0.3);
    EXPECT_TRUE(Written().empty());
}

// Texts of a damaged or hostile table whose conversions do not match the values given.
const char* MismatchedFormats(const char* key)
{
    // Static, since the pointers returned into these strings are kept in use after the call.
    static const std::map<std::string, std::string> kTexts = {
        {"Fee", "%s %n"},
        {"Reward", "%d %d"},
        {"TournamentRegistration", "%n%s"},
    };
    // A null key is looked up as an empty one, because a std::string must not be built from
    // nullptr; with no entry for it, the call goes on to TournamentText.
    const auto it = kTexts.find(key != nullptr ? key : "");
    return it != kTexts.end() ? it->second.c_str() : TournamentText(key);
}

TEST_F(TournamentsPage, MismatchedFormatsShowAsTheyStandAndServerNamesStayPlainText)
{
    // Set before the tournaments are sent, so that the rows' texts are already made with these
    // formats.
    SetTextLookup(&MismatchedFormats);
    const std::string name = "<a>%s%n</a>";
    SendTournaments({Image{.id = 42, .key = name, .fee = 100},
                     Image{.id = 43, .finished = true, .winnerId = 7, .winner = "%n%s https://x.example", .reward = 5}});
    _QNTournamentLobbyItem* open = Row(42);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Shown(open->GetFeeText()), "%s %n") << "never filled";
    EXPECT_EQ(Shown(open->GetNameText()), name);
    // typeid on a reference gives the object's real class, so a text box derived from the plain
    // one fails here; a dynamic_cast would let it through.
    const _QNGUITextBox& nameBox = *open->GetNameText();
    EXPECT_EQ(typeid(nameBox), typeid(_QNGUITextBox)) << "no links in server names";
    _QNTournamentLobbyItem* won = Row(43);
    EXPECT_EQ(Shown(won->GetPlayersText()), "%d %d");
    const _QNGUITextBox& winnerBox = *won->GetNickname()->GetTextBox();
    EXPECT_EQ(Shown(&winnerBox), "%n%s https://x.example");
    EXPECT_EQ(typeid(winnerBox), typeid(_QNGUITextBox));

    // The same rule for the question: its format expects no plain number, so the text appears
    // unfilled.
    ui.TapOn(open->GetGreenButton());
    Run(0.5);
    auto* alert = dynamic_cast<_QNMessageAlert*>(Manager().GetAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(Shown(alert->GetMessageBox()), "%n%s");
    AnswerAlert(false);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(TournamentsPage, HostileTournamentBlocksEndCleanly)
{
    // Counts far beyond the record, a long name, images cut anywhere, random bytes (the readers'
    // own tests take names of 16 MiB).
    std::vector<RecordBody> bodies;
    // A count of INT32_MAX with no tournament behind it: the count must not be believed before the
    // bytes are there.
    bodies.push_back(RecordBody().Byte(0).Int(INT32_MAX));
    // One tournament, complete up to its players: INT32_MAX of them are announced and a single id
    // follows.
    bodies.push_back(RecordBody().Byte(0).Int(1).Int(5).Byte(0).String("X").Int(0).Int(0).Int(0).Bool(false).Bool(false)
                         .Int(INT32_MAX).Int(1));
    // The name takes 64 KiB, and the record ends right after the seconds, before the fee.
    bodies.push_back(RecordBody().Byte(0).Int(1).Int(5).Byte(0).String(std::string(64u << 10, 'n')).Int(0));
    Image full{.id = 9, .started = true, .round = 1, .rounds = 2, .registered = {1, 2}, .pairs = {1, 2}};
    RecordBody whole;
    whole.Byte(0).Int(1);
    full.Write(whole);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(56);
    const Bytes& all = whole.GetBytes();
    // Prefixes of 1, 4, 7 and so on bytes, always shorter than the whole; the step of 3 moves the
    // cut through the 4-byte integers at differing places.
    for (std::size_t cut = 1; cut < all.size(); cut += 3)
        bodies.push_back(RecordBody().Raw(Bytes(all.begin(), all.begin() + static_cast<long>(cut))));
    for (int i = 0; i < 20; ++i)
    {
        RecordBody noise;
        // The leading 0 is the block number SendTournaments also writes, so the noise after it is
        // read as a tournament list.
        noise.Byte(0);
        for (int j = 0; j < 40; ++j)
            noise.Byte(static_cast<int>(random() & 0xFF));
        bodies.push_back(noise);
    }
    for (const RecordBody& body : bodies)
    {
        SCOPED_TRACE(body.GetBytes().size());
        SendSequenced(31, body);
        Run(0.1);
        RecordBody update;
        update.Int(INT32_MAX).Byte(1);
        // The first byte is replaced by the update's own count and kind. What was the list's count
        // is now read as a tournament id, so every later field is shifted too. The shortest body
        // has one byte, which leaves an empty remainder.
        update.Raw(Bytes(body.GetBytes().begin() + 1, body.GetBytes().end()));
        SendSequenced(33, update);
        Run(0.1);
        ExpectSessionLives();
    }
    // Damaged input may still yield a few entries; what matters is that the huge counts did not
    // fill the list.
    EXPECT_LE(page->GetTournamentCount(), 64u);
}

}  // namespace

namespace {

// Intent 0x1003 (a meet row of the main menu, a notification, the tournament alert) shows the
// lobby on its tournaments page, from the menu and from another lobby page alike.
class TournamentsIntent : public TournamentScene
{
protected:
    // The tournament id travels in the intent's first word. The intent is handed to the manager
    // and not deleted here, and the frames run afterwards give it time to be carried out.
    void Post(uint64_t tournament)
    {
        auto* intent = new _QNIntent(kIntentTournaments | kIntentForMenu | kIntentNeedsSignIn);
        intent->_words[0] = tournament;
        Manager().PostIntent(intent);
        Run(0.8);
    }

    // True only if the lobby is on screen and the tournaments page is the one page attached to it;
    // the recorded current page has to agree.
    bool ShowsTournaments() const
    {
        _QNMenuScreen* menu = GetMenuScreen();
        if (!menu || menu->GetState() != _QNMenuScreen::kLobby || !menu->GetLobby()->GetParent())
            return false;
        _QNLobby* lobby = menu->GetLobby();
        // Both sides are booleans, so this rejects a tournaments page that is detached as well as
        // any other page that is still attached.
        for (int i = 0; i < _QNLobby::kPageCount; ++i)
            if ((lobby->GetPage(i)->GetParent() != nullptr) != (i == _QNLobby::kTournaments))
                return false;
        return _QNLobby::CurrentPage() == _QNLobby::kTournaments;
    }
};

TEST_F(TournamentsIntent, OpensTheLobbyOnTheTournamentsPage)
{
    // Another tab is remembered on purpose: if the tournaments open, it is due to the intent and
    // not to the saved tab.
    ui.config._lobbyTab = _QNLobby::kComputer;
    ui.manager->SwitchScreen(kScreenMenu);
    Run(1.0);
    ASSERT_NE(GetMenuScreen(), nullptr);
    ASSERT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kMenu);
    Post(42);
    EXPECT_TRUE(ShowsTournaments()) << "from the main menu";
    SendTournaments({Image{.id = 42, .key = "Cup"}});
    auto* page = dynamic_cast<_QNTournamentLobbyPage*>(GetMenuScreen()->GetLobby()->GetPage(_QNLobby::kTournaments));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTournamentCount(), 1u) << "the lobby was entered and its state read";

    // Already in the lobby on the quick game page: it turns to the tournaments.
    ASSERT_NE(OpenQuickPage(), nullptr);
    // Confirms the starting point, as the second Post would otherwise pass without having turned
    // any page.
    ASSERT_FALSE(ShowsTournaments());
    Post(42);
    EXPECT_TRUE(ShowsTournaments()) << "from the quick game page";
    EXPECT_EQ(Manager().GetIntentCount(), 0u) << "consumed";
}

}  // namespace
