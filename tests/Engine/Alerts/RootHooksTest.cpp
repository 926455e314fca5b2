/*
 * Checks the two service objects through which the network and game code reach the GUI manager. A
 * test fills in a plain request, passes it to a service and then looks at what the manager holds:
 * intents, alerts, toasts, banners or overlays. Intents pack numbers, text pointers and packets
 * into the same row of integer words, so the layout depends on the intent's code. Alerts about an
 * invitation or a tournament are tied to the matching queued intent through their user data.
 */
#include "AlertScene.h"
#include "QNEngineGameServices.h"
#include "QNEngineServices.h"
#include "QNGUIImage.h"
#include "QNIntent.h"
#include "QNLoading.h"
#include "QNMessageAlertObject.h"
#include "QNNetworkPacket.h"
#include "QNPopover.h"
#include "QNTimerBox.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The root's answers to the network and game libraries, over a real GUI manager.
struct RootHooks : AlertScene
{
    // Null when nothing is shown or when the model is not a message alert.
    const _QNMessageAlertObject* Shown() const
    {
        return manager->GetAlert() ? dynamic_cast<const _QNMessageAlertObject*>(manager->GetAlert()->GetModel())
                                   : nullptr;
    }
    // Reads a word as a pointer to text. Valid only for words that hold one, and only while the
    // intent is alive.
    const char* Word(const _QNIntent* intent, int word) const
    {
        return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(intent->_words[word]));
    }

    _QNEngineServices services;
    _QNEngineGameServices game;
};

TEST_F(RootHooks, PayloadIntentsCarryTheirNumbersTextsAndPacketInTheirWords)
{
    _QNIntentRequest invitation;
    invitation.code = 0x400007;
    // The numbers do not stay together: 4711 goes to word 0, the two texts to words 1 and 2, and 5
    // and 300 to words 3 and 4.
    invitation.numbers = {4711, 5, 300};
    invitation.texts = {"Anna", "Tavla"};
    services.PostPayloadIntent(std::move(invitation));
    _QNIntentRequest start;
    start.code = 0x1000002;
    start.numbers = {3};
    start.packet = std::make_unique<_QNNetworkPacket>(16);
    // Taken before the move, which leaves the request's own pointer empty.
    _QNNetworkPacket* packet = start.packet.get();
    services.PostPayloadIntent(std::move(start));
    _QNIntentRequest chest;
    chest.code = 0x80001;
    // With no numbers in the request the packet lands in word 0, whereas the intent before it has
    // its number there and the packet in word 1.
    chest.packet = std::make_unique<_QNNetworkPacket>(16);
    _QNNetworkPacket* record = chest.packet.get();
    services.PostPayloadIntent(std::move(chest));

    ASSERT_EQ(manager->GetIntentCount(), 3u);
    const _QNIntent* asked = manager->GetIntent(0);
    EXPECT_EQ(asked->_words[0], 4711u);
    EXPECT_STREQ(Word(asked, 1), "Anna");
    EXPECT_STREQ(Word(asked, 2), "Tavla");
    EXPECT_EQ(asked->_words[3], 5u);
    EXPECT_EQ(asked->_words[4], 300u);
    EXPECT_EQ(manager->GetIntent(1)->_words[0], 3u);
    EXPECT_EQ(manager->GetIntent(1)->_words[1], reinterpret_cast<std::uintptr_t>(packet));
    EXPECT_EQ(manager->GetIntent(2)->_words[0], reinterpret_cast<std::uintptr_t>(record));
    // A handler that keeps the packet zeroes its word; the others go with their intents.
    auto* taken = const_cast<_QNIntent*>(manager->GetIntent(2));
    taken->_words[0] = 0;
    // With its word zeroed the packet belongs to the test. Left in place, it would be freed a
    // second time when the queue is cleared below.
    delete record;
    manager->PostIntent(nullptr);  // under the leak checker nothing stays behind
}

