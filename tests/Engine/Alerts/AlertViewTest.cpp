/*
 * Checks the look and the answers of alert views: which buttons the captions and flags produce,
 * where they sit, and which one the return key presses. Alerts are queued on the manager, fetched
 * with GetAlert and driven by keys or clicks; the results are read from the scene's answer log as
 * button tags, 0 for left and 1 for right. The pressed frame, the notification base and one media
 * alert are built by hand, without the manager.
 */
#include "AlertScene.h"
#include "QNAlertPressedFrame.h"
#include "QNBaseNotification.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNMediaAlert.h"
#include "QNMessageAlert.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using AlertView = AlertScene;

// A 1024 x 768 tablet, where the gap between two buttons is 40 units instead of the phone's 27.
struct TabletAlertView : AlertScene
{
    TabletAlertView() : AlertScene(1024, 768, true) {}
};

// The default button carries the sparkle subview and the other one lacks it, so its presence tells
// the two looks apart.
bool HasSparkles(const _QNGreenButton* button)
{
    return button->FindSubviewByTag(_QNGreenButton::kSparkleTag) != nullptr;
}

TEST_F(AlertView, OneLeftCaptionGivesOneCentredDefaultButton)
{
    manager->EnqueueAlert(Model(kAlertSmallWindow, "OK"));
    _QNBaseAlert* alert = manager->GetAlert();
    ASSERT_NE(alert, nullptr);
    _QNGreenButton* left = alert->GetLeftButton();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(alert->GetRightButton(), nullptr);
    EXPECT_EQ(alert->GetDefaultButton(), left);
    EXPECT_EQ(left->_tag, 0);
    EXPECT_TRUE(HasSparkles(left));  // the normal look
    const float width = alert->GetContent()->GetWidth();
    // The position is cut to whole units: with 101 units left over, x is 50, not 50.5.
    EXPECT_EQ(left->GetX(), std::trunc((width - left->GetWidth()) / 2));
    EXPECT_EQ(left->GetY() + left->GetHeight(), alert->GetContent()->GetHeight());
}

// Expects the right button to be the default and the pair, gap included, to be centred as one
// block. With 400 units of content, two 120-unit buttons and a gap of 27, the left one starts at
// trunc(133 / 2) = 66 and the right one at 66 + 120 + 27 = 213.
void ExpectCentredPair(_QNBaseAlert* alert, float gap)
{
    _QNGreenButton* left = alert->GetLeftButton();
    _QNGreenButton* right = alert->GetRightButton();
    ASSERT_TRUE(left && right);
    EXPECT_EQ(alert->GetDefaultButton(), right);
    EXPECT_EQ(right->_tag, 1);
    EXPECT_TRUE(HasSparkles(right));
    EXPECT_FALSE(HasSparkles(left));  // the disabled look
    const float width = alert->GetContent()->GetWidth();
    EXPECT_EQ(left->GetX(), std::trunc((width - (left->GetWidth() + right->GetWidth() + gap)) / 2));
    EXPECT_EQ(right->GetX(), left->GetX() + left->GetWidth() + gap);
    EXPECT_EQ(right->GetY(), left->GetY());
}

TEST_F(AlertView, TwoCaptionsAreACentredPairWithThePrimaryRightButtonAsDefault)
{
    manager->EnqueueAlert(Model(0, "No", "Yes"));
    ExpectCentredPair(manager->GetAlert(), 27);
    // The message stays clear of the buttons.
    auto* alert = static_cast<_QNMessageAlert*>(manager->GetAlert());
    EXPECT_EQ(alert->GetMessageBox()->GetY() + alert->GetMessageBox()->GetHeight() + 5,
              alert->GetLeftButton()->GetY());
}

TEST_F(TabletAlertView, TwoCaptionsAreSpacedWiderOnTablets)
{
    manager->EnqueueAlert(Model(0, "No", "Yes"));
    ExpectCentredPair(manager->GetAlert(), 40);
}

TEST_F(AlertView, WithoutThePrimaryBitTheLeftButtonIsTheDefault)
{
    // Built by hand because Model can only add flags, and here the primary bit, which a new model
    // already carries, has to be cleared.
    auto* model = new _QNMessageAlertObject();
    model->SetFlag(kAlertRightPrimary, false);
    model->SetLeftButtonText("No")->SetRightButtonText("Yes")->SetCallback(answers.Callback());
    manager->EnqueueAlert(model);
    _QNBaseAlert* alert = manager->GetAlert();
    EXPECT_EQ(alert->GetDefaultButton(), alert->GetLeftButton());
    EXPECT_TRUE(HasSparkles(alert->GetLeftButton()));
    EXPECT_FALSE(HasSparkles(alert->GetRightButton()));
    gui->HandleKey(kKeyReturn);
    EXPECT_EQ(answers.tags, std::vector<int>{0});
}

