// The weekly challenge on the quick game page: the panel's states on the virtual wall clock,
// registration and refill with their exact bytes, the balance counter, the standings with their
// wins bar and ranking, and the server's hostile answers.

#include "TournamentScene.h"

#include "AudioManager.h"
#include "AudioTestSounds.h"
#include "QNChallenge.h"
#include "QNComboBox.h"
#include "QNGUIImage.h"
#include "QNGUINumberTextBox.h"
#include "QNGUIStretchedImage.h"
#include "QNGUIVBox.h"
#include "QNMoneyEffect.h"
#include "QNPhoto.h"
#include "QNRankingList.h"
#include "QNResourceManager.h"
#include "QNSoundManager.h"
#include "QNSpinner.h"
#include "QNTimerBox.h"
#include "QNWeeklyMatchPanel.h"

#include <climits>
#include <random>

namespace {

// A challenge record as the server writes it; the deadlines in seconds from now.
struct Week
{
    int32_t id = 31;
    std::string name = "Spring week";
    int32_t picture = 1;
    int32_t fee = 50;
    int variant = 1;
    // Tests set the offered variants apart from this one: SendWeek takes them as a list of its
    // own.
    int32_t challengeEnd = 7 * 86400;
    // By default registration ends first, after one day, then playing after six and the challenge
    // after seven. A test puts a deadline in the past by setting it to 0 or less.
    int32_t registrationEnd = 86400;
    int32_t playingEnd = 6 * 86400;
    bool registered = false;
    // 10 is the least balance that opens the play area for a registered player. With 9 the panel
    // offers a refill instead.
    int32_t balance = 0;

    // Writes the fields in wire order. The two Longs are the same for every week, while the three
    // deadlines go out as Ints counted from now, so the tests do not depend on the clock's
    // starting time.
    RecordBody Body() const
    {
        RecordBody body;
        body.Int(id).String(name).Int(picture).Int(fee).Byte(variant).Long(1700000000).Long(1700604800);
        body.Int(challengeEnd).Int(registrationEnd).Int(playingEnd).Bool(registered).Int(balance);
        return body;
    }
};

// One ranking entry of 193 and 195.
struct Entry
{
    int32_t id;
    std::string name;
    int colour = 0;
    int32_t chests = 0;
    int32_t balance = 100;
    // 0 gives no eye, a negative id the still eye of a finished game and a positive one the
    // pulsing eye of a running game.
    int32_t watch = 0;
};

// The entries follow one another with no count of their own, so an empty list gives an empty body.
// Standings writes its count as a separate field, which lets a test claim more entries than it
// sends.
RecordBody Ranking(const std::vector<Entry>& entries)
{
    RecordBody body;
    for (const Entry& e : entries)
        body.Int(e.id).String(e.name).String("").Byte(e.colour).Int(e.chests).Int(e.balance).Int(e.watch);
    return body;
}

// The game's packaged sounds on OpenAL's null output, for the scene's lifetime: a sound counts as
// played while a player of it lives.
class PackagedSounds
{
public:
    PackagedSounds()
    {
        // The order matters: the resource manager is in its global and has its pack lists before
        // the sounds are loaded.
        g_QNResourceManager = &_resources;
        _resources.LoadPackLists();
        g_QNSoundManager = &_sounds;
        _sounds.Load();
    }
    // The globals point at this object's members, so a copy would leave it unclear which object
    // they belong to.
    PackagedSounds(const PackagedSounds&) = delete;
    PackagedSounds& operator=(const PackagedSounds&) = delete;
    ~PackagedSounds()
    {
        // Cleared in the destructor's body, which runs before the members are destroyed, so the
        // globals do not point at dead managers.
        g_QNSoundManager = nullptr;
        g_QNResourceManager = nullptr;
    }

    // Counts the players of the sound that are alive now, not how often it was started. An unknown
    // name gives 0, just like silence, so the tests first assert that Find knows the sound.
    std::size_t Played(const char* name)
    {
        _QNSoundData* sound = _sounds.Find(name);
        return sound ? AudioManager::sharedInstance()->GetPlayerStates(sound->GetSoundId()).size() : 0;
    }

private:
    // Declared before the sounds, so it is built first and destroyed last.
    _QNResourceManager _resources;
    _QNSoundManager _sounds;
};

class WeeklyPanel : public TournamentScene
{
protected:
    void SetUp() override
    {
        TournamentScene::SetUp();
        // The order counts: 5 comes before 1, so 5 is the variant chosen when a week offers both.
        ui.config._enabledVariants = {5, 1};
        page = OpenQuickPage();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use page and
        // panel without a check.
        ASSERT_NE(page, nullptr);
        panel = page->GetWeeklyPanel();
        ASSERT_NE(panel, nullptr);
        // Written() hands over the frames gathered so far and forgets them. Calling it for that
        // effect alone lets each test count from zero.
        Written();
    }

