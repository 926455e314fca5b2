// The menu and its buttons on the fake game server's signals: requests become alerts whose answer
// confirms them, the sale badge on the shop and the holiday lamp.

#include "MenuScene.h"
#include "ServerFixture.h"

#include "QNBackButton.h"
#include "QNBaseScreen.h"
#include "QNBlinkEffect.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNHolidayGiftSignal.h"
#include "QNLampButton.h"
#include "QNMenuButtonSet.h"
#include "QNRequestSignal.h"
#include "QNShowPresenter.h"

#include <cstring>
#include <string>

namespace {

// The menu's alerts, recorded.
struct RecordedAlerts : _QNMenuAlerts
{
    struct Shown
    {
        std::string title, text, left, right;
        int flags;
        // Kept rather than called on arrival, so a test decides when the player answers and an
        // alert can stay open while the same request comes again.
        std::function<void(int)> answer;
    };
    std::vector<Shown> shown;
    void ShowMessage(const char* title, const char* text, const char* left, const char* right, int flags,
                     std::function<void(int)> answer) override
    {
        shown.push_back({title, text, left, right, flags, std::move(answer)});
    }
    // Does nothing, so recorded alerts survive a clearing by the menu; a test that counts afresh
    // empties `shown` itself.
    void Clear() override {}
};

// The templates the alerts fill; other keys stand for themselves.
const char* Templates(const char* key)
{
    // Static because callers get a pointer into these strings, which must outlive the call.
    // Placeholders need not follow the order of the data: a request carrying 200 and then "Bob"
    // has to read "Bob came: 200".
    static const std::map<std::string, std::string> kTexts = {
        {"RegistrationBonus", "Signed up: %d"},
        {"InvitationBonus", "%s came: %d"},
        {"RegistrationReferrerBonus", "Invited by %s: %d"},
        {"ChallengeResultWin", "%s over: %d of %d"},
        {"ChallengeResultLose", "%s over: lost"},
    };
    // A null key is looked up as "", which the table lacks, so it gives nullptr like any other
    // absent key.
    const auto it = kTexts.find(key != nullptr ? key : "");
    return it != kTexts.end() ? it->second.c_str() : nullptr;
}

class MenuSignalsTest : public ServerTest
{
protected:
    // The base comes first because it provides `_client`. The frames of the log-in are discarded
    // last, so Written() later returns only what the test itself caused.
    void SetUp() override
    {
        ServerTest::SetUp();
        SetTextLookup(&Templates);
        g_QNNetworkClient = _client;
        Manager().Load();
        ui.Start();
        _QNMenuScreen::SetAlerts(&alerts);
        LogIn();
        _server->DiscardFrames();
    }
    // The alerts are detached because the menu class holds a static pointer to a member of this
    // fixture. The GUI stops while the global client is still set.
    void TearDown() override
    {
        _QNMenuScreen::SetAlerts(nullptr);
        ui.Stop();
        g_QNNetworkClient = nullptr;
        ServerTest::TearDown();
    }

    // The clocks, the sockets, the timers and the GUI in frames of 0.05 s.
    void Run(double seconds)
    {
        // The margin absorbs rounding in the summed steps: six times 0.05 may land just below 0.3,
        // and without it Run(0.3) could then take a seventh frame.
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            Advance(0.05);
            ui.Step(0.05f);
        }
    }
    _QNMenuScreen* StartMenu()
    {
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        return GetMenuScreen();
    }
    // Its two frames let the client read the packet and the menu react, so callers can check at
    // once. They also count against the end time in the record.
    void Signal(const RecordBody& record)
    {
        SendSequenced(132, RecordBody().Int(1).Nested(0, record));
        Run(0.1);
    }
    // The leading number picks the signal: 3 here, 1 for the sale and 4 for the lamp's gift. The
    // time after it lies 600 s ahead, far beyond what a test runs.
    void Request(int64_t id, int32_t kind, const RecordBody& data)
    {
        Signal(RecordBody().Int(3).Long(CurrentTime() + 600).Long(id).Int(kind).Nested(0, data));
    }
    // The bodies of the frames of a type the client wrote meanwhile.
    std::vector<Bytes> Written(int32_t type)
    {
        Settle();
        std::vector<Bytes> bodies;
        // Empties the whole queue, so frames of other types are dropped too and a second call sees
        // only newer ones. Read one type per step.
        while (_server->PendingFrames() > 0)
        {
            const Bytes frame = Next();
            // The body starts after the 12 bytes of frame header.
            if (FrameReader(frame, false).Type() == type)
                bodies.emplace_back(frame.begin() + 12, frame.end());
        }
        return bodies;
    }
    // Null when the manager holds no request, which is how the tests see that a confirmed one is
    // gone.
    _QNRequestSignal* PendingRequest()
    {
        return dynamic_cast<_QNRequestSignal*>(Manager().FindSignal(_QNBaseSignal::kSignalRequest));
    }

