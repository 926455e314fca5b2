/*
 * Checks the rules by which the manager takes, holds back, shows and closes alerts. A model given
 * to EnqueueAlert is dropped as a duplicate, shown at once, or queued until the shown alert is
 * gone and the screen allows it. Closing takes time, so the tests run Frames or Settle before they
 * expect the next alert, while ClearAlerts works at once. The fixture's answers record collects
 * the button tags, which tells an answered alert from one that was merely removed.
 */
#include "AlertScene.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNMediaAlert.h"
#include "QNMessageAlert.h"

#include <gtest/gtest.h>

#include <string>

// A static member that is not inline needs exactly one definition in the program; a second one in
// another linked source would break the link.
ScreenScene* ScreenScene::current = nullptr;

namespace {

using AlertQueue = AlertScene;

TEST_F(AlertQueue, ASecondUniqueModelWithTheSameFlagsIsDroppedAlsoWhileTheFirstShows)
{
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertUnique | kAlertSmallWindow)), 1);
    ASSERT_NE(manager->GetAlert(), nullptr);
    // The shown alert counts ...
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertUnique | kAlertSmallWindow)), 0);
    // ... as does a queued model; any other bit makes another model.
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertUnique | kAlertTournament)), 1);
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertUnique | kAlertTournament)), 0);
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertUnique | kAlertInvitation)), 1);
    // Models without the unique bit are never compared.
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertSmallWindow)), 1);
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertSmallWindow)), 1);
    // Five models were accepted and two dropped. The first accepted one is on show and no longer
    // counts as queued, which leaves four.
    EXPECT_EQ(manager->GetAlertQueueSize(), 4u);
    EXPECT_TRUE(answers.tags.empty());
}

TEST_F(AlertQueue, AModelForTheMenuWaitsWhileALaterModelForAnyScreenShowsFirst)
{
    manager->SwitchScreen(kScreenBoard);
    // The switch has to finish first: nothing shows during one, so the null check below would
    // otherwise pass for the wrong reason.
    Settle();
    _QNBaseAlertObject* menuOnly = Model(0, "Menu");
    menuOnly->SetScreenKind(kScreenMenu);
    manager->EnqueueAlert(menuOnly);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    _QNBaseAlertObject* any = Model(0, "Any");
    manager->EnqueueAlert(any);
    EXPECT_EQ(ShownModel(), any);
    ASSERT_TRUE(gui->HandleKey(kKeyReturn));
    // A closing alert is still the manager's current one; these frames let it finish and give the
    // queue its chance to show the next.
    Frames(60);
    // Closed; the menu's model keeps its place while the board shows.
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_EQ(manager->GetAlertQueueSize(), 1u);
    manager->SwitchScreen(kScreenMenu);
    // Ten frames end well inside the switch, so the model is still held back although its screen
    // has been asked for.
    Frames(10);
    EXPECT_EQ(manager->GetAlert(), nullptr);  // not during the switch
    Settle();
    EXPECT_EQ(ShownModel(), menuOnly);
}

TEST_F(AlertQueue, QueuingWhileAPushedAwayAlertShowsAnswersItWithItsLeftButtonThenShowsTheNewOne)
{
    manager->EnqueueAlert(Model(kAlertPushedAway, "No", "Yes"));
    _QNBaseAlert* first = manager->GetAlert();
    ASSERT_NE(first, nullptr);
    _QNBaseAlertObject* second = Model(0);
    EXPECT_EQ(manager->EnqueueAlert(second), 1);
    // The answer comes within EnqueueAlert itself, before any frame runs. Tag 0 is the left
    // button, here "No".
    EXPECT_EQ(answers.tags, std::vector<int>{0});
    EXPECT_EQ(answers.shown, std::vector<const _QNBaseAlert*>{first});  // still the shown one
    EXPECT_TRUE(first->IsClosing());
    EXPECT_EQ(manager->GetAlert(), first);
    Frames(60);
    EXPECT_EQ(ShownModel(), second);
    // The end of the closing must not answer a second time.
    EXPECT_EQ(answers.tags.size(), 1u);

    // A model dropped as a duplicate pushes nothing away.
    manager->ClearAlerts();
    // The shown alert carries both flags, so the next call could either push it away or be
    // dropped; the duplicate check has to win.
    manager->EnqueueAlert(Model(kAlertPushedAway | kAlertUnique));
    EXPECT_EQ(manager->EnqueueAlert(Model(kAlertPushedAway | kAlertUnique)), 0);
    EXPECT_FALSE(manager->GetAlert()->IsClosing());
}

