#include "../../Engine/Net/NetworkFixture.h"
#include "QNBoardLeftPanel.h"
#include "QNBoardStandard.h"
#include "QNGUIButton.h"
#include "QNGame.h"
#include "QNGameMode.h"
#include "QNMatch.h"
#include "QNOnlinePlayer.h"

namespace {

// In online matches a tap on a plate of the left panel asks the game server for that player's
// profile: packet 21 {Int player id}.
class PanelProfileRequests : public NetworkTest
{
protected:
    void TearDown() override
    {
        DestroyGame();
        NetworkTest::TearDown();
    }

    void OnlineMatch(int mode)
    {
        ASSERT_NE(CreateGame([] { return std::make_unique<_QNGame>(); }, mode, nullptr, false), nullptr);
        _QNMatch& match = *GetCurrentMatch();
        for (int side = 0; side < 2; ++side)
        {
            delete match._players[side];
            auto* player = new _QNOnlinePlayer;
            player->SetId(side == 0 ? 4242 : 5150);
            match._players[side] = player;
        }
        match._localSide = 0;
    }
};

}  // namespace

TEST_F(PanelProfileRequests, ATapOnAPlateOfAnOnlineMatchAsksForThatPlayer)
{
    LogIn();
    OnlineMatch(_QNGameMode::Online);
    _QNBoardLeftPanel panel;
    panel.SetSize(140, 320);
    panel.BuildUI();
    SimulateClick(panel.GetSecondPlate());
    const Bytes frame = Next();
    ASSERT_EQ(frame.size(), 16u);
    FrameReader reader(frame, true);
    EXPECT_EQ(reader.Type(), 21);
    EXPECT_EQ(reader.Int(), 5150);

    // Against the computer the plates ask for nothing: the next request is the online one's.
    DestroyGame();
    CreateGame(_QNGameMode::Computer);
    _QNBoardLeftPanel offline;
    offline.SetSize(140, 320);
    offline.BuildUI();
    SimulateClick(offline.GetSecondPlate());
    OnlineMatch(_QNGameMode::OnlineComputer);
    _QNBoardLeftPanel online;
    online.SetSize(140, 320);
    online.BuildUI();
    SimulateClick(online.GetFirstPlate());
    const Bytes next = Next();
    ASSERT_EQ(next.size(), 16u);
    EXPECT_EQ(FrameReader(next, true).Int(), 4242);
}