    // Sends a lobby state, packet 31, with the week nested in it as one record, followed by the
    // offered variants as a count and one byte each. The bytes before the week are the same in
    // every call.
    void SendWeek(const Week& week, const std::vector<int>& offered = {1, 5})
    {
        RecordBody body;
        body.Byte(0).Int(0).Byte(2).Byte(1).Byte(5).Bool(true).Nested(1, week.Body()).Byte(static_cast<int>(offered.size()));
        for (int variant : offered)
            body.Byte(variant);
        SendSequenced(31, body);
        Run(0.3);
    }

    // A part of the page scrolled into view, as a player would.
    void ScrollTo(_QNGUIComponent* part)
    {
        _QNGUIVBox* scroll = page->GetScroll();
        const float* b = part->GetBounds();
        const float* view = scroll->GetBounds();
        // Bounds 1 and 3 are the top and the bottom. A part that fits the view is left alone, so
        // the scroll moves only when it must.
        if (b[3] > view[3] || b[1] < view[1])
        {
            // Puts the part's top 20 below the top of the view. With offset 100, part top 900 and
            // view top 80 the new offset is 100 + 900 - 80 - 20 = 900. The maximum keeps it from
            // going negative near the start.
            scroll->SetContentOffset(0.0f, std::max(0.0f, scroll->GetOffsetY() + b[1] - view[1] - 20.0f));
            Run(0.1);
        }
    }
    // Row `index` of the ranking, scrolled into view first when it has not been made (rows exist
    // only in view and near it).
    _QNGUIButton* RankingRow(int index)
    {
        _QNRankingList* list = panel->GetRankingList();
        if (list->GetRow(index) == nullptr)
        {
            _QNGUIVBox* scroll = page->GetScroll();
            // A row not made yet has no bounds to read, so its place is worked out from the list's
            // top and the row's offset within the list.
            const float top = list->GetBounds()[1] + list->GetRowTop(index);
            scroll->SetContentOffset(0.0f, std::max(0.0f, scroll->GetOffsetY() + top - scroll->GetBounds()[1] - 20.0f));
            Run(0.1);
        }
        // Can still be null when the row was not made after the scroll, so tests assert on it or
        // check it.
        return list->GetRow(index);
    }
    // Half a second passes before this returns. A test that must catch something short, such as a
    // sound, calls ui.TapOn itself.
    void Tap(_QNGUIComponent* part)
    {
        ScrollTo(part);
        ui.TapOn(part);
        Run(0.5);
    }

    // Registered for the week, expanded, with the standings request answered or not.
    void Expand()
    {
        // Works from the collapsed panel, where the main button is "Continue". Expanding asks for
        // the standings with a 192, so tests that count frames drop it with Written() first.
        Tap(panel->GetMainButton());
        ASSERT_FALSE(panel->GetChallenge()->_collapsed);
    }

    // The panel shows a state by which parts sit in its stack. A part outside it can still be
    // reached through its getter, so asking for the part alone proves nothing.
    bool InStack(const _QNGUIComponent* part) const
    {
        for (int i = 0; i < panel->GetStack()->GetSubviewCount(); ++i)
            if (panel->GetStack()->GetSubview(i) == part)
                return true;
        return false;
    }
    std::string Caption() const { return Shown(panel->GetMainButton()->GetCaptionLayer()); }
    // Text left over in a part that is not in the stack counts as no text.
    std::string Info() const { return InStack(panel->GetInfoText()) ? Shown(panel->GetInfoText()) : ""; }

    // Builds a 193 with its numbers in wire order and the ranking nested as one record. With
    // `previous` a second record follows, for challenge 30 won by "Prev"; without it the body ends
    // after the ranking.
    static RecordBody Standings(int32_t value1, int32_t count, int32_t percent, int32_t value3, int32_t wins,
                                int32_t needed, int32_t claimed, int32_t available, const std::vector<Entry>& ranking,
                                bool previous = false)
    {
        RecordBody body;
        body.Int(0).Int(value1).Int(count).Int(percent).Int(value3).Int(wins).Int(needed).Int(claimed).Int(available);
        body.Nested(1, Ranking(ranking));
        if (previous)
            body.Nested(1, RecordBody().Int(30).Int(88).String("Prev").String("").Byte(2));
        return body;
    }

    _QNQuickLobbyPage* page = nullptr;
    _QNWeeklyMatchPanel* panel = nullptr;
};

TEST_F(WeeklyPanel, TheLobbyStateShowsTheCollapsedPanelAndContinueExpandsIt)
{
    EXPECT_FALSE(panel->_visible) << "hidden until a challenge comes";
    SendWeek(Week{});
    ASSERT_TRUE(panel->_visible);
    EXPECT_EQ(panel->GetParent(), page->GetScroll());
    EXPECT_EQ(Shown(panel->GetTitle()), "Spring week");
    EXPECT_EQ(panel->GetEventPicture()->GetImageName(), "art_week_event_1.png");
    EXPECT_EQ(Caption(), "Continue");
    EXPECT_FALSE(Grey(panel->GetMainButton()));
    EXPECT_TRUE(InStack(panel->GetCountdown()));
    EXPECT_EQ(panel->GetOfferedVariants(), (std::vector<int>{1, 5}));
    EXPECT_TRUE(Written().empty()) << "no standings while collapsed";

    Expand();
    EXPECT_TRUE(page->IsWeeklyView());
    EXPECT_EQ(Caption(), "TakePart");
    EXPECT_EQ(Info(), "Fee 50");
    EXPECT_TRUE(InStack(panel->GetVariantChooser()));
    EXPECT_EQ(panel->GetVariantChooser()->GetSelectedId(), 5) << "the first enabled variant that is offered";
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 192);
    // The request carries one byte, the variant selected in the chooser, here 5.
    EXPECT_EQ(written[0].second, (Bytes{5}));

