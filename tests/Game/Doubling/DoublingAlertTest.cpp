// The answer to a networked opponent's double, from the received offer to the answer it sends.

#include "../ShownTexts.h"
#include "DoublingScene.h"

#include "QNFont.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNTimerManager.h"
#include "RenderHost.h"

#include <gtest/gtest.h>

// Storage for the static members the scene headers declare. Scene::SetUp points `sent` at the
// fixture's own list and TearDown sets it back to null, so a game sending outside a test records
// nothing.
ScreenScene* ScreenScene::current = nullptr;
std::vector<doubling::Sent>* doubling::SendingGame::sent = nullptr;

namespace {

using namespace doubling;

// U+23F3 in UTF-8, the same code point the glyph check looks up in font "2".
const std::string kHourglass = "\xE2\x8F\xB3";

_QNOnlinePlayer* Online(int id, const char* name)
{
    auto* player = new _QNOnlinePlayer;
    player->SetId(id);
    player->SetName(name);
    return player;
}

struct DoublingAlert : Scene
{
    explicit DoublingAlert(int width = 569, int height = 320, bool tablet = false) : Scene(width, height, tablet) {}

    // An online match with this device's player on side 0 that reached the opponent's second
    // turn, every event received as from the server; then the opponent's offer, made `usedUp`
    // seconds of answer time ago.
    void OfferFromOpponent(float usedUp)
    {
        // A test may call this several times, so an alert left from the previous offer goes before
        // the new game is made.
        manager->ClearAlerts();
        ASSERT_NE(CreateGame([] { return std::make_unique<SendingGame>(); }, _QNGameMode::Online, nullptr, false),
                  nullptr);
        _QNMatch& match = *g_QNGame->GetMatch();
        // The players the new game came with are deleted here, because the two assignments below
        // overwrite the pointers to them. Both online players must be in place before Start().
        for (_QNBasePlayer*& player : match._players)
            delete player;
        match._players[0] = Online(11, "Ann");
        match._players[1] = Online(12, "Bob");
        match._localSide = 0;
        match._matchLength = 5;
        match.Start();
        Run(0.5f);
        // Stamps the event with the present clock, hands it to the match and runs frames. The wait
        // matters: the queue promotes an event strictly after its time, so nothing is applied
        // until the clock has moved on.
        auto receive = [&](_QNBaseGameEvent* event, int side, float wait) {
            event->_time = g_QNGameTime->clock;
            event->_side = side;
            match.ReceiveEvent(event);
            Run(wait);
        };
        auto* start = new _QNStartEvent;
        start->_openingDice = {6, 1};
        receive(start, 0, 1.0f);
        receive(new _QNThrowingEvent, 0, 0.2f);
        receive(new _QNThrowingEvent, 1, 2.0f);
        auto* firstTurn = new _QNNewTurnEvent;
        firstTurn->_die1 = 6;
        firstTurn->_die2 = 1;
        receive(firstTurn, 0, 1.0f);
        auto* moves = new _QNChipMoveEvent;
        // The third number of each move is the die it spends: 12 - 6 = 6 and 7 - 6 = 1, which uses
        // up the whole throw.
        moves->_moves = {{12, 6, 6}, {7, 6, 1}};
        receive(moves, 0, 2.0f);
        receive(new _QNEndTurnEvent, 0, 1.0f);
        auto* secondTurn = new _QNNewTurnEvent;
        secondTurn->_die1 = 3;
        secondTurn->_die2 = 2;
        receive(secondTurn, 1, 1.0f);
        ASSERT_EQ(Round().GetSideToMove(), 1);
        // Drops whatever the set-up turns sent, so that a test finds nothing but the answer to the
        // offer.
        sent.clear();
        // The round takes the seconds past the first five of grace as used up.
        auto* offer = new _QNDoublingEvent;
        // With usedUp = 7 the offer is stamped 12 seconds back; less the 5 of grace, 7 of the 20
        // seconds are gone and 13 are left.
        offer->_time = g_QNGameTime->clock - usedUp - 5.0f;
        offer->_side = 1;
        match.ReceiveEvent(offer);
        // A single frame applies the offer and brings up the alert. Tests that time the countdown
        // must add this 0.01 s to their own waits.
        Run(0.01f);
        ASSERT_TRUE(Round().GetCube()._offered);
    }

