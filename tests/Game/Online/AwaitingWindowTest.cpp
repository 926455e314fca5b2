/*
 * Feeds the quick game's waiting window with server frames, taps, keys and bus events, then checks
 * what it shows and what it sends back. Frame 35 opens or updates a search, 40 reports an
 * opponent, and 36 is the client's own cancel. Time moves on through Run, so the expected clock
 * texts depend on the seconds run before them, including the half second inside Open. Reading the
 * written frames also empties them, which is why some calls throw the result away: the next check
 * then sees just what was sent later.
 */
#include "OnlineScene.h"

#include "QNBackButton.h"
#include "QNBaseAlert.h"
#include "QNGUIImage.h"
#include "QNKeyCode.h"
#include "QNMessageAlertObject.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// The quick search's window as the server opens it, over the menu's lobby.
class WaitingWindow : public OnlineScene
{
protected:
    void SetUp() override
    {
        OnlineScene::SetUp();
        opened = &Count(kEventAwaitingMatchOpened);
        ASSERT_NE(OpenQuickPage(), nullptr);
        SendLobbyState({1, 5});
        // Entering the lobby writes frames of its own; they are dropped here so that they do not
        // count against the window.
        Written();
    }

    // The first search state of the checks: 90 s at most, 45 s expected, stake 100, Backgammon.
    void Open()
    {
        SendSequenced(35, SearchState(0, 90, 45000, 2, {1}));
        Run(0.5);
        ASSERT_NE(Window(), nullptr);
    }

    // Points at the live counter, so a test reads the count as it stands at the check and not as
    // it was in SetUp.
    BusCount* opened = nullptr;
};

// The body is spelled out in bytes instead of being built by SearchState, so the layout itself is
// pinned. Integers are little-endian: 5A is 90, and C8 AF 00 00 is 0xAFC8, which is 45000. Then
// come the stake index 2, a count of one variant, and variant 1.
TEST_F(WaitingWindow, TheFirstStateOpensTheWindowWithItsRows)
{
    // The exact body of the checks: continue 0, limit 90, expected 45000 ms, stake index 2, Backgammon.
    SendSequenced(35, RecordBody().Raw({0x00, 0x00, 0x00, 0x00, 0x5A, 0x00, 0x00, 0x00, 0xC8, 0xAF, 0x00, 0x00, 0x02,
                                        0x01, 0x01}));
    Run(0.5);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(opened->count, 1);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kAwaitingMatch);
    EXPECT_EQ(RowText(0), "00:00");
    EXPECT_EQ(RowText(1), "~00:45");
    EXPECT_EQ(RowText(2), "\u27F2100");
    EXPECT_STREQ(Window()->GetSubtitle()->GetText(), "Backgammon");
    EXPECT_EQ(Window()->GetTimeLimit(), 90);
    EXPECT_TRUE(Window()->IsSearching());
    Run(1.0);
    // The clock shows whole seconds: 0.5 + 1.0 = 1.5 s reads 00:01, and a further 60 s makes 61.5
    // s, read as 01:01.
    EXPECT_EQ(RowText(0), "00:01");
    Run(60.0);
    EXPECT_EQ(RowText(0), "01:01");
    EXPECT_TRUE(WrittenTypes().empty()) << "waiting sends nothing";
}