    // "ReturnBack" collapses it again; event 39 forgets the record.
    ASSERT_NE(page->GetReturnButton(), nullptr);
    Tap(page->GetReturnButton());
    EXPECT_TRUE(panel->GetChallenge()->_collapsed);
    EXPECT_FALSE(page->IsWeeklyView());
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    Run(0.3);
    EXPECT_EQ(page->GetChallenge(), nullptr);
    EXPECT_EQ(panel->GetChallenge(), nullptr);
}

TEST_F(WeeklyPanel, EachStateOffersWhatTheDeadlinesAndTheBalanceAllow)
{
    struct Case
    {
        const char* what;
        Week week;
        std::string caption;  // empty: no main button
        bool grey;
        std::string info;
        bool playArea;
    };
    // The fields not named keep their defaults. The cases sit on the boundaries: a balance of 9
    // against 10, and deadlines of 0, which already count as over. A finished challenge or playing
    // time outweighs even a balance of 400.
    const Case cases[] = {
        {"registration open", Week{}, "TakePart", false, "Fee 50", false},
        {"registration over", Week{.registrationEnd = -1}, "TakePart", true, "Fee 50", false},
        {"balance 9", Week{.registered = true, .balance = 9}, "Refill", false, "ChallengeNotEnoughMoney", false},
        {"balance 9, too late to refill", Week{.registrationEnd = 0, .registered = true, .balance = 9}, "Refill", true,
         "ChallengeNotEnoughMoney", false},
        {"balance 10", Week{.registered = true, .balance = 10}, "", false, "", true},
        {"game out", Week{.playingEnd = -5, .registered = true, .balance = 400}, "", false, "ChallengeGameOut", false},
        {"over, registered", Week{.challengeEnd = 0, .registered = true, .balance = 400}, "", false,
         "ChallengeChallengeOver", false},
        {"over, not registered", Week{.challengeEnd = -3}, "", false, "ChallengeChallengeOver", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SendWeek(c.week);
        // The flag is set on the record itself, so UpdateState must be called for the panel to
        // follow it.
        page->GetChallenge()->_collapsed = false;
        panel->UpdateState();
        EXPECT_EQ(InStack(panel->GetMainButton()) ? Caption() : "", c.caption);
        if (!c.caption.empty())
        {
            EXPECT_EQ(Grey(panel->GetMainButton()), c.grey);
        }
        EXPECT_EQ(Info(), c.info);
        EXPECT_EQ(panel->GetPlayAreaOffset() > 0, c.playArea);
        // The balance frame depends on registration alone and stays even when the challenge is
        // over.
        EXPECT_EQ(panel->GetBalanceFrame()->_visible, c.week.registered);
        // Puts the panel and the page back as they were, so that the next week does not start from
        // this case's view.
        page->GetChallenge()->_collapsed = true;
        panel->UpdateState();
        page->ReturnToMoneyGame();
    }

    // Collapsed, "Continue" is disabled only where nothing can be done.
    const std::pair<Week, bool> collapsed[] = {
        {Week{}, false},
        {Week{.registrationEnd = -1}, true},
        {Week{.registrationEnd = -1, .registered = true, .balance = 10}, false},
        {Week{.registered = true, .balance = 5}, false},
        {Week{.registrationEnd = -1, .registered = true, .balance = 5}, true},
        {Week{.playingEnd = -1, .registered = true, .balance = 500}, true},
    };
    for (const auto& [week, grey] : collapsed)
    {
        SendWeek(week);
        EXPECT_EQ(Caption(), "Continue");
        // Grey means that neither registering, refilling nor playing is left. Once registration is
        // over a balance of 5 can be neither refilled nor played, while 10 can still be played.
        EXPECT_EQ(Grey(panel->GetMainButton()), grey) << week.registrationEnd << " " << week.balance;
    }
}

TEST_F(WeeklyPanel, ThePlayAreaHoldsTheStakesAndTheStartButtonInTheWeeklyView)
{
    SendWeek(Week{.registered = true, .balance = 10});
    Expand();
    ASSERT_GT(panel->GetPlayAreaOffset(), 0);
    // The stakes are children of the scroll, not of the panel. They are laid over the room the
    // panel leaves for them, so their place is the panel's own Y plus the play area's offset.
    EXPECT_EQ(page->GetBetSpinner()->GetParent(), page->GetScroll());
    EXPECT_EQ(page->GetBetSpinner()->GetY(), panel->GetY() + static_cast<float>(panel->GetPlayAreaOffset()));
    EXPECT_GT(page->GetStartButton()->GetY(), page->GetBetSpinner()->GetY());
}

// A refresh of the view shown (event 66, a new lobby state) keeps the player's place in the
// scroll.
TEST_F(WeeklyPanel, ARefreshKeepsThePlaceInTheScroll)
{
    SendWeek(Week{.registered = true, .balance = 100});
    Expand();
    std::vector<Entry> many;
    // Forty rows make the page long enough that row 30 needs a real scroll.
    for (int32_t i = 1; i <= 40; ++i)
        many.push_back({i, "Player " + std::to_string(i)});
    SendSequenced(193, Standings(3, 40, 12, 0, 1, 5, 0, 1, many));
    Run(1.5);
    ASSERT_EQ(panel->GetRankingList()->GetRowCount(), 40);
    // The pointer is used again after each refresh below, so the test also relies on the refresh
    // keeping this row rather than making a new one.
    _QNGUIComponent* row = RankingRow(30);
    ASSERT_NE(row, nullptr);
    ScrollTo(row);
    _QNGUIVBox* scroll = page->GetScroll();
    const float place = scroll->GetOffsetY();
    ASSERT_GT(place, 0.0f);

    for (const char* refresh : {"event 66", "lobby state"})
    {
        if (std::string(refresh) == "event 66")
        {
            g_QNEventBus->Post(kEventWeeklyMatchChanged, nullptr);
            Run(0.3);
        }
        else
        {
            SendWeek(Week{.registered = true, .balance = 100});
        }
        ASSERT_TRUE(page->IsWeeklyView()) << refresh;
        EXPECT_FLOAT_EQ(scroll->GetOffsetY(), place) << refresh;
        EXPECT_LT(row->GetBounds()[1], scroll->GetBounds()[3]) << refresh << ": the row stays in view";
        EXPECT_GE(row->GetBounds()[1], scroll->GetBounds()[1]) << refresh;
    }
}

TEST_F(WeeklyPanel, RegistrationOverRefusesLocallyAndSendsNothing)
{
    SendWeek(Week{.registrationEnd = -1});
    // "Continue" is grey in this state, yet tapping it still opens the panel. The grey "TakePart"
    // tapped next answers with a toast instead of the question that would lead to a registration.
    Expand();
    Written();
    Tap(panel->GetMainButton());
    EXPECT_EQ(Manager().GetAlert(), nullptr);
    const auto toasts = ToastTexts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "ChallengeRegistrationOut"), toasts.end());
    EXPECT_TRUE(Written().empty());
}

