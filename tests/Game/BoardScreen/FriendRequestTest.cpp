#include "../../Engine/Net/NetworkFixture.h"

#include "QNFinishNotification.h"
#include "QNFinishReason.h"
#include "QNGUIAnimationManager.h"
#include "QNGame.h"
#include "QNGameMode.h"
#include "QNGameServices.h"
#include "QNGreenButton.h"
#include "QNMatch.h"
#include "QNMyPlayer.h"
#include "QNNetworkHandlers.h"
#include "QNOnlinePlayer.h"
#include "QNRandom.h"

namespace {

// The signed-in account is the client's session.
struct SessionServices : _QNGameServices
{
    const _QNMyPlayer* GetSignedInPlayer() override
    {
        return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
    }
};

// The finish notification of an online match against player 5150 over the fake game server.
class FriendRequests : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        _handlers = std::make_unique<_QNNetworkHandlers>(_client, &_services);
        _services.personalNotifications = true;
        g_QNGUIAnimationManager = &_animations;
        g_QNRandom = &_random;
        InstallGameServices(&_gameServices);
    }
    void TearDown() override
    {
        _finish.reset();
        DestroyGame();
        InstallGameServices(nullptr);
        g_QNRandom = nullptr;
        g_QNGUIAnimationManager = nullptr;
        _handlers.reset();
        NetworkTest::TearDown();
    }

    void FinishOnlineMatch()
    {
        ASSERT_NE(CreateGame([] { return std::make_unique<_QNGame>(); }, _QNGameMode::Online, nullptr, false), nullptr);
        _QNMatch& match = *GetCurrentMatch();
        for (int side = 0; side < 2; ++side)
        {
            delete match._players[side];
            auto* player = new _QNOnlinePlayer;
            player->SetId(side == 0 ? 4242 : 5150);
            match._players[side] = player;
        }
        match._localSide = 0;
        match._finished = true;
        match._winner = 0;
        match._finishReason = _QNFinishReason::PlayedOut;
        _finish = std::make_unique<_QNFinishGameNotification>();
        _finish->BuildUI();
    }
    // Packet 66 from the server: {Bool, Int id, String name, Byte colour, String photo}.
    void ServerFriendRequest(int32_t id)
    {
        _server->SendFrame(66, ++_serverSequence, RecordBody().Bool(false).Int(id).String("Bob").Byte(2).String(""));
        Settle();
    }
    static void ExpectRequest(const Bytes& frame, bool accept, int32_t id)
    {
        ASSERT_EQ(frame.size(), 17u);
        FrameReader reader(frame, true);
        EXPECT_EQ(reader.Type(), 65);
        EXPECT_EQ(reader.Bool(), accept);
        EXPECT_EQ(reader.Int(), id);
    }

    std::unique_ptr<_QNNetworkHandlers> _handlers;
    _QNGUIAnimationManager _animations;
    _QNRandom _random{7};
    SessionServices _gameServices;
    std::unique_ptr<_QNFinishGameNotification> _finish;
};

// We ask first; the opponent's own request then makes the client accept without a tap. The
// request the notification took is not offered to the global handler as well.
TEST_F(FriendRequests, TheirRequestAfterOursIsAcceptedAtOnce)
{
    LogIn();
    FinishOnlineMatch();
    _QNGreenButton* button = _finish->GetAddFriendButton();
    ASSERT_NE(button, nullptr);
    SimulateClick(button);
    ExpectRequest(Next(), false, 5150);
    EXPECT_EQ(button->_tag, _QNFinishGameNotification::kAsked);
    ServerFriendRequest(5150);
    ExpectRequest(Next(), true, 5150);
    EXPECT_EQ(button->_tag, _QNFinishGameNotification::kTheyAsked);
    EXPECT_TRUE(_services.friendRequests.empty());
}

// Asked first by the opponent, our tap accepts; requests of other players are not ours to take.
TEST_F(FriendRequests, TheirRequestFirstIsAcceptedByATap)
{
    LogIn();
    FinishOnlineMatch();
    _QNGreenButton* button = _finish->GetAddFriendButton();
    ASSERT_NE(button, nullptr);
    ServerFriendRequest(9999);
    EXPECT_EQ(button->_tag, _QNFinishGameNotification::kNothingAsked);
    EXPECT_EQ(_services.friendRequests.size(), 1u);
    ServerFriendRequest(5150);
    EXPECT_EQ(button->_tag, _QNFinishGameNotification::kTheyAsked);
    SimulateClick(button);
    ExpectRequest(Next(), true, 5150);
}

// A friend already, or nobody signed in: no button and nothing to send.
TEST_F(FriendRequests, NoButtonWithoutAnAccountOrForAFriend)
{
    FinishOnlineMatch();
    EXPECT_EQ(_finish->GetAddFriendButton(), nullptr);
    _finish.reset();
    DestroyGame();
    LogIn();
    FinishOnlineMatch();
    ASSERT_NE(_finish->GetAddFriendButton(), nullptr);
    auto befriended = std::make_unique<_QNOnlinePlayer>();
    befriended->SetId(5150);
    g_QNNetworkClient->_session->AddFriend(std::move(befriended));
    _finish.reset();
    DestroyGame();
    FinishOnlineMatch();
    EXPECT_EQ(_finish->GetAddFriendButton(), nullptr);
}

}  // namespace