// With no left button the close key is still taken but has nothing to answer, whereas return falls
// to the right button.
TEST_F(AlertView, ALoneRightCaptionStaysBottomLeftAndReturnAnswersItButTheCloseKeyDoesNothing)
{
    manager->EnqueueAlert(Model(0, nullptr, "Go"));
    _QNBaseAlert* alert = manager->GetAlert();
    ASSERT_EQ(alert->GetLeftButton(), nullptr);
    _QNGreenButton* right = alert->GetRightButton();
    EXPECT_EQ(right->GetX(), 0);
    EXPECT_EQ(right->GetY() + right->GetHeight(), alert->GetContent()->GetHeight());
    EXPECT_TRUE(gui->HandleKey(kKeyClose));
    EXPECT_TRUE(answers.tags.empty());
    EXPECT_FALSE(alert->IsClosing());
    EXPECT_FALSE(gui->HandleKey(kKeyShake) && alert->IsClosing());
    EXPECT_TRUE(gui->HandleKey(kKeyReturn));
    EXPECT_EQ(answers.tags, std::vector<int>{1});
}

// The keys go straight to the view, so the results are its own: return and close are taken even
// with no button to press, and the shake key is not.
TEST_F(AlertView, WithoutButtonsBothKeysAreTakenAndAnswerNothing)
{
    manager->EnqueueAlert(Model(0, nullptr, nullptr));
    _QNBaseAlert* alert = manager->GetAlert();
    EXPECT_TRUE(alert->OnKeyPress(kKeyReturn));
    EXPECT_TRUE(alert->OnKeyPress(kKeyClose));
    EXPECT_FALSE(alert->OnKeyPress(kKeyShake));
    EXPECT_TRUE(answers.tags.empty());
    EXPECT_FALSE(alert->IsClosing());
}

TEST_F(AlertView, ReturnAnswersOnceAndTheCallbackStillFindsItsAlert)
{
    _QNMessageAlertObject* model = Model(0, "No", "Yes");
    int userData = 0;
    model->SetUserData(&userData);
    const void* seenData = nullptr;
    // Runs inside the callback and reads the user data through the manager, so the check fails if
    // the next alert takes over before the answer is given.
    answers.then = [&](int) { seenData = manager->GetAlert()->GetModel()->GetUserData(); };
    manager->EnqueueAlert(model);
    manager->EnqueueAlert(Model(0, "Next"));
    _QNBaseAlert* alert = manager->GetAlert();
    EXPECT_TRUE(gui->HandleKey(kKeyReturn));
    EXPECT_EQ(answers.tags, std::vector<int>{1});
    EXPECT_EQ(seenData, &userData);
    EXPECT_TRUE(alert->IsClosing());
    // During the close animation nothing answers again.
    Frames(5);
    // A key, a click and Dismiss each meet an alert that is already closing. The key is still
    // taken, but the log stays at one answer.
    EXPECT_TRUE(gui->HandleKey(kKeyReturn));
    SimulateClick(alert->GetLeftButton());
    alert->Dismiss();
    EXPECT_EQ(answers.tags.size(), 1u);
    // The queued alert appears once the close has run out.
    Frames(60);
    ASSERT_NE(manager->GetAlert(), nullptr);
    EXPECT_STREQ(manager->GetAlert()->GetModel()->GetLeftButtonText(), "Next");
}

TEST_F(AlertView, TappingTheDimLayerNeitherAnswersNorCloses)
{
    manager->EnqueueAlert(Model(0, "No", "Yes"));
    _QNBaseAlert* alert = manager->GetAlert();
    Frames(60);
    SimulateClick(alert->GetCloseButton());
    // Time enough for a close to finish, had the tap started one; GetAlert would then no longer
    // return this alert.
    Frames(60);
    EXPECT_EQ(manager->GetAlert(), alert);
    EXPECT_FALSE(alert->IsClosing());
    EXPECT_TRUE(answers.tags.empty());
    // The left button still answers, so the tap on the layer did not use up the alert's single
    // answer.
    SimulateClick(alert->GetLeftButton());
    EXPECT_EQ(answers.tags, std::vector<int>{0});
}