TEST_F(WeeklyPanel, RegisteringSendsTheChosenVariantAndTheAnswerOpensThePanel)
{
    // With 5 no longer enabled the chooser can only settle on 1, which is the variant byte
    // expected below.
    ui.config._enabledVariants = {1};
    SendWeek(Week{.fee = 100});
    Expand();
    // Answers the request that Expand caused, so the frames counted later belong to the
    // registration.
    SendSequenced(193, Standings(1, 0, 0, 0, 0, 5, 0, 1, {}));
    Run(0.3);
    Written();
    Tap(panel->GetMainButton());
    ASSERT_NE(Manager().GetAlert(), nullptr);
    AnswerAlert(true);
    auto frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    // The raw frame starts with its type as a little-endian Int: 0xBE is 190, the request that 191
    // answers. The bytes between these eight and the last one are not checked.
    EXPECT_EQ(Bytes(frames[0].begin(), frames[0].begin() + 8), (Bytes{0xBE, 0, 0, 0, 0x0D, 0, 0, 0}));
    EXPECT_EQ(frames[0].back(), 0x01);

    // Carries the registered variant and the balance. The panel then expands into the play area
    // and asks for the standings of variant 1 by itself.
    SendSequenced(191, RecordBody().Byte(1).Int(100));
    Run(0.3);
    _QNChallenge* challenge = page->GetChallenge();
    EXPECT_TRUE(challenge->IsRegistered());
    EXPECT_EQ(challenge->GetBalance(), 100);
    EXPECT_FALSE(challenge->_collapsed);
    EXPECT_GT(panel->GetPlayAreaOffset(), 0);
    auto written = Written();
    ASSERT_EQ(written.size(), 1u) << "the standings of the registered variant";
    EXPECT_EQ(written[0].first, 192);
    EXPECT_EQ(written[0].second, (Bytes{1}));

    // A second 191 changes nothing.
    SendSequenced(191, RecordBody().Byte(5).Int(7));
    Run(0.3);
    EXPECT_EQ(challenge->GetVariant(), 1);
    EXPECT_EQ(challenge->GetBalance(), 100);
    EXPECT_TRUE(Written().empty());
}

