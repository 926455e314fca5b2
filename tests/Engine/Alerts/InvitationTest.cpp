/*
 * Follows an invitation from the queued intent through the alert to the bytes the server receives.
 * Invitation posts the intent, ShowInvitationAlert turns it into a message alert, and Answer
 * clicks a button and returns the next frame from the server's side. The tests then check the
 * frame, the saved match and that the intent has left the queue.
 */
#include "../Net/NetworkFixture.h"
#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNEngineAlertServices.h"
#include "QNFormat.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGreenButton.h"
#include "QNGUIManager.h"
#include "QNGame.h"
#include "QNIntent.h"
#include "QNMessageAlertObject.h"
#include "QNRandom.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The formats are filled in the order name, style, length and, with a bet, coins, so the
// placeholders must keep that order. Other keys have no text here.
const char* InvitationTexts(const char* key)
{
    if (std::strcmp(key, "InviteFriend") == 0)
        return "%s asks for %s to %i points";
    if (std::strcmp(key, "InviteFriendForMoney") == 0)
        return "%s asks for %s to %i points for %i coins";
    return nullptr;
}

// The invitation alert over a client signed in at the fake game server: its answer goes out as
// packet 122.
struct InvitationAnswer : NetworkTest
{
    void SetUp() override
    {
        NetworkTest::SetUp();
        g_QNNetworkClient = _client;
        g_QNGUIAnimationManager = &animations;
        g_QNRandom = &random;
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
        SetTextLookup(&InvitationTexts);
        InstallAlertServices(&gameAnswers);
        LogIn();
    }
    void TearDown() override
    {
        InstallAlertServices(nullptr);
        DestroyGame();
        SetTextLookup(nullptr);
        // The manager goes while the animation manager, the random source and the client are still
        // set. The globals are cleared after it, before the members they point to die.
        manager.reset();
        g_QNGUIManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNRandom = nullptr;
        g_QNNetworkClient = nullptr;
        NetworkTest::TearDown();
    }
    // The menu's invitation intent: id, inviter, style, length and bet; it stays queued.
    _QNIntent* Invitation(std::int32_t id, const char* name, std::int32_t bet)
    {
        auto* intent = new _QNIntent(kIntentInvitation | kIntentAskFirst | kIntentForMenu | kIntentNeedsSignIn);
        // Name and style are stored as raw pointers, not copies, so the strings must outlive the
        // intent; the tests pass literals. A bet of 0 chooses the text without coins.
        intent->_words[0] = static_cast<std::uint64_t>(id);
        intent->_words[1] = reinterpret_cast<std::uintptr_t>(name);
        intent->_words[2] = reinterpret_cast<std::uintptr_t>("Tavla");
        intent->_words[3] = 5;
        intent->_words[4] = static_cast<std::uint64_t>(bet);
        manager->PostIntent(intent);
        return intent;
    }
    const char* ShownText() const
    {
        return static_cast<const _QNMessageAlertObject*>(manager->GetAlert()->GetModel())->GetText();
    }
    Bytes Answer(bool yes)
    {
        _QNBaseAlert* alert = manager->GetAlert();
        // ASSERT_NE needs a function returning void, so a missing alert is reported here and the
        // click is skipped by hand.
        EXPECT_NE(alert, nullptr);
        if (alert)
            SimulateClick(yes ? alert->GetRightButton() : alert->GetLeftButton());
        return Next();
    }
    // A frame is 17 bytes: the packet number 122 (0x7A) and the total length 17 (0x11), four
    // little-endian bytes each, then the sequence number, the id in bytes 12 to 15 and the answer
    // in byte 16.
    static void ExpectAnswer(const Bytes& frame, std::int32_t id, bool yes)
    {
        ASSERT_EQ(frame.size(), 17u);
        const Bytes head = {0x7A, 0, 0, 0, 0x11, 0, 0, 0};
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), head);
        FrameReader reader(frame, true);
        EXPECT_GT(reader.Sequence(), 0);
        EXPECT_EQ(reader.Int(), id);
        EXPECT_EQ(frame[16], yes ? 1 : 0);
    }

    _QNGUIAnimationManager animations;
    _QNRandom random{3};
    std::unique_ptr<_QNGUIManager> manager;
    // The root's answers about the game and the signed-in player.
    _QNEngineAlertServices gameAnswers;
};

TEST_F(InvitationAnswer, YesSavesTheMatchThenSendsTheIdWithTrueAndConsumesTheIntent)
{
    ASSERT_NE(CreateGame([] { return std::make_unique<_QNGame>(); }, 0, nullptr, false), nullptr);
    // No save exists yet, so the one found after the answer was written by it.
    ASSERT_FALSE(SavedMatchExists(0));
    // Four different bytes make the byte order visible: 0x04 must come first in the frame and 0x01
    // last.
    _QNIntent* intent = Invitation(0x01020304, "Anna", 0);
    manager->ShowInvitationAlert(intent);
    ASSERT_NE(manager->GetAlert(), nullptr);
    EXPECT_STREQ(ShownText(), "Anna asks for Tavla to 5 points");
    EXPECT_EQ(manager->GetAlert()->GetModel()->GetFlags(), 0x201A4u | kAlertRightPrimary);
    EXPECT_EQ(manager->GetAlert()->GetModel()->GetUserData(), intent);

    const Bytes frame = Answer(true);
    ExpectAnswer(frame, 0x01020304, true);
    EXPECT_EQ(frame[12], 0x04);
    EXPECT_EQ(frame[15], 0x01);
    EXPECT_TRUE(SavedMatchExists(0));
    // Consumed and dispatched: gone from the queue.
    EXPECT_EQ(manager->GetIntentCount(), 0u);
}

TEST_F(InvitationAnswer, CancelSendsFalseAndABetChoosesTheMoneyText)
{
    _QNIntent* intent = Invitation(77, nullptr, 300);
    manager->ShowInvitationAlert(intent);
    EXPECT_STREQ(ShownText(), "Unnamed asks for Tavla to 5 points for 300 coins");
    // The same invitation asked about again is not queued twice.
    manager->ShowInvitationAlert(intent);
    // The alert on show is not counted in the queue, so a second one would make this 1.
    EXPECT_EQ(manager->GetAlertQueueSize(), 0u);
    ExpectAnswer(Answer(false), 77, false);
    EXPECT_EQ(manager->GetIntentCount(), 0u);
    // One answer sends one packet; nothing follows it.
    EXPECT_TRUE(_server->StaysSilent(Pump()));
}

TEST_F(InvitationAnswer, AnAnswerAfterTheIntentsWereDeletedStillSendsTheCopiedIdAndTouchesNothing)
{
    // Once the intent is deleted its words can no longer be read, so the id must have been copied
    // when the alert was made.
    manager->ShowInvitationAlert(Invitation(4242, "Anna", 0));
    manager->PostIntent(nullptr);  // the intent is gone; the alert still shows
    ASSERT_NE(manager->GetAlert(), nullptr);
    ExpectAnswer(Answer(true), 4242, true);
    EXPECT_EQ(manager->GetIntentCount(), 0u);
}

}  // namespace