    _QNGameRound& Round() const { return *g_QNGame->GetMatch()->GetRound(); }
    // Null when no alert is shown or when the shown one is of another type.
    _QNDoublingAlert* Alert() const { return dynamic_cast<_QNDoublingAlert*>(manager->GetAlert()); }
    // An empty string stands for no alert or no text, so a comparison fails with a message instead
    // of dereferencing null.
    std::string Countdown() const
    {
        const _QNGUITextBox* text = Alert() ? Alert()->GetCountdownText() : nullptr;
        return text && text->GetText() ? text->GetText() : "";
    }
    // The picture, its texts the table's and reading on what they are drawn on.
    ::testing::AssertionResult Looks(const char* name)
    {
        // A zero-time update settles the components without advancing them, and the clear to
        // opaque black keeps earlier frames out of the pixels compared.
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        ::testing::AssertionResult picture = MatchesReference(
            host.Pixels(), host.Render().PixelWidth(), host.Render().PixelHeight(), "Game/Doubling", name);
        return picture ? ReadsWell(*gui, host.Render()) : picture;
    }
    // What an accepted double leaves: the answer sent, the cube doubled and owned by this side.
    void ExpectAccepted()
    {
        // Comparing the whole list also proves that the answer went out exactly once.
        EXPECT_EQ(sent, (std::vector<Sent>{{_QNGameEventKind::ResultDoubling, 0, true}}));
        EXPECT_EQ(Round().GetCube()._value, 2);
        // The last doubler is the side that offered, 1, not the side that accepted.
        EXPECT_EQ(Round().GetCube()._lastDoubler, 1);
        EXPECT_FALSE(Round().GetCube()._offered);
    }
};

struct TabletDoublingAlert : DoublingAlert
{
    TabletDoublingAlert() : DoublingAlert(1024, 768, true) {}
};

TEST_F(DoublingAlert, TheReceivedOfferAsksWithTheCountdownAboveAccept)
{
    OfferFromOpponent(7.0f);
    _QNDoublingAlert* alert = Alert();
    ASSERT_NE(alert, nullptr) << "the queue makes the registered view for flag 0x8000";
    const std::uint64_t bits = kAlertDoubling | kAlertUnique | kAlertSmallWindow | kAlertMessage;
    EXPECT_EQ(alert->GetModel()->GetFlags() & bits, 0x8082u);
    EXPECT_STREQ(alert->GetModel()->GetRightButtonText(), English("Accept"));
    EXPECT_STREQ(alert->GetModel()->GetLeftButtonText(), English("Decline"));
    const _QNGUITextBox* countdown = alert->GetCountdownText();
    ASSERT_NE(countdown, nullptr);
    const _QNGreenButton* accept = alert->GetRightButton();
    // The margins below can be compared because both components share a parent; with a bottom
    // anchor a larger margin lies higher, so the text sits 2 above the button's top edge.
    EXPECT_EQ(countdown->GetParent(), accept->GetParent());
    EXPECT_EQ(countdown->GetLayoutFlags(), kLayoutLeft | kLayoutBottom);
    EXPECT_EQ(countdown->GetMarginX(), accept->GetMarginX());
    EXPECT_EQ(countdown->GetMarginY(), accept->GetMarginY() + accept->GetHeight() + 2.0f);
    EXPECT_EQ(countdown->GetWidth(), accept->GetWidth());
    EXPECT_EQ(countdown->GetHeight(), 12.0f);
    // The hourglass is drawn by font "2" (the emoji merged into it), not its fallback.
    ASSERT_NE(FindFont("2"), nullptr);
    EXPECT_NE(FindFont("2")->FindGlyph(0x23F3), nullptr);
    EXPECT_TRUE(FindFont("2")->CanRender(Countdown().c_str()));
}

TEST_F(DoublingAlert, LooksOnAPhone)
{
    OfferFromOpponent(7.0f);
    // Less than a second in total, so the first tick has not come and the text still shows the
    // starting 13.
    Run(0.6f);
    EXPECT_EQ(Countdown(), kHourglass + "00:13");
    EXPECT_TRUE(Looks("doubling_alert_phone"));
}

TEST_F(TabletDoublingAlert, LooksOnATablet)
{
    OfferFromOpponent(7.0f);
    Run(0.6f);
    ASSERT_NE(Alert(), nullptr);
    EXPECT_EQ(Alert()->GetCountdownText()->GetHeight(), 16.0f);
    EXPECT_TRUE(Looks("doubling_alert_tablet"));
}

TEST_F(DoublingAlert, TheCountdownStartsFromTheAnswerTimeLeft)
{
    // The time left is 20 minus usedUp, held between 0 and 20: -3 still shows 20 and 31 shows 0.
    // Rows with one second or less end in acceptance at the first tick.
    const struct
    {
        float usedUp;
        const char* shown;
        const char* secondLater;  // null: accepted by then
    } cases[] = {
        {7.0f, "00:13", "00:12"},
        {0.0f, "00:20", "00:19"},
        {-3.0f, "00:20", "00:19"},
        {19.0f, "00:01", nullptr},
        {20.0f, "00:00", nullptr},
        {31.0f, "00:00", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.usedUp);
        OfferFromOpponent(c.usedUp);
        ASSERT_NE(Alert(), nullptr);
        EXPECT_EQ(Countdown(), kHourglass + c.shown);
        EXPECT_TRUE(sent.empty());
        // With the frame already run this makes 0.99 s, and the next wait takes it to 1.03 s, past
        // the first tick. Even an offer whose time has run out waits for that tick.
        Run(0.98f);
        EXPECT_TRUE(sent.empty()) << "nothing before the first second";
        Run(0.04f);
        if (c.secondLater)
        {
            EXPECT_EQ(Countdown(), kHourglass + c.secondLater);
            EXPECT_TRUE(sent.empty());
        }
        else
            ExpectAccepted();
    }
}

TEST_F(DoublingAlert, SilenceForTheWholeTimeAcceptsExactlyAsAcceptDoes)
{
    // Pressed.
    OfferFromOpponent(0.0f);
    SimulateClick(Alert()->GetRightButton());
    Run(1.0f);
    ExpectAccepted();
    EXPECT_EQ(manager->GetAlert(), nullptr);
    const auto& pressedHistory = g_QNGame->GetMatch()->GetEventQueue().GetHistory();
    // The kinds are copied out now because the next offer builds a new game, while the history
    // reference belongs to this game's match.
    std::vector<int> pressed;
    for (const auto& event : pressedHistory)
        pressed.push_back(event->_kind);

    // Silence: just short of the twentieth second nothing is answered, then the same answer goes.
    OfferFromOpponent(0.0f);
    // 18.99 s after the offer 18 ticks have passed, 20 - 18 = 2. One second later 19 have, and the
    // last 0.04 s crosses the twentieth.
    Run(18.98f);
    EXPECT_EQ(Countdown(), kHourglass + "00:02");
    Run(1.0f);
    EXPECT_EQ(Countdown(), kHourglass + "00:01");
    EXPECT_TRUE(sent.empty());
    _QNDoublingAlert* alert = Alert();
    Run(0.04f);
    ExpectAccepted();
    // The pointer is still valid here: the alert is closing and is deleted during the run below.
    EXPECT_FALSE(alert->GetTickTimer().IsActive());
    Run(1.0f);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    std::vector<int> silent;
    for (const auto& event : g_QNGame->GetMatch()->GetEventQueue().GetHistory())
        silent.push_back(event->_kind);
    EXPECT_EQ(silent, pressed);
}

TEST_F(DoublingAlert, DeclineFirstStopsTheCountdown)
{
    OfferFromOpponent(7.0f);
    Run(5.0f);
    // 13 seconds were left and five ticks have passed.
    EXPECT_EQ(Countdown(), kHourglass + "00:08");
    _QNDoublingAlert* alert = Alert();
    SimulateClick(alert->GetLeftButton());
    EXPECT_FALSE(alert->GetTickTimer().IsActive());
    EXPECT_EQ(Countdown(), kHourglass + "00:08");
    // Far longer than the 8 seconds left, so a countdown still running would add an acceptance to
    // the list.
    Run(30.0f);
    EXPECT_EQ(sent, (std::vector<Sent>{{_QNGameEventKind::ResultDoubling, 0, false}}));
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_EQ(Round().GetCube()._value, 1);
}

// The time-out answers from inside the timer's callback: the alert must outlive the answer it
// gives, and an answer that deletes it must find nothing touched afterwards (ASan).
TEST_F(DoublingAlert, TheTimeOutsAnswerRunsBeforeTheAlertIsDeleted)
{
    // No game or offer stands behind this model, so the countdown has no time left and answers at
    // its first tick, just after one second.
    _QNMessageAlertObject* model = Model(0x8082, "Decline", "Accept", "Bob doubles");
    model->SetId(19);
    manager->EnqueueAlert(model);
    _QNBaseAlert* alert = manager->GetAlert();
    ASSERT_NE(dynamic_cast<_QNDoublingAlert*>(alert), nullptr);
    Run(1.02f);
    ASSERT_EQ(answers.tags, std::vector<int>{_QNBaseAlert::kRightTag});
    EXPECT_EQ(answers.shown, std::vector<const _QNBaseAlert*>{alert}) << "still the shown alert while it answers";
    EXPECT_EQ(manager->GetAlert(), alert) << "closing, not yet deleted";
    Run(1.0f);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_EQ(answers.tags.size(), 1u);

    // An answer that clears the alerts deletes it inside its own timer callback.
    answers.tags.clear();
    // Runs as the answer is given, so the alert is destroyed while its own timer callback is still
    // on the stack.
    answers.then = [this](int) { manager->ClearAlerts(); };
    model = Model(0x8082, "Decline", "Accept", "Bob doubles");
    model->SetId(20);
    manager->EnqueueAlert(model);
    // Counted while the alert's timer is running. The local name hides the fixture's `timers`,
    // hence the `this->`.
    const std::size_t timers = this->timers.GetTimerCount();
    Run(1.02f);
    EXPECT_EQ(answers.tags, std::vector<int>{_QNBaseAlert::kRightTag});
    EXPECT_EQ(manager->GetAlert(), nullptr);
    Run(0.02f);
    EXPECT_LT(this->timers.GetTimerCount(), timers) << "its timer is swept";
    answers.then = nullptr;
}

TEST_F(DoublingAlert, ACountdownThatEndsBeforeTheButtonsExistAcceptsOnceShown)
{
    _QNMessageAlertObject* model = Model(0x8082, "Decline", "Accept", "Bob doubles");
    model->SetId(18);
    // Made directly, past the manager's queue, so the countdown runs out while neither buttons nor
    // text have been built. BuildUI() and Show() must then be called by hand, in that order.
    std::unique_ptr<_QNBaseAlert> early(_QNDoublingAlert::Make(model));
    Run(3.0f);
    EXPECT_TRUE(answers.tags.empty()) << "no button to tap yet";
    // Ownership is given up before Show(), since the manager deletes the alert after it closes and
    // a unique_ptr would delete it again.
    _QNBaseAlert* alert = early.release();
    alert->BuildUI();
    alert->Show();
    // No frame runs between Show() and this check, so the overdue answer is given within Show()
    // itself.
    EXPECT_EQ(answers.tags, std::vector<int>{_QNBaseAlert::kRightTag});
    EXPECT_EQ(static_cast<_QNDoublingAlert*>(alert)->GetCountdownText()->GetText(), kHourglass + "00:00");
    // Closed and deleted by the manager once its close animation ended.
    Run(1.0f);
    EXPECT_FALSE(OnLayer(kLayerOverlay, alert));
    EXPECT_EQ(answers.tags.size(), 1u);
}

}  // namespace
