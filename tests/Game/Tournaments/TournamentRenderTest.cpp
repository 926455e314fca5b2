// The tournaments page, its windows, the weekly panel and the challenge window drawn headless as
// a player reaches them, compared with references looked at by eye; every text reads on what is
// behind it.

#include "TournamentScene.h"

#include "EnglishTexts.h"
#include "Legibility.h"
#include "QNChallenge.h"
#include "QNGUIVBox.h"
#include "QNWeeklyMatchPanel.h"

#include <map>
#include <string>

namespace {

// The game's English table with its line breaks, as a player reads the screens.
const char* English(const char* key)
{
    // The table lives as long as the program and std::map does not move its entries, so the
    // pointers returned stay valid while further keys are added.
    static std::map<std::string, std::string> broken;
    const char* text = LookupEnglish(key);
    if (!text)
        return nullptr;
    // Only a key seen for the first time is added and has its breaks replaced: "A&br;B" becomes
    // two lines once, and later calls return the finished text.
    auto [it, added] = broken.try_emplace(key, text);
    if (added)
        for (std::size_t at; (at = it->second.find("&br;")) != std::string::npos;)
            it->second.replace(at, 4, "\n");
    return it->second.c_str();
}

// Builds the week as packets 31 and 195 carry it. The record takes the challenge's end before
// those of registration and playing, unlike the parameters. The two fixed dates lie 604800
// seconds, or 7 days, apart.
RecordBody Week(int32_t registrationEnd, int32_t playingEnd, int32_t challengeEnd, bool registered, int32_t balance)
{
    RecordBody body;
    body.Int(31).String("Spring week").Int(1).Int(50).Byte(1).Long(1700000000).Long(1700604800);
    body.Int(challengeEnd).Int(registrationEnd).Int(playingEnd).Bool(registered).Int(balance);
    return body;
}

RecordBody Ranking(int32_t me, int count)
{
    static const char* const kNames[] = {"Marina", "Oleg", "Ann", "Pavel", "Kira", "Tom", "Ivy"};
    RecordBody body;
    // The third row is the player's own, under the name Ann; the others get ids from 100. The wins
    // fall 3, 2, 1 and then stay 0, and the next value drops by 100 a row from 900, to 300 in the
    // seventh.
    for (int i = 0; i < count; ++i)
        body.Int(i == 2 ? me : 100 + i).String(kNames[i % 7]).String("").Byte(i % 4).Int(i < 3 ? 3 - i : 0)
            .Int(900 - 100 * i).Int(i == 0 ? 16 : i == 1 ? -15 : 0);
    return body;
}

// The body of packet 193. The callers vary only the wins, the wins needed and the rewards claimed
// and available; the ranking and the second nested record stay the same, so the pictures differ
// just where the state does.
RecordBody Standings(int32_t me, int32_t wins, int32_t needed, int32_t claimed, int32_t available)
{
    RecordBody body;
    body.Int(0).Int(3).Int(7).Int(12).Int(900).Int(wins).Int(needed).Int(claimed).Int(available);
    body.Nested(1, Ranking(me, 7));
    body.Nested(1, RecordBody().Int(30).Int(88).String("Vera").String("").Byte(2));
    return body;
}

class TournamentRender : public TournamentScene
{
public:
    // The device name ends up in the picture's name, which gives phone and tablet separate
    // references.
    explicit TournamentRender(bool tablet) : TournamentScene(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        // The base comes first because it installs its own text lookup, which the English one must
        // then replace. Dates are drawn in UTC, so the pictures do not depend on the machine's
        // zone.
        TournamentScene::SetUp();
        SetTextLookup(&English);
        _zone = std::make_unique<ZoneGuard>("UTC");
    }
    void TearDown() override
    {
        // The zone goes back while the scene still stands, in the reverse order of the set-up.
        _zone.reset();
        TournamentScene::TearDown();
    }

    // The picture; the texts of `roots` (the whole GUI when none) read on what is behind them. An
    // unplayed game's "0:0" is faded on purpose and left out.
    ::testing::AssertionResult Shows(const std::string& name, std::vector<_QNGUIComponent*> roots = {})
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Tournaments", name + "_" + _device, 8, 400);
        // A picture that differs is reported at once, and the contrast is then not measured.
        if (!picture)
            return picture;
        std::vector<TextContrast> texts =
            MeasureTextContrast(roots.empty() ? ui.Layers() : roots, ui.host.Render(), [this] { ui.Redraw(); });
        std::erase_if(texts, [](const TextContrast& text) { return text.text == "0:0"; });
        return AllLegible(texts);
    }