TEST_F(WeeklyPanel, RefillAsksThenSendsAndTheAnswerSetsTheBalance)
{
    // One below the least balance that can be played with, and registration is still open, so a
    // refill is on offer.
    SendWeek(Week{.registered = true, .balance = 9});
    Expand();
    Written();
    Tap(panel->GetMainButton());
    AnswerAlert(false);
    EXPECT_TRUE(Written().empty()) << "\"Cancel\" sends nothing";
    Tap(panel->GetMainButton());
    AnswerAlert(true);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 199);
    EXPECT_TRUE(written[0].second.empty());
    // The answer gives the new balance, not an amount to add: 9 becomes 60, not 69.
    SendSequenced(200, RecordBody().Int(60));
    Run(0.3);
    EXPECT_EQ(page->GetChallenge()->GetBalance(), 60);
    EXPECT_GT(panel->GetPlayAreaOffset(), 0);
}

TEST_F(WeeklyPanel, TheBoundaryTimerTurnsTakePartOffExactlyAtTheRegistrationEnd)
{
    // The deadlines lie 5, 20 and 30 seconds ahead, so the first can be crossed alone.
    SendWeek(Week{.challengeEnd = 30, .registrationEnd = 5, .playingEnd = 20});
    Expand();
    // The record keeps the deadline as a point on the clock, although the packet gave it as
    // seconds from now. That is why it can be compared with CurrentTime().
    const int64_t end = page->GetChallenge()->GetRegistrationEnd();
    while (CurrentTime() < end)
    {
        EXPECT_FALSE(Grey(panel->GetMainButton())) << CurrentTime();
        OnlineScene::Run(0.05);
    }
    // A frame of no length: the button must have turned grey at the deadline itself, not some time
    // later.
    ui.Step(0.0f);
    EXPECT_TRUE(Grey(panel->GetMainButton())) << "at the registration end, without input";

    // The countdown's end collapses the panel to "Continue" and ends the challenge.
    Run(26.0);
    // The 26 seconds on top of the first 5 make 31, which is past the challenge's end at 30.
    EXPECT_TRUE(page->GetChallenge()->_collapsed);
    EXPECT_EQ(page->GetChallenge()->GetChallengeEnd(), 0);
    EXPECT_EQ(Caption(), "Continue");
    EXPECT_FALSE(page->IsWeeklyView());
}

TEST_F(WeeklyPanel, TheBalanceCountsFromWhatThePlayerLastSaw)
{
    // Server counter 0 holds the balance the player last saw, as the last check of this test
    // shows. After -1 the first balance appears at once and without a toast.
    Me().SetServerCounter(0, -1);
    SendWeek(Week{.registered = true, .balance = -5});
    EXPECT_EQ(panel->GetBalanceCounter()->GetShownValue(), 0.0) << "-5 shows 0, at once";
    EXPECT_TRUE(ToastTexts().empty());

    SendWeek(Week{.registered = true, .balance = 40});
    // Longer than the second the counter waits, so 40 has settled before the next change starts
    // from it.
    Run(1.5);
    ASSERT_EQ(panel->GetBalanceCounter()->GetTarget(), 40);

    // Made only now, so a sound from the step to 40 cannot be mistaken for the one under test.
    PackagedSounds sounds;
    ASSERT_NE(g_QNSoundManager->Find("coins_counter"), nullptr);
    SendWeek(Week{.registered = true, .balance = 90});
    EXPECT_NE(panel->GetMoneyEffect(), nullptr) << "coins fly up";
    EXPECT_EQ(panel->GetBalanceCounter()->GetTarget(), 40) << "the counter waits a second";
    // Frame by frame: the sound is short, and starts with the toast.
    for (int frame = 0; frame < 30 && (ToastTexts().empty() || ToastTexts().back() != "+50"); ++frame)
    {
        // Until the toast "+50" appears the sound must not have started. The loop gives up after
        // 30 steps of 0.05 seconds, and the checks after it then fail.
        EXPECT_EQ(sounds.Played("coins_counter"), 0u) << frame;
        Run(0.05);
    }
    EXPECT_GT(sounds.Played("coins_counter"), 0u) << "as the coins land";
    auto toasts = ToastTexts();
    ASSERT_FALSE(toasts.empty());
    Run(0.1);
    EXPECT_EQ(toasts.back(), "+50");
    EXPECT_EQ(panel->GetBalanceCounter()->GetTarget(), 90);
    Run(4.0);
    EXPECT_EQ(panel->GetMoneyEffect(), nullptr) << "the coins go";
    // The sound's players have to be gone before the next part, which expects none while the
    // balance falls.
    ASSERT_TRUE(WaitFor([&sounds] { return sounds.Played("coins_counter") == 0; }));

    SendWeek(Week{.registered = true, .balance = 40});
    EXPECT_EQ(panel->GetMoneyEffect(), nullptr) << "no coins going down";
    for (int frame = 0; frame < 30 && (ToastTexts().empty() || ToastTexts().back() != "-50"); ++frame)
        Run(0.05);
    EXPECT_EQ(sounds.Played("coins_counter"), 0u) << "no coins, no sound";
    toasts = ToastTexts();
    EXPECT_EQ(toasts.back(), "-50");
    // The last value shown is stored, so the next change is counted from 40.
    EXPECT_EQ(Me().GetServerCounter(0), 40);
}