TEST_F(WaitingWindow, LaterStatesUpdateItAndALoweredStakeIsToldOnce)
{
    Open();
    Run(3.0);
    struct Step
    {
        int32_t resume;
        int bet;
        const char* stake;
        const char* elapsed;
        std::vector<std::string> toasts;
    };
    // The steps run in order on one window, and each starts from the stake the one before left.
    // With 3.5 s on the clock and 0.1 s a step, the first three stay below 4 s and show 00:03. The
    // trailing mark U+27F1 is expected just where the stake changed.
    const Step steps[] = {
        {1, 1, "\u27F250\u27F1", "00:03", {"Stake lowered to 50"}},
        {1, 1, "\u27F250", "00:03", {}},    // the same stake again: no toast, no mark
        {1, 9, "\u27F250", "00:03", {}},    // no such stake: the row stays
        {0, 4, "\u27F21000\u27F1", "00:00", {"Stake lowered to 1000"}},  // continue 0 counts afresh
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.bet);
        // Toasts of the previous step could still be up; removing them leaves only what this state
        // brings.
        Manager().DestroyToasts();
        SendSequenced(35, SearchState(step.resume, 90, 130000, step.bet, {0, 5}));
        Run(0.1);
        EXPECT_EQ(RowText(2), step.stake);
        EXPECT_EQ(RowText(0), step.elapsed);
        // 130000 ms is 130 s, shown as two minutes and ten seconds.
        EXPECT_EQ(RowText(1), "~02:10");
        EXPECT_EQ(ToastTexts(), step.toasts);
    }
    EXPECT_STREQ(Window()->GetSubtitle()->GetText(), "Narde, Nardegammon");
    EXPECT_EQ(opened->count, 1) << "one window, one opening";
}

// A template from the packs whose conversions do not fit the stake is shown as it stands.
const char* WrongTemplates(const char* key)
{
    // A std::string may not be built from a null pointer, so a null key is swapped for an empty
    // name before the comparison.
    const std::string name = key != nullptr ? key : "";
    if (name == "DecreasingTheBet")
        return "Lowered to %s, %d";
    return OnlineText(key);
}

TEST_F(WaitingWindow, ALoweredStakeTextThatDoesNotFitItsValueIsShownUnfilled)
{
    // The lookup is replaced before the stake is lowered, because the toast's template is fetched
    // through it. The template wants two values where the toast has one, so it must come out with
    // its conversions untouched.
    SetTextLookup(&WrongTemplates);
    Open();
    SendSequenced(35, SearchState(1, 90, 45000, 0, {1}));
    Run(0.1);
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"Lowered to %s, %d"});
    EXPECT_EQ(RowText(2), "\u27F210\u27F1");
}

// The limit is compared in whole seconds. After 0.5 + 90 s the clock stands at 90, which equals
// the limit and keeps the search alive; one second more makes it 91, and the cancel goes out.
TEST_F(WaitingWindow, TheLimitClosesTheSearchOnTheTickAfterIt)
{
    Open();
    Run(90.0);
    EXPECT_EQ(RowText(0), "01:30");
    EXPECT_NE(Window(), nullptr) << "elapsed equal to the limit does not time out";
    EXPECT_TRUE(WrittenTypes().empty());
    Run(1.0);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 36);
    // The cancel carries no body; its type alone says it all.
    EXPECT_TRUE(written[0].second.empty());
    Run(1.0);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kLobby) << "back where the search started";
    _QNBaseAlert* alert = Manager().GetAlert();
    ASSERT_NE(alert, nullptr);
    auto* model = static_cast<_QNMessageAlertObject*>(alert->GetModel());
    EXPECT_STREQ(model->GetTitle(), "AlertAttention");
    EXPECT_STREQ(model->GetText(), "TooLongAwaitingOpponent");
    EXPECT_STREQ(model->GetLeftButtonText(), "OK");
    // The extra seconds would bring out a second cancel if the time limit fired again after the
    // window had closed.
    Run(5.0);
    EXPECT_TRUE(WrittenTypes().empty()) << "exactly one cancel";
}