    void DrawTournaments()
    {
        _QNTournamentLobbyPage* page = OpenTournamentsPage();
        ASSERT_NE(page, nullptr);
        const int32_t me = static_cast<int32_t>(Me().GetId());
        // One tournament for each state of a row: cancelled, won, running with the player paired,
        // and open for registration. They are listed from id 4 down to 1.
        SendTournaments({Image{.id = 1, .type = 0, .key = "TournamentNameDaily", .finished = true, .finalPlayers = 3},
                         Image{.id = 2, .type = 0, .key = "TournamentNameMasters", .finished = true, .finalPlayers = 16,
                               .winnerId = 88, .winner = "Vera", .colour = 2, .reward = 1500},
                         Image{.id = 3, .type = 2, .key = "TournamentNameEvening", .fee = 200, .maxPlayers = 16, .started = true,
                               .round = 2, .rounds = 4, .registered = {me, 9}, .pairs = {9, me}},
                         Image{.id = 4, .type = 1, .key = "TournamentNameNewcomers", .seconds = 3725, .fee = 100, .maxPlayers = 8,
                               .registered = {9, 10, 11}}});
        Run(1.0);
        EXPECT_TRUE(Shows("page"));
        SendTournaments({});
        Run(1.0);
        EXPECT_TRUE(Shows("page_empty"));
    }

    void DrawWindows()
    {
        ASSERT_NE(OpenTournamentsPage(), nullptr);
        SendTournaments({Image{.id = 7, .key = "TournamentNameWeekend"}});
        Run(1.0);
        RecordBody info;
        info.Int(7).String("TournamentNameWeekend").Int(16).Long(1700000000).Byte(1);
        // Three prize places, each with a name and a prize: 1500, 700 and 300.
        info.Int(3).Int(0).String("Vera").Int(0).Int(1500).Int(0).String("Oleg").Int(0).Int(700).Int(0).String("Ann")
            .Int(0).Int(300);
        info.Int(2);
        // The first round has two games and the second one. The second's "0:0" is the faded score
        // that Shows leaves out of the contrast check.
        info.Int(1).Int(2).String("Vera").String("Pavel").String("3:1").Int(-15).String("Oleg").String("Ann")
            .String("2:3").Int(-16);
        info.Int(2).Int(1).String("Vera").String("Ann").String("0:0").Int(42);
        // The information is sent without a tap that asks for it; Run then opens the window the
        // packet's handler requested.
        SendSequenced(105, info);
        Run(1.0);
        EXPECT_TRUE(Shows("information"));
        // The window has to go first, or it would be in the schedule's picture too.
        Manager().DestroyWindow(kWindowTournamentInfo);
        Run(0.5);
        RecordBody schedule;
        // The three dates are a day apart and sent out of order: the middle one, the first, then
        // the last.
        schedule.Int(3).String("TournamentNameEvening").Long(1700086400).String("TournamentNameDaily").Long(1700000000)
            .String("TournamentNameWeekend").Long(1700172800);
        SendSequenced(107, schedule);
        Run(1.0);
        EXPECT_TRUE(Shows("schedule"));
    }

    // An empty tournament list followed by the quick game block. The true flag announces the week
    // nested after it, where SendTournaments writes false.
    void SendWeek(const RecordBody& week)
    {
        RecordBody body;
        body.Byte(0).Int(0).Byte(2).Byte(1).Byte(5).Bool(true).Nested(1, week).Byte(2).Byte(1).Byte(5);
        SendSequenced(31, body);
        Run(1.5);
    }

    // Opens the panel without a tap: the flag is set on the challenge itself, then the panel and
    // after it the page bring themselves up to date.
    void Expand(_QNQuickLobbyPage* page)
    {
        page->GetChallenge()->_collapsed = false;
        page->GetWeeklyPanel()->UpdateState();
        page->OnWeeklyChanged();
        Run(0.5);
    }

    // The panel at the top of the page's view.
    void ScrollToPanel(_QNQuickLobbyPage* page)
    {
        // Takes the panel's position alone, without adding the offset in force as
        // scrollToStandings does; DrawWeekly calls it once, before any other scrolling.
        page->GetScroll()->SetContentOffset(0.0f, page->GetWeeklyPanel()->GetY());
        Run(0.5);
    }

