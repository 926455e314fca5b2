// The purchase transfer: the offer shown at every sign-in, the server's answer opening the
// companion's store page, and the request of kind 6 congratulating once and confirming only while
// it is active.

#include "MenuScene.h"
#include "ServerFixture.h"

#include "LinkOpener.h"
#include "QNBaseAlert.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNMessageAlertObject.h"
#include "QNRequestSignal.h"
#include "QNShowPresenter.h"
#include "QNTransferingManager.h"
#include "QNUserTracker.h"

#include <string>
#include <vector>

namespace {

// Joins the test server's session with a menu GUI and the transfer manager, so a posted sign-in, a
// server message or a click runs its whole course. SetUp signs in and drops the frames this
// causes; what a test then reads from the server comes from its own steps.
class TransferingTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        g_QNNetworkClient = _client;
        Manager().Load();
        ui.Start();
        _QNGUIManager::SetPresenterFactory(&_QNShowPresenter::Create);
        // Links are recorded in opened instead of starting a program. The last argument is the
        // address, and true tells the caller that the launch worked.
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            opened.push_back(arguments.empty() ? "" : arguments.back());
            return true;
        });
        transfers.Start();
        LogIn();
        _server->DiscardFrames();
    }
    void TearDown() override
    {
        // The launcher lambda holds a pointer to this fixture, so it must be gone before the
        // fixture is.
        SetLinkLauncher(nullptr);
        _QNGUIManager::SetPresenterFactory(nullptr);
        ui.Stop();
        g_QNNetworkClient = nullptr;
        ServerTest::TearDown();
    }

    void Run(double seconds)
    {
        // The small tolerance keeps rounding in the summed 0.05 steps from adding a step: Run(0.1)
        // takes two.
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            Advance(0.05);
            ui.Step(0.05f);
        }
    }
    void Request(int64_t id, int32_t kind, int64_t secondsLeft = 600)
    {
        // The expiry goes out as an absolute time, so a test lets a request run out by advancing
        // the clock past secondsLeft.
        RecordBody record = RecordBody().Int(3).Long(CurrentTime() + secondsLeft).Long(id).Int(kind).Nested(0, RecordBody());
        SendSequenced(132, RecordBody().Int(1).Nested(0, record));
        Run(0.1);
    }
    std::vector<Bytes> Written(int32_t type)
    {
        Settle();
        std::vector<Bytes> bodies;
        // Drains the frames of other types as well, so a later call sees just what was written
        // after this one.
        while (_server->PendingFrames() > 0)
        {
            const Bytes frame = Next();
            if (FrameReader(frame, false).Type() == type)
                bodies.emplace_back(frame.begin() + 12, frame.end());
        }
        return bodies;
    }
    // The alerts queued or shown with the transfer's flags.
    std::vector<const _QNMessageAlertObject*> TransferAlerts() const
    {
        std::vector<const _QNMessageAlertObject*> found;
        auto take = [&](const _QNBaseAlertObject* model) {
            // The flags must match exactly; an alert from elsewhere in the menu that shares some
            // of the bits is not counted.
            if (model && model->GetFlags() == (_QNTransferingManager::kAlertFlags | kAlertRightPrimary))
                found.push_back(dynamic_cast<const _QNMessageAlertObject*>(model));
        };
        // The alert on screen is reached apart from the queue, so a notice counts whether or not
        // it has come up yet.
        if (ui.manager->GetAlert())
            take(ui.manager->GetAlert()->GetModel());
        for (std::size_t i = 0; i < ui.manager->GetAlertQueueSize(); ++i)
            take(ui.manager->GetQueuedAlert(i));
        return found;
    }

    MenuGui ui{false};
    _QNTransferingManager transfers;
    std::vector<std::string> opened;
};