TEST_F(WeeklyPanel, TheWinsBarMovesFromProgressToRewardToCompleted)
{
    // An id of its own, to be recognised in the body of the claim below.
    SendWeek(Week{.id = 77, .registered = true, .balance = 100});
    Me().SetServerCounter(1, -1);
    Expand();
    Written();
    // Four wins of the five needed, with none of the two chests claimed.
    SendSequenced(193, Standings(1, 0, 0, 0, 4, 5, 0, 2, {}));
    Run(1.5);
    EXPECT_EQ(Shown(panel->GetBarButton()->GetCaptionLayer()), "4/5");
    EXPECT_FALSE(panel->IsRewardReady());

    // One more win: the bar fills, and a second later the reward is offered.
    panel->RequestStandings();  // loaded: nothing is asked
    EXPECT_TRUE(Written().empty());
    // Loaded standings are not asked for again. Emptying the panel, giving it the challenge back
    // and refreshing makes it ready for a new 193, and the request this may send is dropped.
    page->GetWeeklyPanel()->Clear();
    panel->SetChallenge(page->GetChallenge());
    panel->RefreshStandings();
    Written();
    SendSequenced(193, Standings(1, 0, 0, 0, 5, 5, 0, 2, {}));
    Run(1.1);  // the packet's frame, then a second
    EXPECT_EQ(Shown(panel->GetBarButton()->GetCaptionLayer()), "5/5") << "the bar fills first";
    EXPECT_FALSE(panel->IsRewardReady());
    Run(1.0);
    EXPECT_TRUE(panel->IsRewardReady()) << "a second later, the reward";
    EXPECT_EQ(Shown(panel->GetBarButton()->GetCaptionLayer()), "GetReward");
    PackagedSounds sounds;
    // Without this check a missing sound would look like one that was not played.
    ASSERT_NE(g_QNSoundManager->Find("restore_timer"), nullptr);
    ScrollTo(panel->GetBarButton());
    // Tapped directly, since the half second in Tap could outlast the sound.
    ui.TapOn(panel->GetBarButton());
    EXPECT_GT(sounds.Played("restore_timer"), 0u) << "the claim sounds";
    Run(0.5);
    auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 196);
    // The claim names the challenge, 77 as a little-endian Int, and says nothing about which chest
    // is meant.
    EXPECT_EQ(written[0].second, (Bytes{77, 0, 0, 0}));
    // Wins, wins needed and chests claimed. One of the two chests is still left, so the bar starts
    // again at 0 of 5.
    SendSequenced(197, RecordBody().Int(0).Int(5).Int(1));
    Run(0.5);
    EXPECT_EQ(Shown(panel->GetBarButton()->GetCaptionLayer()), "0/5");
    EXPECT_FALSE(panel->IsRewardReady());

    // All chests claimed: grey, full, and taps do nothing.
    SendSequenced(197, RecordBody().Int(9).Int(5).Int(2));
    Run(0.5);
    // The third Int has reached the two chests available, so the word replaces the numbers and
    // "9/5" is not shown.
    EXPECT_EQ(Shown(panel->GetBarButton()->GetCaptionLayer()), "Completed");
    EXPECT_EQ(panel->GetBarFill()->GetSaturation(), -1.0f);
    Tap(panel->GetBarButton());
    EXPECT_TRUE(Written().empty());

    // Wins needed of 0 or less: a full bar, never a division.
    for (int32_t needed : {0, -3})
    {
        SendSequenced(197, RecordBody().Int(3).Int(needed).Int(0));
        Run(0.5);
        // The fill spans the frame less 8, the same for 0 and for -3.
        EXPECT_EQ(panel->GetBarTargetWidth(), panel->GetBarFrame()->GetWidth() - 8.0f) << needed;
    }
}