// The ways share one fixture, so each has to leave the menu back in the lobby with no window, or
// the next Open would start from a different state. Reading the written types at the end of a
// round also clears them for the next.
TEST_F(WaitingWindow, EveryWayOfClosingCancelsTheSearchOnce)
{
    struct Way
    {
        const char* name;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"back button", [this] { ui.TapOn(Window()->GetBackButton()); }},
        {"escape, twice", [this] {
             // The second press arrives while the window is already closing and must not send
             // another cancel.
             ui.Key(kKeyClose);
             ui.Key(kKeyClose);
         }},
        {"server attention", [] { g_QNEventBus->Post(kEventServerAttention, nullptr); }},
        {"invitation cancelled", [this] { SendSequenced(125, RecordBody()); }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        Open();
        Run(0.5);
        way.close();
        Run(1.0);
        EXPECT_EQ(Window(), nullptr);
        EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{36});
        EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kLobby);
    }
}

// The opponent arrives 6.5 s into the search. The wait that follows, 0.1 + 0.5 + 10 + 100 s,
// passes both the minute after the opponent and the 90 s limit, so one run shows that the limit no
// longer closes the window and that the back button returns.
TEST_F(WaitingWindow, AFoundOpponentLocksTheWindowUntilTheMatchOrAMinute)
{
    Open();
    Run(6.0);
    SendSequenced(40, RecordBody().Int(100));
    Run(0.1);
    EXPECT_EQ(RowText(2), "\u27F2100");
    _QNGUITextBox* stake = Window()->GetRowText(2);
    // The pop is a short animation: it is caught 0.1 s after the frame and must be back at normal
    // scale half a second later.
    EXPECT_GT(stake->GetScaleX(), 1.2f) << "the stake pops";
    Run(0.5);
    EXPECT_FLOAT_EQ(stake->GetScaleX(), 1.0f);
    EXPECT_FALSE(Window()->GetBackButton()->_enabled);
    EXPECT_EQ(Window()->GetViewNumber(), 1) << "the spyglass found the opponent";
    EXPECT_EQ(Window()->GetSpyglassState(), _QNAwaitingMatchWindow::kWander);
    Run(10.0);
    EXPECT_EQ(Window()->GetViewNumber(), 1) << "and stays on him";

    // Nothing leaves it now: neither the back button, the close key nor the time limit.
    ui.TapOn(Window()->GetBackButton());
    ui.Key(kKeyClose);
    Run(100.0);
    EXPECT_NE(Window(), nullptr);
    // The tap and the key above were refused outright, not stored up to be sent as a cancel later.
    EXPECT_TRUE(WrittenTypes().empty());
    // A minute after the opponent without a match, the player may leave again.
    ASSERT_TRUE(Window()->GetBackButton()->_enabled);
    ui.TapOn(Window()->GetBackButton());
    Run(1.0);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{36});
}

TEST_F(WaitingWindow, TheMatchStartingDestroysTheWindowWithoutACancel)
{
    Open();
    SendSequenced(40, RecordBody().Int(100));
    Run(0.5);
    // The board screen replaces the menu when the match starts.
    _QNGUIManager::SetScreenFactory(kScreenBoard, [] { return new _QNBaseScreen(); });
    // The factory has to be registered before the switch, since the manager creates the new screen
    // through it. A bare base screen is enough, as the test is about what leaves with the menu.
    Manager().SwitchScreen(kScreenBoard);
    Run(1.0);
    EXPECT_EQ(Manager()._currentKind, kScreenBoard);
    EXPECT_EQ(Manager().GetAwaitingMatchWindow(), nullptr);
    // The lobby the search kept entered leaves with the menu; the search is not cancelled.
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{32});
}

// Unlike a cancel, which returns to the lobby, a disconnection goes back to the menu's first
// state. That makes the next tap on play enter the lobby afresh and send 30 again.
TEST_F(WaitingWindow, ALostConnectionEndsTheSearchAndTheLobbyIsEnteredAgainAfterIt)
{
    Open();
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    Run(1.0);
    EXPECT_EQ(Window(), nullptr);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kMenu);
    Written();
    // Signed in again, the player opens the lobby: the server hears of it anew.
    ui.TapOn(GetMenuScreen()->GetPlayButton());
    Run(0.5);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{30});
}