TEST_F(AlertQueue, NothingShowsDuringASwitchOrOnTheLaunchScreen)
{
    manager->SwitchScreen(kScreenShop);
    manager->EnqueueAlert(Model(0));
    EXPECT_EQ(manager->GetAlert(), nullptr);
    Settle();
    ASSERT_NE(manager->GetAlert(), nullptr);
    EXPECT_TRUE(OnLayer(kLayerOverlay, manager->GetAlert()));

    // The switch closes the shown alert unanswered; it goes with the old screen.
    manager->SwitchScreen(kScreenLaunch);
    // A closing alert remains reachable through GetAlert until the switch has settled.
    EXPECT_TRUE(manager->GetAlert()->IsClosing());
    Settle();
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_TRUE(answers.tags.empty());
    manager->EnqueueAlert(Model(0));
    Frames(10);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    // The launch screen holds the model back but does not discard it.
    EXPECT_EQ(manager->GetAlertQueueSize(), 1u);
}

TEST_F(AlertQueue, TheMessageLengthChoosesTheWindowUnlessTheCallerDid)
{
    // Code points count, not bytes: "ж" is two bytes.
    std::string text120, text121;
    // Builds 120 code points in 240 bytes, so a limit counted in bytes would wrongly choose the
    // large window for the first case.
    for (int i = 0; i < 120; ++i)
        text120 += "\xD0\xB6";
    text121 = text120 + "x";
    struct Case
    {
        const std::string* text;
        std::uint64_t flags;
        std::uint64_t size;
    } cases[] = {{&text120, 0, kAlertSmallWindow},
                 {&text121, 0, kAlertLargeWindow},
                 {&text120, kAlertLargeWindow, kAlertLargeWindow}};
    for (const Case& c : cases)
    {
        // Without this the alert of the case before would stay on show and ShownModel would return
        // its model instead.
        manager->ClearAlerts();
        EXPECT_EQ(manager->ShowMessageAlert("Title", c.text->c_str(), "OK", nullptr, nullptr, c.flags), 1);
        const _QNBaseAlertObject* shown = ShownModel();
        ASSERT_NE(shown, nullptr);
        // The mask keeps just the two size bits. The third case has a text short enough for the
        // small window, yet the caller's large flag stands alone.
        EXPECT_EQ(shown->GetFlags() & (kAlertSmallWindow | kAlertLargeWindow), c.size);
        EXPECT_TRUE(shown->HasFlag(kAlertMessage));
        EXPECT_NE(dynamic_cast<_QNMessageAlert*>(manager->GetAlert()), nullptr);
        EXPECT_EQ(manager->GetAlert()->_style, c.size == kAlertSmallWindow ? kAlertSmall : kAlertLarge);
    }
}

TEST_F(AlertQueue, ClearAlertsRemovesTheShownAlertWithoutItsCallbackAndEmptiesTheQueue)
{
    manager->EnqueueAlert(Model(0));
    manager->EnqueueAlert(Model(0));
    _QNBaseAlert* shown = manager->GetAlert();
    ASSERT_TRUE(OnLayer(kLayerOverlay, shown));
    manager->ClearAlerts();
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_EQ(manager->GetAlertQueueSize(), 0u);
    // The view leaves its layer at once, with no closing animation to wait for.
    EXPECT_EQ(Layer(kLayerOverlay)->GetSubviewCount(), 0);
    // Gives a late callback or a leftover queued model time to turn up.
    Frames(60);
    EXPECT_TRUE(answers.tags.empty());
    EXPECT_EQ(manager->GetAlert(), nullptr);
}

struct Counter
{
    int count = 0;
    void OnEvent(void*) { ++count; }
};

TEST_F(AlertQueue, EveryShownAlertPostsEvent47)
{
    _QNEventBus bus;
    // The bus lives on this test's stack, so the global pointer must be reset before the test
    // returns. The checks in between are EXPECTs, which carry on after a failure; an ASSERT would
    // leave early and skip the reset.
    g_QNEventBus = &bus;
    Counter shown;
    bus.Subscribe(kEventAlertShown, new _QNDefaultCallback<Counter>(&shown, &Counter::OnEvent));
    manager->EnqueueAlert(Model(0));
    manager->EnqueueAlert(Model(0));
    // Two models are queued but one event is posted: it belongs to showing, not to queuing.
    EXPECT_EQ(shown.count, 1);
    gui->HandleKey(kKeyReturn);
    Frames(60);
    EXPECT_EQ(shown.count, 2);
    manager->ClearAlerts();
    g_QNEventBus = nullptr;
}

// A view class of another feature, registered from outside the toolkit.
struct FakeDoublingAlert : _QNBaseAlert
{
    explicit FakeDoublingAlert(_QNBaseAlertObject* model) : _QNBaseAlert(model) {}
    // A constructor has no address to pass on, so this static function serves as the factory.
    static _QNBaseAlert* Make(_QNBaseAlertObject* model) { return new FakeDoublingAlert(model); }
};

