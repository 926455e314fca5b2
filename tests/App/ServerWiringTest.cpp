// The root creates the global packet handlers and the server manager beside the client, loads the
// purchase records at the end of start-up and destroys both before the client.

#include "CoreFixture.h"
#include "QNFormat.h"
#include "QNNetworkClient.h"
#include "QNNetworkHandlers.h"
#include "QNNetworkPacket.h"
#include "QNServerManager.h"

namespace {

TEST_F(CoreTest, ServerManagerAndGlobalHandlersLiveWithTheClient)
{
    ASSERT_NE(g_QNNetworkHandlers, nullptr);
    ASSERT_NE(g_QNServerManager, nullptr);
    // The handlers' types, and the manager's own two, are known to the client.
    for (int32_t type : {1002, 1001, 4, 91, 68, 16, 9, 132})
        EXPECT_NE(g_QNNetworkClient->FindDescriptor(type), nullptr) << type;

    // A pending purchase record is read by the start-up of the next root.
    _QNNetworkPacket file(128);
    file.WriteInt(1);
    file.WriteInt(12);
    file.WriteInt(77);
    file.WriteBool(false);
    file.WriteString(" ");
    file.WriteInt(1);
    file.WriteLong(CurrentTime());
    file.WriteBool(false);
    file.Build(5, 0);
    ASSERT_TRUE(file.SaveToFile((home.Data() / "transactions.bin").c_str()));
    core.reset();
    EXPECT_EQ(g_QNNetworkHandlers, nullptr);
    EXPECT_EQ(g_QNServerManager, nullptr);
    Start();
    ASSERT_NE(g_QNServerManager, nullptr);
    ASSERT_EQ(g_QNServerManager->GetTransactions().size(), 1u);
    EXPECT_EQ(g_QNServerManager->GetTransactions()[0]->serverId, 77);
}

} // namespace
