#include "../../Engine/Net/NetworkFixture.h"
#include "QNBasePlayer.h"
#include "QNGUIButton.h"
#include "QNOnlinePlayer.h"
#include "QNPlayerBadge.h"
#include "QNPlayerStandard.h"

namespace {

// Taps on other players' photos go to the game server as packet 21 {Int player id}.
class ProfileRequests : public NetworkTest
{
protected:
    // The next frame the client wrote, read as a profile request.
    void ExpectRequestFor(int32_t id)
    {
        const Bytes frame = Next();
        ASSERT_EQ(frame.size(), 16u);
        FrameReader reader(frame, true);
        EXPECT_EQ(reader.Type(), 21);
        EXPECT_EQ(reader.Length(), 16);
        EXPECT_GT(reader.Sequence(), 0);
        EXPECT_EQ(reader.Int(), id);
    }
};

}  // namespace

TEST_F(ProfileRequests, APlateAndABadgeOfAnOnlinePlayerAskForTheProfile)
{
    LogIn();
    _QNOnlinePlayer other;
    other.SetId(5150);
    _QNPlayerStandard plate;
    plate.SetPlayer(1, &other, 3, false);
    ASSERT_NE(plate.GetTouchArea(), nullptr);
    SimulateClick(plate.GetTouchArea());
    ExpectRequestFor(5150);

    _QNPlayerBadge badge;
    badge.SetPlayer(1, &other, 7);
    SimulateClick(&badge);
    ExpectRequestFor(5150);

    // The computer's badge sends nothing.
    _QNBasePlayer computer;
    computer.SetId(2);
    badge.SetPlayer(1, &computer, 0);
    SimulateClick(&badge);
    _QNPlayerBadge another;
    another.SetPlayer(0, &other, 3);
    SimulateClick(&another);
    ExpectRequestFor(5150);  // the next request is the online badge's
}
