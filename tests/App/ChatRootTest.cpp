// The root makes the communication manager between the store processor's and the advertisement's
// slots, and its message store is written when the application leaves the foreground, when the
// connection drops (while the session still exists) and when the root ends.

#include "CoreFixture.h"
#include "QNCommunicationManager.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkServices.h"

#include <filesystem>

namespace {

TEST_F(CoreTest, TheChatStoreIsWrittenInTheBackgroundAtADisconnectAndAtTheEnd)
{
    ASSERT_NE(g_QNCommunicationManager, nullptr);
    _QNLoginAccount account;
    account.id = 42;
    account.chatChannel = 99;
    account.friends = {{77, "Ann", "", 2, 57, true}};
    g_QNNetworkClient->_session = new _QNMyPlayer(account);
    g_QNNetworkClient->_stopped = false;  // signed in means connected
    g_QNCommunicationManager->ResetChannels();
    g_QNCommunicationManager->FindConversation(57)->AddTextUnit(1, 77, "first", 1700000000, 0xFFFFFF);
    const std::filesystem::path store = home.Data() / "messages-42.bin";

    core->OnEnterBackground();
    ASSERT_TRUE(std::filesystem::exists(store));
    EXPECT_NE(ReadFile(store).find("first"), std::string::npos);

    g_QNCommunicationManager->FindConversation(57)->SetPendingText("draft");
    g_QNNetworkClient->Disconnect();
    EXPECT_EQ(g_QNNetworkClient->_session, nullptr);
    EXPECT_TRUE(g_QNCommunicationManager->GetConversations().empty());
    EXPECT_NE(ReadFile(store).find("draft"), std::string::npos);

    g_QNNetworkClient->_session = new _QNMyPlayer(account);
    g_QNCommunicationManager->ResetChannels();
    ASSERT_NE(g_QNCommunicationManager->FindConversation(57), nullptr);
    EXPECT_STREQ(g_QNCommunicationManager->FindConversation(57)->GetPendingText(), "draft");
    g_QNCommunicationManager->FindConversation(57)->AddTextUnit(2, 77, "last words", 1700000001, 0xFFFFFF);
    core.reset();
    EXPECT_EQ(g_QNCommunicationManager, nullptr);
    EXPECT_NE(ReadFile(store).find("last words"), std::string::npos);
}

}  // namespace