TEST_F(TransferingTest, EverySignInOffersTheMoveOnOnePageWhoseContinueAsksTheServer)
{
    g_QNEventBus->Post(kEventLoggedIn, nullptr);
    // The cast holds because SetUp installed _QNShowPresenter::Create as the presenter factory.
    auto* presenter = static_cast<_QNShowPresenter*>(ui.manager->GetPresenter());
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->GetPageCount(), 1);
    ASSERT_NE(presenter->GetActionButton(), nullptr);
    EXPECT_STREQ(presenter->GetActionButton()->GetCaptionLayer()->GetText(), "Continue");
    // A second sign-in while it is open opens nothing more.
    g_QNEventBus->Post(kEventLoggedIn, nullptr);
    EXPECT_EQ(ui.manager->GetPresenter(), presenter);

    SimulateClick(presenter->GetActionButton());
    // One frame with an empty body: the request carries no data, and one click sends it once.
    EXPECT_EQ(Written(_QNTransferingManager::kPacketRequest), std::vector<Bytes>{Bytes{}});
    Run(1.0);
    ui.manager->ClosePresenter();
    g_QNEventBus->Post(kEventLoggedIn, nullptr);
    EXPECT_NE(ui.manager->GetPresenter(), nullptr) << "the next sign-in offers it again";
}

TEST_F(TransferingTest, TheAnswerOpensTheCompanionStorePageOnceWhateverItsBody)
{
    // An empty body, a lone byte and an int with a string give the same result: the arrival of the
    // answer counts, not its content.
    for (const RecordBody& body : {RecordBody(), RecordBody().Byte(7), RecordBody().Int(-1).String("x")})
    {
        opened.clear();
        SendSequenced(_QNTransferingManager::kPacketAnswer, body);
        Run(0.2);
        EXPECT_EQ(opened, std::vector<std::string>{GetSiblingAppStoreLink()});
    }
    ExpectSessionLives();
}

TEST_F(TransferingTest, ARequestOfKindSixCongratulatesOnceAndOthersAreLeftAlone)
{
    Request(77, 5);
    EXPECT_TRUE(TransferAlerts().empty()) << "a gift is the menu's";
    Request(78, _QNRequestSignal::kPurchasesTransferred);
    std::vector<const _QNMessageAlertObject*> alerts = TransferAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_STREQ(alerts[0]->GetText(), "TransferingPurchases");
    EXPECT_STREQ(alerts[0]->GetTitle(), "AlertCongrats");
    EXPECT_STREQ(alerts[0]->GetLeftButtonText(), "Get");
    EXPECT_EQ(alerts[0]->GetRightButtonText(), nullptr);
    auto* request = dynamic_cast<_QNRequestSignal*>(Manager().FindSignal(_QNBaseSignal::kSignalRequest));
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->IsShown());
    // The same request again (the server repeats its signals) is not shown twice.
    Request(78, _QNRequestSignal::kPurchasesTransferred);
    EXPECT_EQ(TransferAlerts().size(), 1u);
}

TEST_F(TransferingTest, GetConfirmsOnlyWhileTheRequestLastsAndTheRestoreOfferNeedsAProduct)
{
    struct Case
    {
        const char* name;
        int64_t secondsLeft;
        std::vector<Bytes> confirmations;
    };
    // Id 90 comes back as eight bytes, lowest first. In the expired case the alert still stands,
    // but its button confirms nothing.
    const Case cases[] = {
        {"active", 600, {Bytes{90, 0, 0, 0, 0, 0, 0, 0}}},
        {"expired before Get", 1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Request(90, _QNRequestSignal::kPurchasesTransferred, c.secondsLeft);
        // With the 0.1 s spent in Request this makes 1.6 s, past the one-second expiry and far
        // from the 600-second one.
        Run(1.5);
        _QNBaseAlert* alert = ui.manager->GetAlert();
        ASSERT_NE(alert, nullptr);
        ASSERT_NE(alert->GetLeftButton(), nullptr);
        _server->DiscardFrames();
        SimulateClick(alert->GetLeftButton());
        EXPECT_EQ(Written(_QNRequestSignal::kPacketConfirm), c.confirmations);
        EXPECT_TRUE(g_QNEventBus->IsSubscribed(kEventPlayerDataChanged, &transfers)) << "it waits for a reward";
        Run(1.0);
        // A reward collected: without an ad-free product nothing is offered, and it waits no more.
        g_QNEventBus->Post(kEventPlayerDataChanged, nullptr);
        Run(1.0);
        EXPECT_EQ(ui.manager->GetAlert(), nullptr);
        EXPECT_EQ(ui.manager->GetAlertQueueSize(), 0u);
        EXPECT_FALSE(g_QNEventBus->IsSubscribed(kEventPlayerDataChanged, &transfers));
        // Both cases use id 90, and a request already shown is not shown again; without clearing,
        // the second case would get no alert.
        Manager().ClearSignals();
    }
}

}  // namespace