TEST_F(WeeklyPanel, TheRankingShowsSevenPlayersWithTheirEyesAndTheLeaderboardNumbers)
{
    SendWeek(Week{.registered = true, .balance = 100});
    Expand();
    Written();
    const int32_t me = static_cast<int32_t>(Me().GetId());
    // The own player stands third, entry two has a negative balance, and the last four entries use
    // the defaults. The final argument adds the previous winner.
    SendSequenced(193, Standings(3, 7, 12, 0, 1, 5, 0, 1,
                                 {{1, "One", 0, 2, 500, 0},
                                  {2, "Two", 1, 0, -20, -15},
                                  {me, "Me", 0, 0, 300, 16},
                                  {4, "Four"},
                                  {5, "Five"},
                                  {6, "Six"},
                                  {7, "Seven"}},
                                 true));
    Run(1.5);
    EXPECT_EQ(Shown(panel->GetValueText(0)), "3");
    EXPECT_EQ(Shown(panel->GetValueText(1)), "7 (12%)");
    // The third value shows 0 as "-", while the first shows it as "0", as the answer without
    // entries below checks.
    EXPECT_EQ(Shown(panel->GetValueText(2)), "-");
    ASSERT_TRUE(panel->GetLeaderboard()->_visible);
    ASSERT_EQ(panel->GetRankingList()->GetRowCount(), 7);
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_NE(RankingRow(i), nullptr) << i;
        // The first five rows are tall and the rest short, so seven entries cover both kinds.
        EXPECT_EQ(RankingRow(i)->GetHeight(), i < 5 ? 36.0f : 20.0f) << i;
    }

    // Texts of the second row: the rank, the name, the balance never below 0.
    std::vector<std::string> second;
    _QNGUIComponent* secondRow = RankingRow(1);
    for (int j = 0; j < secondRow->GetSubviewCount(); ++j)
        if (auto* text = dynamic_cast<_QNGUITextBox*>(secondRow->GetSubview(j)))
            second.push_back(Shown(text));
    EXPECT_NE(std::find(second.begin(), second.end(), "\u27F20"), second.end());

    // The previous winner's card asks for that challenge; its 195 opens window 21.
    ASSERT_TRUE(panel->GetPreviousCard()->_visible);
    EXPECT_EQ(Shown(panel->GetPreviousName()), "Prev");
    Tap(panel->GetPreviousCard());
    auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 194);
    EXPECT_EQ(written[0].second, (Bytes{30, 0, 0, 0}));
    RecordBody results;
    // Only the challenge record is sent, with no standings after it, and that is enough to open
    // the window.
    results.Nested(1, Week{}.Body());
    SendSequenced(195, results);
    Run(0.5);
    EXPECT_NE(Manager().FindWindow(kWindowChallenge), nullptr);

    // An answer without entries hides the leaderboard and shows "-" for the count.
    panel->Clear();
    // The same three steps as for the wins bar: emptied, given the challenge again and refreshed,
    // the panel takes another 193.
    panel->SetChallenge(page->GetChallenge());
    panel->RefreshStandings();
    SendSequenced(193, Standings(0, 0, 50, 4, 1, 5, 0, 1, {}));
    Run(0.5);
    EXPECT_EQ(Shown(panel->GetValueText(0)), "0");
    EXPECT_EQ(Shown(panel->GetValueText(1)), "-");
    EXPECT_EQ(Shown(panel->GetValueText(2)), "4");
    EXPECT_FALSE(panel->GetLeaderboard()->_visible);
    EXPECT_FALSE(panel->GetPreviousCard()->_visible) << "no stale winner";
}

TEST_F(WeeklyPanel, RankingRowsShowPhotosTheOwnRowAndEyesThatWatch)
{
    RoomPreviews previews(_folder, &_online);
    SendWeek(Week{.registered = true, .balance = 100});
    Expand();
    const int32_t me = static_cast<int32_t>(Me().GetId());
    SendSequenced(193, Standings(3, 7, 12, 0, 1, 5, 0, 1,
                                 {{1, "One", 0, 2, 500, 0},
                                  {2, "Two", 1, 0, 400, -15},
                                  {me, "Me", 0, 0, 300, 16},
                                  {4, "Four"},
                                  {5, "Five"},
                                  {6, "Six", 0, 0, 100, 7},
                                  {7, "Seven"}}));
    Run(1.5);
    ASSERT_EQ(panel->GetRankingList()->GetRowCount(), 7);
    // The second argument is a null pointer passed only for its type, which picks the class of
    // child to collect. The row is fetched anew on each call because scrolling decides which rows
    // exist, and a missing row gives an empty list.
    auto children = [this](int row, auto kind) {
        std::vector<decltype(kind)> found;
        _QNGUIComponent* made = RankingRow(row);
        for (int j = 0; made != nullptr && j < made->GetSubviewCount(); ++j)
            if (auto* child = dynamic_cast<decltype(kind)>(made->GetSubview(j)))
                found.push_back(child);
        return found;
    };
    for (int row = 0; row < 7; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(children(row, static_cast<_QNPhoto*>(nullptr)).size(), row < 5 ? 1u : 0u) << "photos in the tall rows";
        int tints = 0;
        for (const _QNGUIStretchedImage* image : children(row, static_cast<_QNGUIStretchedImage*>(nullptr)))
        {
            const _QNGUIImage* piece = image->GetPiece(0);
            // An image without a first piece gets the default colour and so does not count as
            // tinted.
            const _QNColor c = piece ? piece->GetColor() : _QNColor{};
            tints += c.r == 255 && c.g == 234 && c.b == 0 && c.a == 60 ? 1 : 0;
        }
        EXPECT_EQ(tints, row == 2 ? 1 : 0) << "only the own row is tinted";
    }

    // Watch id 0: no eye; negative: a still eye; positive: a pulsing one.
    auto eye = [&](int row) -> _QNGUIButton* {
        // A photo can turn up among the row's buttons too, so it is passed over to reach the eye.
        for (_QNGUIButton* button : children(row, static_cast<_QNGUIButton*>(nullptr)))
            if (!dynamic_cast<_QNPhoto*>(button))
                return button;
        return nullptr;
    };
    EXPECT_EQ(eye(0), nullptr);
    ASSERT_NE(eye(1), nullptr);
    ASSERT_NE(eye(2), nullptr);
    ASSERT_NE(eye(5), nullptr) << "short rows watch too";
    // Brought into view first, as the samples below read how the eye is drawn over 30 frames.
    ScrollTo(eye(2));
    // Both start at full opacity and can only go down, so 1.0 at the end means that the eye did
    // not fade in any of the frames sampled over 1.5 seconds.
    float lowest[2] = {1.0f, 1.0f};
    for (int frame = 0; frame < 30; ++frame)
    {
        Run(0.05);
        lowest[0] = std::min(lowest[0], eye(1)->GetColorMultiplier()[3]);
        lowest[1] = std::min(lowest[1], eye(2)->GetColorMultiplier()[3]);
    }
    EXPECT_EQ(lowest[0], 1.0f) << "a finished game's eye stays still";
    EXPECT_LT(lowest[1], 0.9f) << "a running game's eye pulses";

    Written();
    Tap(eye(1));
    EXPECT_TRUE(Written().empty()) << "a finished game asks the server nothing";
    EXPECT_TRUE(previews.Asked("/preview?id=15", [this] { Run(0.05); }));
    Tap(eye(2));
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 37);
    EXPECT_EQ(written[0].second, (Bytes{16, 0, 0, 0}));
    // The answer's id differs from the 16 that was asked for, so the preview must follow the
    // server's answer.
    SendSequenced(52, RecordBody().Int(901));
    EXPECT_TRUE(previews.Asked("/preview?id=901", [this] { Run(0.05); }));
}