    MenuGui ui{false};
    RecordedAlerts alerts;
};

TEST_F(MenuSignalsTest, RequestsBecomeAlertsWhoseAnswerConfirmsThem)
{
    ASSERT_NE(StartMenu(), nullptr);
    struct Case
    {
        int32_t kind;
        RecordBody data;
        const char *title, *text, *button;
        int flags;
    };
    // The two challenges differ in their numbers: with 0 at the end the text is the lost one with
    // "OK", with 40 and 100 it is "40 of 100" with "Get".
    const Case cases[] = {
        {0, RecordBody().Int(500), "AlertCongrats", "Signed up: 500", "Get", 0x804},
        {1, RecordBody().Int(200).String("Bob"), "AlertCongrats", "Bob came: 200", "Get", 0x804},
        {4, RecordBody().Int(300).String("Cid"), "AlertCongrats", "Invited by Cid: 300", "Get", 0x804},
        {3, RecordBody().String("Ann").Int(0).Int(2).Int(0), "AlertChallenge", "Ann over: lost", "OK", 0x284},
        {3, RecordBody().String("Ann").Int(0).Int(40).Int(100), "AlertChallenge", "Ann over: 40 of 100", "Get", 0x884},
    };
    // Raised before each request, so the cases use 71 to 75 and no confirmation can be taken for
    // another's. The ids must stay below 256 to fit the single byte compared below.
    int64_t id = 70;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        alerts.shown.clear();
        Request(++id, c.kind, c.data);
        ASSERT_EQ(alerts.shown.size(), 1u);
        const RecordedAlerts::Shown& alert = alerts.shown[0];
        EXPECT_EQ(alert.title, c.title);
        EXPECT_EQ(alert.text, c.text);
        EXPECT_EQ(alert.left, c.button);
        EXPECT_EQ(alert.right, "");
        EXPECT_EQ(alert.flags, c.flags);
        ASSERT_NE(PendingRequest(), nullptr);
        EXPECT_TRUE(PendingRequest()->IsShown());
        // The same request again is not shown twice.
        Request(id, c.kind, c.data);
        EXPECT_EQ(alerts.shown.size(), 1u);

        alert.answer(0);
        // The confirmation is the id alone as eight little-endian bytes: 71 gives 71 and seven
        // zeros.
        const Bytes expected = {uint8_t(id), 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(Written(_QNRequestSignal::kPacketConfirm), std::vector<Bytes>{expected});
        EXPECT_EQ(PendingRequest(), nullptr);
    }

    // Kinds the menu does not show stay unmarked and unconfirmed.
    alerts.shown.clear();
    // Nobody answers here, so a confirmation in the queue could only come from the menu acting on
    // its own.
    for (int32_t kind : {2, 6, 9})
    {
        Request(++id, kind, RecordBody().String("x"));
        ASSERT_NE(PendingRequest(), nullptr);
        EXPECT_FALSE(PendingRequest()->IsShown());
    }
    EXPECT_TRUE(alerts.shown.empty());
    EXPECT_TRUE(Written(_QNRequestSignal::kPacketConfirm).empty());
    ExpectSessionLives();
}

TEST_F(MenuSignalsTest, AGiftIsAOnePagePresenterWhoseButtonConfirmsIt)
{
    // Must be set before the request, since the presenter is made through it. It is static, so the
    // test clears it at the end for those that follow.
    _QNGUIManager::SetPresenterFactory(&_QNShowPresenter::Create);
    ASSERT_NE(StartMenu(), nullptr);
    Request(81, _QNRequestSignal::kGift, RecordBody().String("gift_picture"));
    // The cast relies on the factory above, which makes presenters of this type.
    auto* presenter = static_cast<_QNShowPresenter*>(ui.manager->GetPresenter());
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->GetPageCount(), 1);
    EXPECT_TRUE(presenter->GetDots().empty());
    EXPECT_FALSE(presenter->GetCloseButton()->_visible);
    ASSERT_NE(presenter->GetActionButton(), nullptr);
    EXPECT_STREQ(presenter->GetActionButton()->GetCaptionLayer()->GetText(), "GetGift");
    ASSERT_NE(PendingRequest(), nullptr);
    EXPECT_TRUE(PendingRequest()->IsShown());
    EXPECT_TRUE(alerts.shown.empty());

    SimulateClick(presenter->GetActionButton());
    const Bytes expected = {81, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Written(_QNRequestSignal::kPacketConfirm), std::vector<Bytes>{expected});
    Run(0.5);
    EXPECT_EQ(ui.manager->GetPresenter(), nullptr);
    _QNGUIManager::SetPresenterFactory(nullptr);
    ExpectSessionLives();
}

