/*
 * Renders alerts, banners and toasts and compares the result with a reference picture. A scene is
 * a function that puts something on the manager and returns the number of frames it needs to
 * settle. Matches runs the scenes in order, has Frame render each one, copies the pixels into one
 * wide strip and empties the manager again. One picture so covers several states, and a change to
 * the order, number or frame count of the scenes changes it.
 */
#include "AlertScene.h"
#include "RenderHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Alerts and overlays drawn on a 1x phone (569 x 320 units) over the menu's felt, each settled
// after its animations, laid side by side into one reference picture.
struct AlertPictures : AlertScene
{
    // Clears to opaque black before drawing, so nothing of the scene before shows through in the
    // pixels returned.
    std::vector<std::uint8_t> Frame(int frames)
    {
        Frames(frames);
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        return host.Pixels();
    }
    ::testing::AssertionResult Matches(const std::vector<std::function<int()>>& scenes, const char* name)
    {
        const int width = host.Render().PixelWidth(), height = host.Render().PixelHeight();
        const int count = static_cast<int>(scenes.size());
        std::vector<std::uint8_t> strip(static_cast<std::size_t>(width) * count * height * 4);
        for (int i = 0; i < count; ++i)
        {
            const int frames = scenes[i]();
            std::vector<std::uint8_t> frame = Frame(frames);
            // Rows are copied one by one because a strip row is count frames wide. With a width of
            // 569 and three scenes, row 1 of scene 2 starts at pixel 1 * 1707 + 2 * 569 = 2845,
            // times 4 bytes.
            for (int y = 0; y < height; ++y)
                std::copy_n(&frame[static_cast<std::size_t>(y) * width * 4], width * 4,
                            &strip[(static_cast<std::size_t>(y) * width * count + i * width) * 4]);
            // The pixels are already copied, so the manager can be emptied; otherwise this scene
            // would still show in the next one's frame.
            manager->ClearAlerts();
            manager->DestroyToasts();
            manager->DestroyNotifications();
        }
        return MatchesReference(strip, width * count, height, "Engine/Alerts", name);
    }
};

TEST_F(AlertPictures, MessageMediaAndTwoButtonAlerts)
{
    auto show = [this](const char* title, const char* text, const char* left, const char* right, std::uint64_t flags) {
        // Captures by copy: the scene runs later, inside Matches, when the parameters of show are
        // gone. The pointers stay good because the callers pass string literals.
        return [=, this] {
            manager->ShowMessageAlert(title, text, left, right, nullptr, flags);
            if (!(flags & kAlertMessage))
                manager->ClearAlerts();
            return 60;
        };
    };
    auto media = [this] {
        _QNMessageAlertObject* model = Model(kAlertPicture2 | kAlertLargeWindow, "Cancel", "Yes",
                                             "Anna invites you to a game of Backgammon to 5 points.");
        model->SetTitle("Invitation");
        manager->EnqueueAlert(model);
        return 60;
    };
    EXPECT_TRUE(Matches({show("Error", "The connection to the server was lost.", "OK", nullptr, kAlertMessage),
                         show("New version",
                              "This version is no longer supported. Please update the game to keep playing online "
                              "against other people, in tournaments and with your friends.",
                              "Cancel", "Update", kAlertMessage),
                         media},
                        "alert_views"));
}

TEST_F(AlertPictures, AToastAndThreeBanners)
{
    auto overlays = [this] {
        manager->ShowNotification("Anna is online", kNotificationSound, nullptr, 10);
        manager->ShowNotification("The weekly tournament starts in one hour", kNotificationAnnouncement, nullptr, 10);
        manager->ShowNotification("The server restarts soon", kNotificationUrgent, nullptr, 10);
        manager->ShowToast("Saved", true, 284, 200, 5, 255, 255, 255, 255);
        manager->ShowToast("Not enough coins", true, 284, 160, 5, 242, 75, 75, 240);
        manager->SetConnectionState(1);
        return 210;  // the banners have slid in; the toasts have risen a little
    };
    EXPECT_TRUE(Matches({overlays}, "overlays"));
}

}  // namespace