TEST_F(WeeklyPanel, HostileAnswersLeaveThePanelWorking)
{
    SendWeek(Week{.registered = true, .balance = 100});
    Expand();
    std::vector<std::pair<int32_t, RecordBody>> packets;
    const RecordBody whole = Standings(1, 2, 3, 4, 5, 6, 0, 1, {{1, "A"}, {2, "B"}}, true);
    const Bytes& all = whole.GetBytes();
    // Cuts the valid answer at every seventh byte, starting from an empty body, so that it ends in
    // the middle of different fields.
    for (std::size_t cut = 0; cut < all.size(); cut += 7)
        packets.emplace_back(193, RecordBody().Raw(Bytes(all.begin(), all.begin() + static_cast<long>(cut))));
    // Claims INT32_MAX players but holds a single entry, whose name is 65536 characters long.
    packets.emplace_back(193, RecordBody().Int(0).Int(0).Int(INT32_MAX).Int(0).Int(0).Int(0).Int(0).Int(0).Int(1)
                                  .Nested(1, Ranking({{1, std::string(64u << 10, 'x')}})));
    for (int32_t type : {191, 197, 200, 195})
    {
        // Each type gets an empty body, a single byte and then three Ints at the limits, so that
        // both missing and extreme values are read.
        packets.emplace_back(type, RecordBody());
        packets.emplace_back(type, RecordBody().Byte(1));
        packets.emplace_back(type, RecordBody().Int(INT32_MIN).Int(INT32_MAX).Int(INT32_MIN));
    }
    RecordBody huge;
    // A week with a name of 65536 characters, together with standings that claim INT32_MAX players
    // over an empty ranking.
    huge.Nested(1, Week{.name = std::string(64u << 10, 'w')}.Body())
        .Nested(1, RecordBody().Int(1).Int(0).Int(INT32_MAX).Int(0).Int(0).Int(0).Int(0).Int(0).Int(0).Nested(1, RecordBody()));
    packets.emplace_back(195, huge);
    // The seed is fixed, so every run sends the same noise, shared evenly between 193, 195 and
    // 197.
    std::mt19937 random(193);
    for (int i = 0; i < 12; ++i)
    {
        Bytes noise;
        for (int j = 0; j < 80; ++j)
            noise.push_back(static_cast<uint8_t>(random()));
        packets.emplace_back(i % 3 == 0 ? 193 : i % 3 == 1 ? 195 : 197, RecordBody().Raw(noise));
    }
    for (const auto& [type, body] : packets)
    {
        if (type == 193)
        {
            // A panel that already has its standings asks for none, so it is emptied and refreshed
            // before each 193. Otherwise only the first of them might be tested.
            panel->Clear();
            panel->SetChallenge(page->GetChallenge());
            panel->RefreshStandings();
        }
        SendSequenced(type, body);
        Run(0.2);
        // A 195 can open the challenge window. It is closed after each packet so that the next one
        // does not meet it.
        Manager().DestroyWindow(kWindowChallenge);
    }
    // INT32_MIN was among the balances sent, yet the record must not end up negative.
    EXPECT_GE(page->GetChallenge()->GetBalance(), 0);
    ExpectSessionLives();
}

}  // namespace