TEST_F(AlertQueue, TheFlagsChooseTheViewClassAndAnUnregisteredClassDropsTheModel)
{
    // Empties the log, so that the flag value found below can only come from this test.
    _QNLog::Instance().Clear();
    // No doubling view yet: logged and dropped, the next model shows.
    _QNBaseAlertObject* next = Model(0);
    manager->EnqueueAlert(Model(kAlertDoubling));
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_TRUE(_QNLog::Instance().Contains("0x8000"));
    manager->EnqueueAlert(next);
    // A model with neither the message nor the doubling flag gets the media view.
    EXPECT_NE(dynamic_cast<_QNMediaAlert*>(manager->GetAlert()), nullptr);
    manager->ClearAlerts();

    _QNGUIManager::SetAlertViewFactory(kAlertDoubling, &FakeDoublingAlert::Make);
    manager->EnqueueAlert(Model(kAlertDoubling | kAlertSmallWindow));
    EXPECT_NE(dynamic_cast<FakeDoublingAlert*>(manager->GetAlert()), nullptr);
    manager->ClearAlerts();
    // 0x8 comes first in the order.
    manager->EnqueueAlert(Model(kAlertDoubling | kAlertMessage));
    EXPECT_EQ(dynamic_cast<FakeDoublingAlert*>(manager->GetAlert()), nullptr);
    EXPECT_NE(dynamic_cast<_QNMessageAlert*>(manager->GetAlert()), nullptr);
    EXPECT_EQ(dynamic_cast<_QNMediaAlert*>(manager->GetAlert()), nullptr);
    manager->ClearAlerts();
    // The factory is set on the class, not on this test's manager, so it would outlast the test.
    // Null restores the unregistered state that the first half depends on.
    _QNGUIManager::SetAlertViewFactory(kAlertDoubling, nullptr);
}

TEST_F(AlertQueue, ACallbackMayClearTheAlertsItIsAnsweringFrom)
{
    // The callback removes the very alert that is calling it, so the manager and the view must
    // cope with that in the middle of an answer.
    answers.then = [this](int) { manager->ClearAlerts(); };
    manager->EnqueueAlert(Model(0, "No", "Yes"));
    manager->EnqueueAlert(Model(0));
    gui->HandleKey(kKeyReturn);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_EQ(manager->GetAlertQueueSize(), 0u);
    Frames(60);
    // Return chose the right button, tag 1. The single entry also shows that the queued model was
    // removed unanswered.
    EXPECT_EQ(answers.tags, std::vector<int>{1});
}

TEST_F(AlertQueue, ServerErrorsAboveFiveAreIgnoredAndKindTwoIsAnAttention)
{
    // One value just above the range and one below it; neither may produce an alert or a toast.
    manager->ShowServerError(6);
    manager->ShowServerError(-1);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_TRUE(manager->GetToasts().empty());
    // Without tables the keys are the texts.
    manager->ShowServerError(kServerErrorSessionOut);
    auto* shown = dynamic_cast<_QNMessageAlert*>(manager->GetAlert());
    ASSERT_NE(shown, nullptr);
    const auto* model = static_cast<const _QNMessageAlertObject*>(shown->GetModel());
    EXPECT_STREQ(model->GetTitle(), "AlertAttention");
    EXPECT_STREQ(model->GetText(), "SessionOut");
    EXPECT_STREQ(model->GetLeftButtonText(), "OK");
    EXPECT_EQ(model->GetRightButtonText(), nullptr);
    EXPECT_EQ(model->GetFlags(), 10u | kAlertRightPrimary);
    // A second error closes the first before it queues.
    manager->ShowServerError(kServerErrorServer);
    // The pointer can still be used here because no frame has run since the closing began.
    EXPECT_TRUE(shown->IsClosing());
    Frames(60);
    EXPECT_STREQ(ShownModel()->GetTitle(), "AlertError");
}

TEST_F(AlertQueue, DuringALocalGameAServerErrorIsAFiveSecondToast)
{
    ASSERT_NE(CreateGame([] { return std::make_unique<_QNGame>(); }, 0, nullptr, false), nullptr);
    manager->ShowServerError(kServerErrorConnectionBroken);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_STREQ(manager->GetToasts()[0]->GetText(), "ServerConnectionBroken");
    // The two checks bracket the end of the toast: still there after 490 frames, gone after 520.
    Frames(490);
    EXPECT_EQ(manager->GetToasts().size(), 1u);
    Frames(30);
    EXPECT_TRUE(manager->GetToasts().empty());
    // The game is created outside the fixture's manager, so the test removes it itself; a game
    // left running would turn later server errors into toasts.
    DestroyGame();
}

}  // namespace
