/*
 * Takes the lamp button through its states and reads the result from its skeletal animation:
 * activating it starts one loop and allows taps, deactivating it swaps the loop and refuses them,
 * and a one-off action plays on a track of its own.
 */
#include "MenuScene.h"

#include "QNGUISkeletalAnimation.h"
#include "QNLampButton.h"

namespace {

class LampTest : public MenuScene
{
};

TEST_F(LampTest, GlowsAndTakesTapsOnlyWhileAGiftWaits)
{
    auto* lamp = new _QNLampButton();
    ui.gui->Append(lamp, kLayerScreen);
    _QNGUISkeletalAnimation* animation = lamp->GetAnimation();
    ASSERT_NE(animation->GetSkeleton(), nullptr) << "the lamp's skeleton is missing";
    // History is kept from here on, so the size check further down counts starts of an animation.
    animation->_historyLimit = 10;
    EXPECT_FALSE(lamp->_touchable);

    lamp->SetActive(true);
    Frames(2);
    EXPECT_TRUE(lamp->_touchable);
    ASSERT_NE(animation->FindAnimation("active"), nullptr);
    // Asked again while it glows: the loop is not restarted.
    lamp->SetActive(true);
    EXPECT_EQ(animation->GetHistory().size(), 1u);

    lamp->SetActive(false);
    // Ten frames, not two, leave time for the old loop to drop out before it is looked up.
    Frames(10);
    EXPECT_FALSE(lamp->_touchable);
    EXPECT_NE(animation->FindAnimation("inactive"), nullptr);
    EXPECT_EQ(animation->FindAnimation("active"), nullptr);

    lamp->PlayAction();
    const _QNSkeletalAnimationDescription& action = animation->GetHistory().back();
    EXPECT_EQ(action.name, "action");
    // Track 1 and no loop: the action plays once, at double speed.
    EXPECT_EQ(action.track, 1);
    EXPECT_FLOAT_EQ(action.timeScale, 2.0f);
    EXPECT_FALSE(action.loop);

    lamp->StopAnimations();
    Frames(1);
    EXPECT_EQ(animation->FindAnimation("inactive"), nullptr);
}

}  // namespace