TEST_F(MenuSignalsTest, ARequestThatCameBeforeTheMenuShowsWithIt)
{
    // No menu exists yet, so the manager has to keep the request until StartMenu() brings up the
    // screen that shows it.
    Request(5, 3, RecordBody().String("Ann").Int(0).Int(2).Int(0));
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].text, "Ann over: lost");

    // Another screen: the menu hears no more requests.
    alerts.shown[0].answer(0);
    // The first request was answered just before, so the one found pending at the end is number 6.
    _QNGUIManager::SetScreenFactory(kScreenShop, [] { return new _QNBaseScreen(); });
    ui.manager->SwitchScreen(kScreenShop);
    Run(1.0);
    ASSERT_EQ(GetMenuScreen(), nullptr);
    Request(6, 0, RecordBody().Int(1));
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_FALSE(PendingRequest()->IsShown());
}

TEST_F(MenuSignalsTest, TheSaleBadgeShowsOnlyWhileSignedIn)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    _QNMenuButtonSet* set = menu->GetButtonSet();
    _QNGUIButton* shop = set->GetShopButton();
    // The badge is made for the first sale, not with the menu.
    EXPECT_EQ(set->GetSaleBadge(), nullptr);

    Signal(RecordBody().Int(1).Long(CurrentTime() + 5));
    Run(0.3);
    _QNGUIImage* badge = set->GetSaleBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->GetParent(), shop);
    EXPECT_FLOAT_EQ(badge->GetAlpha(), 255.0f);
    EXPECT_NE(shop->FindSubviewByTag(_QNBlinkEffect::kTag), nullptr);

    // Signed out it fades out although the sale goes on; signing in brings it back.
    set->SetSignedIn(false);
    Run(0.3);
    // SetSignedIn() changes only the buttons; the session goes on and the manager keeps the sale.
    EXPECT_NE(Manager().FindSignal(_QNBaseSignal::kSignalSale), nullptr);
    EXPECT_FLOAT_EQ(badge->GetAlpha(), 0.0f);
    EXPECT_EQ(shop->FindSubviewByTag(_QNBlinkEffect::kTag), nullptr);
    // A fresh sale must not bring the badge back while signed out. It also moves the end to 5 s
    // from now; 0.7 s pass before the last wait, so that wait runs 0.7 s past the end.
    Signal(RecordBody().Int(1).Long(CurrentTime() + 5));
    Run(0.3);
    EXPECT_FLOAT_EQ(badge->GetAlpha(), 0.0f);
    set->SetSignedIn(true);
    Run(0.3);
    EXPECT_FLOAT_EQ(badge->GetAlpha(), 255.0f);

    // The sale's end takes it away; the badge is kept for the next one.
    Run(5.0);
    EXPECT_EQ(Manager().FindSignal(_QNBaseSignal::kSignalSale), nullptr);
    EXPECT_FLOAT_EQ(badge->GetAlpha(), 0.0f);
    EXPECT_EQ(set->GetSaleBadge(), badge);
}

TEST_F(MenuSignalsTest, TheLampClaimsTheGiftOnlyWhileItIsAvailable)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    _QNMenuButtonSet* set = menu->GetButtonSet();
    EXPECT_EQ(set->GetLamp(), nullptr);

    Signal(RecordBody().Int(4).Long(CurrentTime() + 8).Int(4).Bool(false));
    Run(0.5);
    _QNLampButton* lamp = set->GetLamp();
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->_visible);
    EXPECT_FLOAT_EQ(lamp->GetX(), 5.0f);
    EXPECT_FLOAT_EQ(lamp->GetY(), 30.0f);
    // Under the mailbox.
    auto index = [set](const _QNGUIComponent* child) {
        for (int i = 0; i < set->GetSubviewCount(); ++i)
            if (set->GetSubview(i) == child)
                return i;
        return -1;
    };
    EXPECT_LT(index(lamp), index(set->GetMailboxButton()));
    // Both the tap and a direct call of its handler are tried, so the gift's state itself has to
    // hold the claim back.
    ui.TapOn(lamp);
    set->OnLampTapped(lamp);
    Run(0.1);
    EXPECT_TRUE(Written(_QNHolidayGiftSignal::kPacketClaim).empty());

    Signal(RecordBody().Int(4).Long(CurrentTime() + 5).Int(4).Bool(true));
    ui.TapOn(lamp);
    Run(0.1);
    // The claim carries the gift's number, 4, as four little-endian bytes.
    EXPECT_EQ(Written(_QNHolidayGiftSignal::kPacketClaim), (std::vector<Bytes>{{4, 0, 0, 0}}));

    // At the gift's end the lamp goes up and hides.
    Run(5.5);
    // About 6.4 s have passed since the first signal, whose end was 8 s away, so the lamp left at
    // the end given by the second one.
    EXPECT_FALSE(lamp->_visible);
    EXPECT_FLOAT_EQ(lamp->GetY(), -lamp->GetHeight());
    set->OnLampTapped(lamp);
    EXPECT_TRUE(Written(_QNHolidayGiftSignal::kPacketClaim).empty());
}

}  // namespace
