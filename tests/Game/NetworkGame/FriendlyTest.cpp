// Friendly matches through the game server: an invitation (121) that this device accepts with
// packet 122, and one it sends (120) that the other player accepts; each ends in packet 38.

#include "OnlineFixture.h"

namespace {

using namespace online;

class Friendly : public OnlineTest
{
};

TEST_F(Friendly, AnAcceptedInvitationStartsTheMatchAsItsSecondPlayer)
{
    ASSERT_TRUE(SignIn());
    _room->Invite(kBot, kMe, 1, 3);
    ASSERT_TRUE(RunUntil([this] { return !_services.payloadIntents.empty(); }, 5.0f));
    const _QNIntentRequest& invitation = _services.payloadIntents.back();
    EXPECT_EQ(invitation.code, 0x400007);
    ASSERT_FALSE(invitation.numbers.empty());
    EXPECT_EQ(invitation.numbers[0], kBot);
    ASSERT_FALSE(invitation.texts.empty());
    EXPECT_EQ(invitation.texts[0], "Bot");

    // "Yes": the menu answers with packet 122 {inviter, accepted}.
    auto yes = new _QNNetworkPacket(64);
    yes->WriteInt(kBot);
    yes->WriteBool(true);
    _client->Send(122, yes);
    ASSERT_TRUE(RunUntil([] { return g_QNGame != nullptr; }, 5.0f));
    const RoomTable* table = _room->MatchOf(kMe);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Match()->GetMatchId(), table->Id());
    EXPECT_EQ(Match()->_localSide, 1);
    EXPECT_STREQ(Match()->PlayerOfSide(1)->GetName(), "Bot");

    // This device plays the server's second seat to the end.
    _eachFrame = [this] {
        if (g_QNGame != nullptr && g_QNGame != _started) {
            _started = g_QNGame;
            Match()->Start();
        }
        _person.Act();
    };
    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_TRUE(table->Finished());
    EXPECT_TRUE(table->Refusals().empty());
    EXPECT_EQ(Match()->_scores[0], table->Score(1));
    EXPECT_EQ(Match()->_scores[1], table->Score(0));
    EXPECT_EQ(Match()->_winner, 1 - table->Winner());
    EXPECT_TRUE(_game.crashReports.empty());
}

TEST_F(Friendly, AnInvitationWithoutALimitComesBackAsLength255)
{
    ASSERT_TRUE(SignIn());
    // Friend 502, no money, Backgammon, no length limit, board 2.
    auto invite = new _QNNetworkPacket(64);
    invite->WriteInt(kBot);
    invite->WriteBool(false);
    invite->WriteByte(1);
    invite->WriteInt(999);
    invite->WriteByte(2);
    _client->Send(120, invite);
    ASSERT_TRUE(RunUntil([] { return g_QNGame != nullptr; }, 5.0f));
    EXPECT_EQ(_room->ReceivedOfType(kMe, 120), (std::vector<Bytes>{{0xF6, 0x01, 0, 0, 0, 1, 0xE7, 0x03, 0, 0, 2}}));
    EXPECT_EQ(Match()->_matchLength, 255);
    EXPECT_EQ(Match()->_localSide, 0);
    EXPECT_EQ(Match()->GetGameKind(), 0);
}

} // namespace