// One tap changes three things together: the stored option, the button's picture and the server's
// copy through frame 41, whose single byte is the new state. The toast belongs to locking alone.
TEST_F(WaitingWindow, TheBetLockIsSentAndToldWhenLocked)
{
    Open();
    ASSERT_FALSE(ui.config._betLock);
    ui.TapOn(Window()->GetBetLockButton());
    Run(0.1);
    EXPECT_TRUE(ui.config._betLock);
    EXPECT_EQ(Window()->GetBetLockButton()->GetImageLayer()->GetImageName(), "button_bet_lock.png");
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"BetLock"});
    auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(int32_t{41}, Bytes{0x01}));

    Manager().DestroyToasts();
    Run(0.6);  // past the tap guard
    ui.TapOn(Window()->GetBetLockButton());
    Run(0.1);
    EXPECT_FALSE(ui.config._betLock);
    EXPECT_EQ(Window()->GetBetLockButton()->GetImageLayer()->GetImageName(), "button_bet_unlock.png");
    EXPECT_TRUE(ToastTexts().empty());
    written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(int32_t{41}, Bytes{0x00}));
}

// Open announces variant 1 in all three cases, yet the allowed tips differ, so the choice follows
// the enabled variants in the config and not the frame's list.
TEST_F(WaitingWindow, TipsNeverRepeatAndFollowTheVariants)
{
    struct Case
    {
        std::vector<int> enabled;
        std::set<int> allowed;
    };
    std::set<int> general, others, narde;
    for (int tip = 23; tip <= 59; ++tip)
        general.insert(tip);
    for (int tip = 1; tip <= 7; ++tip)
        others.insert(tip);
    for (int tip = 8; tip <= 22; ++tip)
        narde.insert(tip);
    // The first set is taken by value, so joining leaves the three base sets unchanged for the
    // next case.
    auto join = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {{1}, join(general, others)},
        {{0, 5}, join(general, narde)},
        {{5, 1}, join(join(general, narde), others)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.enabled));
        ui.config._quickGameVariants = {0, 1, 5};
        ui.config._enabledVariants = c.enabled;
        Open();
        std::set<int> seen;
        // The last tip is static and outlives a window, so it is read after Open and the first tap
        // is compared with the tip already on show.
        int last = _QNAwaitingMatchWindow::GetLastTip();
        // The largest case allows 37 + 15 + 7 = 59 tips, so 1000 taps give each about 17 turns on
        // average, enough to expect the whole set to be seen.
        for (int i = 0; i < 1000; ++i)
        {
            ui.TapOn(Window()->GetTipFrame());
            const int tip = _QNAwaitingMatchWindow::GetLastTip();
            ASSERT_NE(tip, last);
            last = tip;
            seen.insert(tip);
            EXPECT_STREQ(Window()->GetTip()->GetText(), ("game_tips_" + std::to_string(tip)).c_str());
        }
        EXPECT_EQ(seen, c.allowed);
        ui.Key(kKeyClose);
        Run(1.0);
        Written();
    }
}