TEST_F(RootHooks, TheInvitationAndTournamentAlertsAskAboutTheQueuedIntents)
{
    _QNIntentRequest invitation;
    invitation.code = 0x400007;
    invitation.numbers = {4711, 5, 0};
    invitation.texts = {"Anna", "Tavla"};
    // The network handler asks first, then posts.
    services.ShowInvitationAlert(invitation);
    // The move empties the request, so the alert, which reads the same texts, has to be asked for
    // before this line.
    services.PostPayloadIntent(std::move(invitation));
    ASSERT_NE(Shown(), nullptr);
    EXPECT_TRUE(Shown()->HasFlag(kAlertInvitation));
    // The alert was shown before the intent was posted, yet its user data must point at that
    // intent by now.
    EXPECT_EQ(Shown()->GetUserData(), manager->GetIntent(0));
    // Both the alert and its intent go, so the tournament's intent becomes number 0 and Shown()
    // starts out null.
    manager->ClearAlerts();
    manager->PostIntent(nullptr);

    _QNIntentRequest tournament;
    tournament.code = 0x800007;
    tournament.numbers = {31};
    services.PostPayloadIntent(std::move(tournament));
    // The number is compared with those of the queued intents; 32 does not match the queued 31, so
    // no alert appears.
    services.ShowTournamentStartedAlert(32);  // no such intent
    EXPECT_EQ(manager->GetAlert(), nullptr);
    services.ShowTournamentStartedAlert(31);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_TRUE(Shown()->HasFlag(kAlertTournament));
    EXPECT_EQ(Shown()->GetUserData(), manager->GetIntent(0));
}

TEST_F(RootHooks, ServerAlertsLookUpTheirKeysAndWaitForTheirScreen)
{
    _QNAlertRequest request;
    request.title = "AlertAttention";
    request.text = "Banned for a day";
    request.button = "OK";
    request.flags = 0x484;
    // Another screen is up, so the alert must sit in the queue until the switch to the shop below.
    request.screenKind = kScreenShop;
    services.ShowMessageAlert(request);
    EXPECT_EQ(manager->GetAlert(), nullptr);
    ASSERT_EQ(manager->GetAlertQueueSize(), 1u);
    manager->SwitchScreen(kScreenShop);
    Settle();
    ASSERT_NE(Shown(), nullptr);
    EXPECT_STREQ(Shown()->GetText(), "Banned for a day");
    EXPECT_STREQ(Shown()->GetLeftButtonText(), "OK");
    EXPECT_TRUE(Shown()->HasFlag(0x484 | kAlertMessage));

    services.ShowToast("Gone", {242, 75, 75, 240});
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_EQ(manager->GetToasts()[0]->GetOwnColor().r, 242);
}

TEST_F(RootHooks, TheRestartAnnouncementCountsDownPulsingInItsColour)
{
    _QNNotificationRequest request;
    request.text = "Restart in %s";
    request.flags = 0x80;
    // 90 seconds split into 90 / 60 = 1 minute and 30 left over, which is the text expected to
    // replace %s.
    request.seconds = 90;
    request.coloured = true;
    request.colour = {219, 167, 167, 255};
    request.pulsing = true;
    request.pulse.period = 0.5f;
    request.pulse.scale = true;
    // The same amplitude on both axes, so the banner grows evenly; the scale is read a few frames
    // later and has to be above 1.
    request.pulse.scaleAmplitude[0] = request.pulse.scaleAmplitude[1] = 0.07f;
    services.ShowNotification(request);
    ASSERT_EQ(manager->GetNotifications().size(), 1u);
    _QNTimerBox* banner = manager->GetNotifications()[0];
    EXPECT_STREQ(banner->GetText(), "\xE2\x9D\x97Restart in 1 minutes 30 seconds");
    EXPECT_EQ(banner->GetOwnColor().g, 167);
    Frames(25);
    EXPECT_GT(banner->GetScaleX(), 1.0f);
    // A plain banner shows its text as it is.
    services.DestroyNotifications();
    // Only this flag changes. The 90 seconds are still in the request, but without pulsing the %s
    // is left unfilled.
    request.pulsing = false;
    services.ShowNotification(request);
    EXPECT_STREQ(manager->GetNotifications()[0]->GetText(), "\xE2\x9D\x97Restart in %s");
}