    // The panel's texts are checked: the page around it is the quick game page's own.
    void DrawWeekly()
    {
        ui.config._enabledVariants = {1};
        _QNQuickLobbyPage* page = OpenQuickPage();
        ASSERT_NE(page, nullptr);
        const int32_t me = static_cast<int32_t>(Me().GetId());
        // Registration ends in one day, playing in five and the challenge in six, so all three
        // phases are still open.
        SendWeek(Week(86400, 5 * 86400, 6 * 86400, false, 0));
        ScrollToPanel(page);
        EXPECT_TRUE(Shows("weekly_collapsed", {page->GetWeeklyPanel()}));

        Expand(page);
        SendSequenced(193, Standings(me, 1, 5, 0, 2));
        Run(2.5);
        EXPECT_TRUE(Shows("weekly_take_part", {page->GetWeeklyPanel()}));

        SendWeek(Week(86400, 5 * 86400, 6 * 86400, true, 400));
        Expand(page);
        // Clearing the panel, handing it the challenge again and refreshing make it ask anew, so
        // the 193 sent next is taken as the answer. It stands at 4 wins of 5, one short of the
        // reward.
        page->GetWeeklyPanel()->Clear();
        page->GetWeeklyPanel()->SetChallenge(page->GetChallenge());
        page->GetWeeklyPanel()->RefreshStandings();
        SendSequenced(193, Standings(me, 4, 5, 0, 2));
        Run(2.5);
        EXPECT_TRUE(Shows("weekly_playing", {page->GetWeeklyPanel()}));
        // The balance's toast stays where the counter was when it came; the standings are looked at
        // once it has gone.
        Run(5.0);
        EXPECT_TRUE(ToastTexts().empty());
        // Children of the scroll stand where the offset puts them.
        auto scrollToStandings = [this, page] {
            _QNGUIVBox* scroll = page->GetScroll();
            // A child's Y already has the offset taken off. With the panel at 200 in the content,
            // an offset of 150 and the standings 80 below the panel's top, this gives 150 + 50 +
            // 80 = 280, which is 200 + 80.
            scroll->SetContentOffset(0.0f, scroll->GetOffsetY() + page->GetWeeklyPanel()->GetY() +
                                               page->GetWeeklyPanel()->GetStandingsPart()->GetY());
            Run(0.5);
        };
        scrollToStandings();
        EXPECT_TRUE(Shows("weekly_standings", {page->GetWeeklyPanel()}));

        // The fifth win: the standings asked again show the reward; claiming the last chest
        // completes the bar.
        page->GetWeeklyPanel()->Clear();
        page->GetWeeklyPanel()->SetChallenge(page->GetChallenge());
        page->GetWeeklyPanel()->RefreshStandings();
        SendSequenced(193, Standings(me, 5, 5, 1, 2));
        Run(2.5);
        // Without a reward waiting, the tap on the bar below would claim nothing and the last
        // picture would mislead.
        ASSERT_TRUE(page->GetWeeklyPanel()->IsRewardReady());
        scrollToStandings();
        EXPECT_TRUE(Shows("weekly_reward", {page->GetWeeklyPanel()}));
        ui.TapOn(page->GetWeeklyPanel()->GetBarButton());
        SendSequenced(197, RecordBody().Int(0).Int(5).Int(2));
        Run(1.5);
        scrollToStandings();
        EXPECT_TRUE(Shows("weekly_completed", {page->GetWeeklyPanel()}));

        // A new lobby state keeps the place in the scroll: back to the panel's top, as a player.
        page->GetScroll()->SetContentOffset(0.0f, 0.0f);
        // The same week as in the playing picture except for the balance, 9 in place of 400, which
        // is what brings up the refill.
        SendWeek(Week(86400, 5 * 86400, 6 * 86400, true, 9));
        Expand(page);
        EXPECT_TRUE(Shows("weekly_refill", {page->GetWeeklyPanel()}));
        // Negative ends are in the past: registration and playing are over while the challenge
        // runs another day. The last week sets the challenge's end to 0 as well.
        SendWeek(Week(-10, -5, 86400, true, 400));
        Expand(page);
        EXPECT_TRUE(Shows("weekly_game_out", {page->GetWeeklyPanel()}));
        SendWeek(Week(-10, -5, 0, true, 400));
        Expand(page);
        EXPECT_TRUE(Shows("weekly_over", {page->GetWeeklyPanel()}));
    }

    void DrawChallengeWindow()
    {
        ASSERT_NE(OpenQuickPage(), nullptr);
        Run(1.0);
        const int32_t me = static_cast<int32_t>(Me().GetId());
        RecordBody block;
        // Laid out like Standings but with 12 as its first value and without the second nested
        // record, so it is written out here.
        block.Int(12).Int(3).Int(7).Int(12).Int(900).Int(0).Int(0).Int(0).Int(0).Nested(1, Ranking(me, 7));
        RecordBody body;
        body.Nested(1, Week(0, 0, 0, false, 0)).Nested(1, block);
        SendSequenced(195, body);
        Run(2.5);
        EXPECT_TRUE(Shows("challenge"));
    }

private:
    std::string _device;
    // Held by pointer so that it can start in SetUp and end in TearDown, not with the fixture
    // object.
    std::unique_ptr<ZoneGuard> _zone;
};

// TEST_F needs a fixture that can be built without arguments, so each device gets a class that
// fixes the flag.
class PhoneRender : public TournamentRender
{
public:
    PhoneRender() : TournamentRender(false) {}
};

class TabletRender : public TournamentRender
{
public:
    TabletRender() : TournamentRender(true) {}
};

// Every drawing runs on both devices, and a picture added to a Draw method needs a reference for
// each of them.
TEST_F(PhoneRender, TheTournamentsPage) { DrawTournaments(); }
TEST_F(TabletRender, TheTournamentsPage) { DrawTournaments(); }
TEST_F(PhoneRender, TheTournamentWindows) { DrawWindows(); }
TEST_F(TabletRender, TheTournamentWindows) { DrawWindows(); }
TEST_F(PhoneRender, TheWeeklyPanel) { DrawWeekly(); }
TEST_F(TabletRender, TheWeeklyPanel) { DrawWeekly(); }
TEST_F(PhoneRender, TheChallengeWindow) { DrawChallengeWindow(); }
TEST_F(TabletRender, TheChallengeWindow) { DrawChallengeWindow(); }

}  // namespace