TEST_F(WaitingWindow, TheSpyglassShowsItsViewsAndWandersWithinItsMargin)
{
    Open();
    _QNAwaitingMatchWindow* window = Window();
    const float su = window->GetViewExtent()[0], sv = window->GetViewExtent()[1];
    ASSERT_GT(su, 0.0f);
    ASSERT_LT(su, 0.5f);
    ASSERT_LT(sv, 1.0f / 3.0f);
    struct Case
    {
        int view;
        float dx, dy;
        int shown;        // the view that results
        float u, v;       // the cell's corner
    };
    // The views lie in two columns and three rows, numbered from 1 along each row. View 4 has
    // column (4 - 1) % 2 = 1 and row (4 - 1) / 2 = 1, so its corner is 0.5, 1/3. The order of the
    // cases matters: 7 and 0 are refused and expect 6 because 6 was set just before them.
    const Case cases[] = {
        {1, 0.0f, 0.0f, 1, 0.0f, 0.0f},
        {2, 0.01f, -0.02f, 2, 0.5f, 0.0f},
        {3, 0.0f, 0.0f, 3, 0.0f, 1.0f / 3.0f},
        {4, -0.04f, 0.04f, 4, 0.5f, 1.0f / 3.0f},
        {5, 0.0f, 0.0f, 5, 0.0f, 2.0f / 3.0f},
        {6, 0.03f, 0.0f, 6, 0.5f, 2.0f / 3.0f},
        {7, 0.0f, 0.0f, 6, 0.5f, 2.0f / 3.0f},  // no such view: the last one stays
        {0, 0.0f, 0.0f, 6, 0.5f, 2.0f / 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.view);
        window->SetView(c.view, c.dx, c.dy);
        EXPECT_EQ(window->GetViewNumber(), c.shown);
        if (c.view != c.shown)
            continue;
        const float* rect = window->GetView()->GetTextureRect();
        // The picture is inset by 0.04 of its extent at the near edge and is 0.96 of it wide, so
        // its far edge falls on the full extent. The offset shifts both edges alike.
        EXPECT_NEAR(rect[0], c.u + c.dx + 0.04f * su, 1e-5f);
        EXPECT_NEAR(rect[1], c.v + c.dy + 0.04f * sv, 1e-5f);
        EXPECT_NEAR(rect[2] - rect[0], 0.96f * su, 1e-5f);
        EXPECT_NEAR(rect[3] - rect[1], 0.96f * sv, 1e-5f);
    }

    // Wandering stays within 0.04 of the view's place; after 5 s it pans to another view (never
    // the opponent's), the blur showing while it pans.
    window->SetView(3, 0.0f, 0.0f);
    std::set<int> views{3};
    bool blurred = false;
    // 600 frames of 0.05 s make 30 s, time for several pans at 5 s of wandering each, yet well
    // under the 90 s limit, so the window pointer taken at the start stays usable.
    for (int frame = 0; frame < 600; ++frame)
    {
        Run(0.05);
        // The margin is checked while wandering only; the other states are used to catch the blur.
        if (window->GetSpyglassState() == _QNAwaitingMatchWindow::kWander)
        {
            EXPECT_LE(std::fabs(window->GetViewOffsetX()), 0.04f + 1e-6f);
            EXPECT_LE(std::fabs(window->GetViewOffsetY()), 0.04f + 1e-6f);
        }
        else
            blurred |= window->GetBlur()->_visible;
        views.insert(window->GetViewNumber());
    }
    EXPECT_TRUE(blurred);
    EXPECT_GE(views.size(), 3u);
    EXPECT_EQ(views.count(1), 0u);
}

// The announced count is not relied on: reading stops where the body ends and keeps the variants
// found, in their order. The negative expected time of -5 ms is shown as zero, and stake index 3
// gives 500.
TEST_F(WaitingWindow, ACutStateIsReadAsFarAsItGoes)
{
    // 255 variants announced, two present.
    SendSequenced(35, RecordBody().Int(0).Int(90).Int(-5).Byte(3).Byte(255).Byte(1).Byte(0));
    Run(0.5);
    ASSERT_NE(Window(), nullptr);
    EXPECT_STREQ(Window()->GetSubtitle()->GetText(), "Backgammon, Narde");
    EXPECT_EQ(RowText(1), "~00:00");
    EXPECT_EQ(RowText(2), "\u27F2500");
    // An opponent found without any window is no one's business.
    ui.Key(kKeyClose);
    Run(1.0);
    SendSequenced(40, RecordBody().Int(100));
    Run(0.3);
    EXPECT_EQ(Window(), nullptr);
    // Neither the short body nor the opponent without a window may cost the player the connection.
    ExpectSessionLives();
}

}  // namespace
