// Our emote drawn headless at three moments of its loop, on a tablet and on a phone: the shine
// stripe is clipped to the face and the cheeks glow additively.
#include "AnimationFixtures.h"
#include "QNGUISkeletalAnimation.h"

namespace
{

struct EmotePicture
{
    bool tablet;
    float scaleFactor;
    int width, height;
    const char* reference;
};

class EmotePictureTest : public AnimationScene, public ::testing::WithParamInterface<EmotePicture>
{
public:
    EmotePictureTest() : AnimationScene(GetParam().tablet, 2, GetParam().width, GetParam().height) {}
};

TEST_P(EmotePictureTest, IdleAtZeroAQuarterAndHalfASecond)
{
    float x = 5.0f;
    for (float time : {0.0f, 0.25f, 0.5f})
    {
        auto* emote = new _QNGUISkeletalAnimation();
        emote->_scaleFactor = GetParam().scaleFactor;
        emote->Load("emote", "atlas_emotes");
        _QNSkeletalAnimationDescription idle("idle");
        idle.loop = true;
        idle.fixedTime = time;
        ASSERT_NE(emote->Play(idle), nullptr);
        Add(emote, x, 10.0f);
        x += emote->GetWidth() + 5.0f;
    }
    host->Frame(0.0f);
    host->Frame(0.0f);
    EXPECT_TRUE(host->Matches("Engine/Animation", GetParam().reference, 3, 40));
}

INSTANTIATE_TEST_SUITE_P(Devices, EmotePictureTest,
                         ::testing::Values(EmotePicture{true, 1.0f, 265, 105, "emote_tablet"},
                                           EmotePicture{false, 0.5f, 140, 60, "emote_phone"}),
                         [](const auto& info) { return std::string(info.param.tablet ? "Tablet" : "Phone"); });

}  // namespace