TEST_F(AlertView, TheLowestPictureBitChoosesTheMediaPicture)
{
    // The lowest set picture bit wins: 0x300 holds 0x100 and 0x200 and gives picture 1, and 0x400
    // with 0x4000 gives 3. With no picture bit set the result is 1 as well.
    const struct
    {
        std::uint64_t flags;
        int picture;
    } cases[] = {{0, 1}, {0x300, 1}, {0x200, 2}, {0x400 | 0x4000, 3}, {0x800, 4}, {0x1000, 5}, {0x2000, 6}, {0x4000, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(_QNMediaAlert::PictureOf(c.flags), c.picture) << std::hex << c.flags;

    manager->EnqueueAlert(Model(0x300));
    // The manager chooses the view class from the model, so the cast is checked.
    auto* media = dynamic_cast<_QNMediaAlert*>(manager->GetAlert());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetPicture()->GetImageName(), "panda_1.png");
    EXPECT_EQ(media->GetPicture()->GetX(), 0);
    EXPECT_EQ(media->GetPicture()->GetY(), 5);
    // The message moves right of the picture, less 10.
    EXPECT_EQ(media->GetMessageBox()->GetX(), 5 + media->GetPicture()->GetWidth() - 10);
    EXPECT_EQ(media->GetMessageBox()->_tag, _QNMessageAlert::kMessageTag);

    // The begging bit is picture 5 also for a view built on the media alert.
    auto* begging = new _QNMediaAlert(Model(kAlertBegging));
    // This view never reaches the manager, so the test builds its subviews and deletes it itself.
    begging->BuildUI();
    EXPECT_EQ(begging->GetPicture()->GetImageName(), "panda_5.png");
    delete begging;
}

// The frame takes the content as its subview, sizes itself around it and is enabled when the
// content is.
TEST_F(AlertView, APressedFrameWrapsItsContentWithMargins)
{
    auto* field = new _QNGUIComponent();
    field->SetSize(100, 20);
    field->_enabled = true;
    _QNAlertPressedFrame* frame = _QNAlertPressedFrame::Wrap(field, 0, 0, 0, 0);
    // Left 0 keeps the phone margins 8, 6, 8, 6.
    EXPECT_EQ(frame->GetWidth(), 116);
    // The content's 100 x 20 plus margins: 8 + 100 + 8 wide and 6 + 20 + 6 high.
    EXPECT_EQ(frame->GetHeight(), 32);
    EXPECT_TRUE(frame->_enabled);
    EXPECT_EQ(field->GetParent(), frame);
    EXPECT_EQ(field->GetX(), 8);
    EXPECT_EQ(field->GetWidth(), 100);
    delete frame;

    // A zero-sized content keeps the frame's size until FitSize; the content never gets below 16.
    auto* empty = new _QNGUIComponent();
    frame = _QNAlertPressedFrame::Wrap(empty, 4, 3, 2, 1);
    EXPECT_EQ(frame->GetWidth(), 0);
    EXPECT_FALSE(frame->_enabled);
    // The margins are left 4, top 3, right 2 and bottom 1. The asked width of 5 is raised to 16,
    // so the frame becomes 16 + 4 + 2 = 22 wide and 40 + 3 + 1 = 44 high.
    frame->FitSize(5, 40);
    EXPECT_EQ(frame->GetWidth(), 16 + 4 + 2);
    EXPECT_EQ(frame->GetHeight(), 40 + 3 + 1);
    EXPECT_EQ(empty->GetWidth(), 16);
    delete frame;
}

TEST_F(AlertView, TheNotificationBaseTakesOnlyTheCloseKeyAndCentresItsTitle)
{
    _QNBaseNotification notification;
    notification.SetTitle("Round 2");
    EXPECT_TRUE(notification.OnKeyPress(kKeyClose));
    EXPECT_FALSE(notification.OnKeyPress(kKeyReturn));
    EXPECT_EQ(notification.GetContentPanel()->GetWidth(), 438);
    const _QNGUITextBox* title = notification.GetTitle();
    EXPECT_GT(title->GetWidth(), 0);
    // 219 is the middle of the 438-unit panel. Half the title is cut to whole units first: a
    // 101-unit title starts at 219 - 50 = 169.
    EXPECT_EQ(title->GetX(), std::trunc(219 - std::trunc(title->GetWidth() / 2)));
    EXPECT_EQ(title->GetY(), std::trunc(21 - std::trunc(title->GetHeight() / 2)));
}

}  // namespace