TEST_F(RootHooks, ADisconnectClosesEverythingTheManagerShows)
{
    // Two alerts, so that one is on show and the other waits; the disconnect has to drop both.
    manager->EnqueueAlert(Model(0));
    manager->EnqueueAlert(Model(0));
    services.ShowBusyOverlay(60);
    services.SetConnectionState(2);
    auto* content = new _QNGUIComponent();
    content->SetSize(40, 20);
    _QNPopoverDescription description;
    manager->ShowPopover(content, description);
    services.CloseEverythingOnDisconnect();
    EXPECT_EQ(manager->GetAlert(), nullptr);
    EXPECT_EQ(manager->GetAlertQueueSize(), 0u);
    EXPECT_EQ(manager->GetPopover(), nullptr);
    EXPECT_EQ(manager->GetBusyOverlay(), nullptr);
    // The icon is judged by whether it is on the overlay layer, not by whether the object exists.
    EXPECT_FALSE(OnLayer(kLayerOverlay, manager->GetConnectionIcon()));
    // Gives views that leave with an animation time to go before the layer is counted.
    Frames(60);
    EXPECT_EQ(Layer(kLayerOverlay)->GetSubviewCount(), 0);
    // The alerts were closed, not answered, so no button tag may have reached their callbacks.
    EXPECT_TRUE(answers.tags.empty());
}

TEST_F(RootHooks, TheGameQueuesAlertsAndGetsThePressedTag)
{
    EXPECT_FALSE(game.IsAlertQueued());
    std::vector<int> pressed;
    _QNGameAlert alert;
    alert.title = "Double";
    alert.text = "Accept the cube?";
    alert.leftButton = "Decline";
    alert.rightButton = "Accept";
    alert.flags = kAlertMessage | kAlertSmallWindow;
    // Comes back as the id of the alert's model.
    alert.userData = 12;
    // Captures the local list by reference, so the alerts must be answered or gone before the test
    // returns.
    alert.answer = [&pressed](int tag) { pressed.push_back(tag); };
    EXPECT_TRUE(game.EnqueueAlert(alert));
    EXPECT_TRUE(game.IsAlertQueued());
    EXPECT_EQ(manager->GetAlert()->GetModel()->GetId(), 12);
    SimulateClick(manager->GetAlert()->GetRightButton());
    EXPECT_EQ(pressed, std::vector<int>{1});

    _QNGameAlert message;
    // No flags are set here; the small window checked below is added by ShowMessageAlert.
    message.text = "Your turn";
    message.leftButton = "OK";
    message.answer = [&pressed](int tag) { pressed.push_back(tag); };
    EXPECT_TRUE(game.ShowMessageAlert(message));
    // The answered alert has to finish closing before the message can take its place.
    Frames(60);
    ASSERT_NE(Shown(), nullptr);
    EXPECT_TRUE(Shown()->HasFlag(kAlertSmallWindow));
    SimulateClick(manager->GetAlert()->GetLeftButton());
    // The list keeps its order: 1 from the right button of the first alert, then 0 from the left
    // button of the message.
    EXPECT_EQ(pressed, (std::vector<int>{1, 0}));

    game.PostRestartIntent(0, true);
    ASSERT_EQ(manager->GetIntentCount(), 1u);
    EXPECT_EQ(manager->GetIntent(0)->GetCode(), 0x1000002u);
    // The true passed above arrives as the number 1 in the second word.
    EXPECT_EQ(manager->GetIntent(0)->_words[1], 1u);
}

}  // namespace
