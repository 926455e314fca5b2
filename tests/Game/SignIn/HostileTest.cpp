// A hostile or broken server against the sign-in panel and its windows, under the sanitizers:
// cut and random answers, absurd counts, and a drop at every stage. Each ends in a text and a
// Connect that works.

#include "SignInFixture.h"

#include "QNBanWindow.h"
#include "QNGUIEditBox.h"
#include "QNRegistration.h"
#include "QNTextInput.h"

#include <random>

namespace {

class HostileServer : public SignInTest
{
public:
    // A new panel and client state for the next case.
    void StartOver()
    {
        manager->DestroyAuthorization();
        client->_reason = kReasonNone;
        client->_outdatedVersion = false;
        client->Disconnect();
        serverSequence = 0;
        server->WaitForClientClose(Pump(), 500);
        server->DiscardFrames();
    }

    // After whatever happened: a status text and a Connect that reaches the server again; or, with
    // a registration or ban window in front, a client that reconnects by itself.
    void ExpectRecovery()
    {
        Advance(0.3);  // past the windows' fades
        if (!Panel())
        {
            // A success cut short reads as a success with empty values: the panel went with it.
            EXPECT_NE(client->_session, nullptr);
            return;
        }
        const int connections = server->Connections();
        if (client->_connected)
        {
            server->DropClient();
            for (int i = 0; i < 400 && client->_connected; ++i)
                Settle(1);
        }
        if (Panel()->GetBanWindow() && Panel()->GetBanWindow()->_visible)
            return;  // the countdown's Continue, or "Skip log-in", leads on
        if (!Panel()->GetBackground()->_visible)
        {
            EXPECT_TRUE(Panel()->GetRegistration());
            for (int i = 0; i < 200 && server->Connections() == connections; ++i)
                Advance(0.05);
            EXPECT_GT(server->Connections(), connections)
                << "stopped " << client->IsStopped() << " connecting " << client->_connecting << " reconnect "
                << client->IsReconnectPending() << " reason " << client->_reason << " status " << Status();
            return;
        }
        // The client reconnects by itself after a drop; the panel's 30 s wait ends that.
        for (int i = 0; i < 700 && Status() == "ConnectToServer"; ++i)
            Advance(0.05);
        EXPECT_NE(Status(), "ConnectToServer");
        EXPECT_FALSE(Busy());
        if (Caption(Panel()->GetConnectButton()) == "Update")
            return;  // an outdated client or pack list: the button updates
        client->_outdatedVersion = false;
        Advance(0.6);
        Tap(Panel()->GetConnectButton());
        EXPECT_EQ(Status(), "ConnectToServer");
        EXPECT_TRUE(server->WaitForClient(Pump()));
    }
};

TEST_F(HostileServer, CutAndAbsurdLoginAnswers)
{
    const RecordBody answers[] = {
        RecordBody().Int(8).Int(2147483647),            // a list of 2^31 - 1 players and nothing more
        RecordBody().Int(8).Int(-5),                    // a negative count
        RecordBody().Int(5).Int(1),                     // a found account cut after its id
        RecordBody().Int(10).Int(2147483647),           // the longest ban, no reason
        RecordBody().Int(10).Int(-30).String("x"),      // a ban into the past
        RecordBody().Int(1).Int(7),                     // a success cut after the server time
        RecordBody().Int(7),                            // a pack list without its version
    };
    int index = 0;
    for (const RecordBody& answer : answers)
    {
        SCOPED_TRACE(index++);
        UpToLogin();
        SendLoginStatus(answer);
        Settle();
        ExpectRecovery();
        StartOver();
    }
}

TEST_F(HostileServer, RandomBytesInEveryAnswerTheWindowsRead)
{
    std::mt19937 random(20261216);
    for (int32_t type : {2, 6, 167, 1024})
        for (int round = 0; round < 6; ++round)
        {
            SCOPED_TRACE(testing::Message() << type << " round " << round);
            UpToLogin();
            SendLoginStatus(RecordBody().Int(4));  // the registration form listens for 6 and 167
            Settle();
            Bytes noise(random() % 40);
            for (uint8_t& byte : noise)
                byte = uint8_t(random());
            server->SendFrame(type, ++serverSequence, RecordBody().Raw(noise));
            Settle();
            ExpectRecovery();
            StartOver();
        }
}

TEST_F(HostileServer, ADropAtEveryStage)
{
    using Step = std::function<void(HostileServer&)>;
    const std::pair<const char*, Step> stages[] = {
        {"before the hello", [](HostileServer& t) { t.ShowAndConnect(); }},
        {"after the hello", [](HostileServer& t) { t.ShowAndConnect(); t.Hello(); }},
        {"login sent", [](HostileServer& t) { t.UpToLogin(); }},
        {"registration shown",
         [](HostileServer& t) {
             t.UpToLogin();
             t.SendLoginStatus(RecordBody().Int(4));
             t.Settle();
         }},
        {"nickname sent",
         [](HostileServer& t) {
             t.UpToLogin();
             t.SendLoginStatus(RecordBody().Int(4));
             t.Settle();
             _QNRegistration* form = t.Panel()->GetRegistration();
             ASSERT_NE(form, nullptr);
             t.Advance(0.3);
             form->GetNameInput()->GetEditBox()->SetText("Ann");
             t.Advance(0.6);
             t.Tap(form->GetRegisterButton());
         }},
    };
    for (const auto& [name, reach] : stages)
    {
        SCOPED_TRACE(name);
        reach(*this);
        server->DropClient();
        ExpectRecovery();
        StartOver();
    }
}

}  // namespace
