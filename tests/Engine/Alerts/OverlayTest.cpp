/*
 * Checks what the manager lays over a screen: the busy overlay, toasts, banners and the connection
 * icon. Each test asks the manager for one, lets time run with Frames, 100 frames to the second,
 * and compares position, alpha and layer with the expected schedule. Views can outlast or be
 * outlasted by the manager's pointer to them: a hidden busy overlay fades on after the manager has
 * let go of it, while faded banners and the hidden icon are kept for reuse.
 */
#include "AlertScene.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNLoading.h"
#include "QNTexture2D.h"
#include "QNTimerBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using Overlays = AlertScene;

// A 1024 x 768 tablet, where toasts rise further than on a phone.
struct TabletOverlays : AlertScene
{
    TabletOverlays() : AlertScene(1024, 768, true) {}
};

// A callback that tells when it was run and when it was deleted.
struct WatchedCallback : _QNCallback
{
    // Both results live outside the object, since the deletion flag is written by the destructor
    // and read after the callback is gone.
    WatchedCallback(int* runs, bool* deleted) : _runs(runs), _deleted(deleted) {}
    ~WatchedCallback() override { *_deleted = true; }
    void Invoke(void*) override { ++*_runs; }
    void* GetTarget() const override { return nullptr; }
    int* _runs;
    bool* _deleted;
};

// The first call fixes the callback and the timeout until the overlay is hidden. Later calls can
// only replace the caption, and a null caption leaves it as it is.
TEST_F(Overlays, ASecondBusyOverlayOnlyChangesTheCaptionAndHidingFadesItOut)
{
    manager->HideBusyOverlay();  // nothing to hide
    int runs = 0;
    bool firstDeleted = false, secondDeleted = false;
    manager->ShowBusyOverlay("Wait", new WatchedCallback(&runs, &firstDeleted), 60);
    _QNLoading* overlay = manager->GetBusyOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(OnLayer(kLayerOverlay, overlay));
    EXPECT_EQ(overlay->GetWidth(), 569);
    EXPECT_EQ(overlay->GetCornerColors()[3], 127);
    manager->ShowBusyOverlay("Still waiting", new WatchedCallback(&runs, &secondDeleted), 1);
    EXPECT_EQ(manager->GetBusyOverlay(), overlay);
    // The manager owns a callback from the moment it is passed in: one it has no use for is
    // deleted at once, without being run.
    EXPECT_TRUE(secondDeleted);
    EXPECT_STREQ(overlay->GetCaption()->GetText(), "Still waiting");
    manager->ShowBusyOverlay(nullptr, nullptr, 1);
    EXPECT_STREQ(overlay->GetCaption()->GetText(), "Still waiting");
    // Two seconds, past the 1 s of the later calls, which would have run a callback had they
    // replaced the timeout.
    Frames(200);
    EXPECT_EQ(runs, 0);  // the first call's 60 s are not over

    manager->HideBusyOverlay();
    // The manager forgets the overlay at once, while the view itself stays on its layer until the
    // fade ends, between 0.3 s and 0.4 s later.
    EXPECT_EQ(manager->GetBusyOverlay(), nullptr);
    Frames(30);
    EXPECT_TRUE(OnLayer(kLayerOverlay, overlay));  // still fading
    EXPECT_LT(overlay->GetEffectiveAlpha(), 255);
    Frames(10);
    EXPECT_FALSE(OnLayer(kLayerOverlay, Layer(kLayerOverlay)->GetSubview(0)) &&
                 Layer(kLayerOverlay)->GetSubviewCount() != 0);
    // The callback in use lives as long as its overlay and is deleted with it; hiding does not run
    // it.
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(runs, 0);
}

TEST_F(Overlays, ABusyOverlayAskedForWhileOneFadesOutIsANewOne)
{
    manager->ShowBusyOverlay("One", nullptr, 60);
    manager->HideBusyOverlay();
    // The first overlay is 0.1 s into its fade and still on the layer.
    Frames(10);
    manager->ShowBusyOverlay("Two", nullptr, 60);
    _QNLoading* second = manager->GetBusyOverlay();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetCaption()->GetText(), "Two");
    // The old fade ends in this time. Its end must not clear the manager's pointer, which now
    // belongs to the second overlay.
    Frames(60);
    EXPECT_EQ(manager->GetBusyOverlay(), second);
    EXPECT_EQ(Layer(kLayerOverlay)->GetSubviewCount(), 1);
    // A switch takes it away at once.
    manager->SwitchScreen(kScreenShop);
    Frames(20);
    EXPECT_EQ(manager->GetBusyOverlay(), nullptr);
}

// The given point is the toast's centre, and the result is then kept 5 units off each edge. A
// toast 61 units wide asked for at x = 284 starts at 284 - 30 = 254; asked for at x = 569 it is
// pushed back to 569 - 61 - 5 = 503.
TEST_F(Overlays, ToastsStayFiveUnitsInsideTheScreen)
{
    _QNGUITextBox* toast = manager->ShowToast("Saved", true, 0, 0, 5, 255, 255, 255, 255);
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(OnLayer(kLayerDialog, toast));
    EXPECT_EQ(toast->GetX(), 5);
    EXPECT_EQ(toast->GetY(), 5);
    _QNGUITextBox* corner = manager->ShowToast("Corner", true, 569, 320, 5, 255, 255, 255, 255);
    EXPECT_EQ(corner->GetX(), 569 - corner->GetWidth() - 5);
    EXPECT_EQ(corner->GetY(), 320 - corner->GetHeight() - 5);
    _QNGUITextBox* centred = manager->ShowToast("Centre", true, 284, 160, 5, 255, 255, 255, 255);
    EXPECT_EQ(centred->GetX(), 284 - std::trunc(centred->GetWidth() / 2));
}

struct NarrowOverlays : AlertScene
{
    NarrowOverlays() : AlertScene(30, 100, false) {}
};

// Both margins cannot be kept here, and the right one wins. A toast 22 units wide gets x = 30 - 22
// - 5 = 3, which is less than the left margin of 5.
TEST_F(NarrowOverlays, AToastWiderThanTheScreenLessTenSitsFiveUnitsFromTheRightEdge)
{
    // Fitted to three quarters of 30 units: wider than the screen less 10.
    _QNGUITextBox* toast = manager->ShowToast("Unbreakable", true, 15, 50, 5, 255, 255, 255, 255);
    ASSERT_GT(toast->GetWidth(), 20);
    EXPECT_EQ(toast->GetX(), 30 - toast->GetWidth() - 5);
    EXPECT_LT(toast->GetX(), 5);
}

TEST_F(Overlays, AFiveSecondToastFadesFromFourSecondsAndIsGoneAtFive)
{
    _QNGUITextBox* toast = manager->ShowToast("Five", true, 284, 160, 5, 242, 75, 75, 240);
    // The toast starts fully transparent and has faded in by the next check, 0.2 s later.
    EXPECT_EQ(toast->GetEffectiveAlpha(), 0);
    Frames(20);
    EXPECT_EQ(toast->GetAlpha(), 255);
    Frames(375);  // 3.95 s
    EXPECT_EQ(toast->GetAlpha(), 255);
    Frames(20);  // 4.15 s
    EXPECT_LT(toast->GetAlpha(), 255);
    EXPECT_GT(toast->GetAlpha(), 0);
    Frames(80);  // 4.95 s
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    // 5.05 s. From here the checks go through the manager and the layer, no longer through the
    // toast pointer.
    Frames(10);
    EXPECT_TRUE(manager->GetToasts().empty());
    EXPECT_FALSE(Layer(kLayerDialog)->GetSubviewCount());
}

TEST_F(Overlays, ToastsRiseTwentyUnitsOnPhones)
{
    _QNGUITextBox* toast = manager->ShowToast("Up", true, 284, 160, 10, 255, 255, 255, 255);
    const float top = toast->GetY();
    Frames(15);
    EXPECT_EQ(toast->GetY(), top);  // the rise waits 0.15 s
    Frames(500);                    // half the ten seconds
    // The whole rise is 20 units over the ten seconds, so half of them gives 10; y grows
    // downwards, hence the minus.
    EXPECT_NEAR(toast->GetY(), top - 10, 0.5);
}

TEST_F(TabletOverlays, ToastsRiseThirtyUnitsOnTablets)
{
    _QNGUITextBox* toast = manager->ShowToast("Up", true, 512, 384, 10, 255, 255, 255, 255);
    const float top = toast->GetY();
    // The 0.15 s wait plus five seconds, half of the time: 15 of the 30 units.
    Frames(515);
    EXPECT_NEAR(toast->GetY(), top - 15, 0.5);
}

TEST_F(Overlays, TheSameTextReusesTheToastAndRestartsItsTimeAnotherTextReplacesIt)
{
    _QNGUITextBox* first = manager->ShowToast("Hello", true, 284, 160, 5, 255, 255, 255, 255);
    // Three seconds in, before the fade that would begin at 4 s.
    Frames(300);
    EXPECT_EQ(manager->ShowToast("Hello", true, 284, 100, 5, 255, 255, 255, 255), first);
    EXPECT_EQ(manager->GetToasts().size(), 1u);
    Frames(15);
    EXPECT_NEAR(first->GetY(), 100 - std::trunc(first->GetHeight() / 2), 0.5);  // moved there in 0.15 s
    Frames(300);  // 8 s after the first show
    // The first show's five seconds ended at 5 s, and the run is now at 6.15 s. The second show
    // began at 3 s, so its fade starts at 7 s and the alpha is still full.
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_EQ(first->GetAlpha(), 255);

    // Another text: the shown toast fades out in 0.15 s while the new one fades in.
    _QNGUITextBox* second = manager->ShowToast("Bye", true, 284, 160, 5, 255, 255, 255, 255);
    EXPECT_NE(second, first);
    // Both are listed during the crossfade; the old one leaves the list when its fade is over.
    EXPECT_EQ(manager->GetToasts().size(), 2u);
    Frames(20);
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_EQ(manager->GetToasts()[0], second);
    EXPECT_EQ(second->GetAlpha(), 255);

    // Without unique the same text makes a second toast.
    EXPECT_NE(manager->ShowToast("Bye", false, 284, 160, 5, 255, 255, 255, 255), second);
    manager->DestroyToasts();
    EXPECT_EQ(Layer(kLayerDialog)->GetSubviewCount(), 0);
}

TEST_F(Overlays, AScreenSwitchDeletesToastsButKeepsBanners)
{
    manager->ShowToast("Toast", true, 284, 160, 5, 255, 255, 255, 255);
    _QNTimerBox* banner = manager->ShowNotification("Banner", 0, nullptr, 5);
    manager->SwitchScreen(kScreenShop);
    Frames(30);
    EXPECT_TRUE(manager->GetToasts().empty());
    EXPECT_TRUE(OnLayer(kLayerOverlay, banner));
}

// ---- banners ----

TEST_F(Overlays, BannersStackAndCloseUpWhenTheTopOneFades)
{
    // A null text gives no banner, whatever the flags, and leaves the list empty.
    EXPECT_EQ(manager->ShowNotification(nullptr, 0x50, nullptr, 5), nullptr);
    EXPECT_TRUE(manager->GetNotifications().empty());

    _QNTimerBox* a = manager->ShowNotification("First", 0, nullptr, 3);
    Frames(100);
    _QNTimerBox* b = manager->ShowNotification("Second, a longer text that takes more room than the first one does "
                                               "and wraps onto a second line of the banner",
                                               0, nullptr, 6);
    Frames(100);
    _QNTimerBox* c = manager->ShowNotification("Third", 0, nullptr, 6);
    EXPECT_TRUE(OnLayer(kLayerOverlay, a) && OnLayer(kLayerOverlay, b) && OnLayer(kLayerOverlay, c));
    const float A = a->GetHeight(), B = b->GetHeight();
    EXPECT_GT(B, A);
    // The stack begins 2 units from the top, and each banner starts where the one above it ends.
    // With heights of 30 and 50 the three would sit at 2, 32 and 82.
    EXPECT_EQ(a->GetY(), 2);
    EXPECT_EQ(b->GetY(), 2 + A);
    EXPECT_EQ(c->GetY(), 2 + A + B);
    // It slides in from its own width to x = 10 in 2 s.
    EXPECT_EQ(c->GetX(), c->GetWidth());
    Frames(200);
    EXPECT_NEAR(c->GetX(), 10, 0.5);

    // The first fades out from 2 s over 1 s; then the others move up over 0.35 s.
    Frames(5);
    // The run is at 4.05 s, a good second after the first banner's 3 s ended.
    EXPECT_FALSE(OnLayer(kLayerOverlay, a));
    EXPECT_EQ(manager->GetNotifications().size(), 3u);  // kept for reuse
    Frames(40);
    EXPECT_EQ(b->GetY(), 2);
    EXPECT_EQ(c->GetY(), 2 + B);
    EXPECT_EQ(c->GetX(), 10);

    // The next banner reuses the faded one, below the shown ones.
    EXPECT_EQ(manager->ShowNotification("Fourth", 0, nullptr, 5), a);
    // The reused box is placed by its new turn, not its old one: under the second and third
    // banners, which have closed up to the top.
    EXPECT_EQ(a->GetY(), 2 + B + c->GetHeight());
    EXPECT_EQ(manager->GetNotifications().size(), 3u);
    manager->DestroyNotifications();
    EXPECT_EQ(Layer(kLayerOverlay)->GetSubviewCount(), 0);
}

// Bit 0x80 outranks 0x40, as 0xC0 shows, and its prefix joins the text without a space, while the
// other two prefixes end in one. Bit 0x10 gives the same prefix as no bit.
TEST_F(Overlays, BannerPrefixesAreExact)
{
    const struct
    {
        int flags;
        const char* text;
    } cases[] = {{0x80, "\xE2\x9D\x97Urgent"},
                 {0xC0, "\xE2\x9D\x97Urgent"},
                 {0x40, "\xF0\x9F\x93\xA3 Urgent"},
                 {0x10, "\xF0\x9F\x93\x9C Urgent"},
                 {0, "\xF0\x9F\x93\x9C Urgent"}};
    for (const auto& c : cases)
    {
        _QNTimerBox* banner = manager->ShowNotification("Urgent", c.flags, nullptr, 5);
        EXPECT_STREQ(banner->GetText(), c.text) << c.flags;
        // Empties the list so that each case starts with a new banner rather than a reused one.
        manager->DestroyNotifications();
    }
}

TEST_F(Overlays, ALongBannerIsCutWithAnEllipsis)
{
    std::string text;
    // The 40 words make 270 characters, far more than fit.
    for (int i = 0; i < 40; ++i)
        text += "word" + std::to_string(i) + " ";
    _QNTimerBox* banner = manager->ShowNotification(text.c_str(), 0, nullptr, 5);
    const std::string shown = banner->GetText();
    EXPECT_LT(shown.size(), text.size());
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // Three quarters of the screen width, cut to whole units: 426 of 569.
    EXPECT_LE(banner->GetWidth(), std::trunc(569 * 0.75f));
}

TEST_F(Overlays, ACountingBannerFillsOnlyAPlainTextSlotAndShowsStrayConversionsAsWritten)
{
    int runs = 0;
    bool deleted = false;
    _QNTimerBox* banner = manager->ShowNotification("Restart in %s", 0x80, new WatchedCallback(&runs, &deleted), 3);
    EXPECT_STREQ(banner->GetText(), "\xE2\x9D\x97Restart in 3 seconds");
    // Just past the three seconds, so the countdown has reached its end and run the callback once.
    Frames(310);
    EXPECT_EQ(runs, 1);
    manager->DestroyNotifications();
    EXPECT_TRUE(deleted);

    // A text with anything but one "%s" is never a printf format.
    runs = 0;
    deleted = false;
    // Passed to printf as a format, "%n" would write through an argument that is not there, so
    // such a text has to be shown unfilled.
    banner = manager->ShowNotification("Server %n%d %s", 0x80, new WatchedCallback(&runs, &deleted), 3);
    EXPECT_STREQ(banner->GetText(), "\xE2\x9D\x97Server %n%d %s");
    Frames(110);
    // More than a second has passed, so a counting text would have changed by now.
    EXPECT_STREQ(banner->GetText(), "\xE2\x9D\x97Server %n%d %s");
    // Reused without a callback: the countdown stops and the old callback never runs.
    manager->DestroyNotifications();
    runs = 0;
    deleted = false;
    banner = manager->ShowNotification("Counting %s", 0, new WatchedCallback(&runs, &deleted), 1.5f);
    Frames(300);
    _QNTimerBox* again = manager->ShowNotification("Plain %s", 0, nullptr, 5);
    // At 3 s the 1.5 s banner has finished, so its box is free for the next text. With no callback
    // there is nothing to count, and even a single "%s" stays as written.
    EXPECT_EQ(again, banner);
    EXPECT_STREQ(again->GetText(), "\xF0\x9F\x93\x9C Plain %s");
    // Two more seconds, in which a countdown left over from the first use would overwrite the
    // text.
    Frames(200);
    EXPECT_STREQ(again->GetText(), "\xF0\x9F\x93\x9C Plain %s");
}

// ---- connection icon ----

TEST_F(Overlays, TheConnectionIconShowsTheStateAtTheTopRightAndPulses)
{
    // State 0 means nothing to show, and no icon is made just to be hidden.
    manager->SetConnectionState(0);
    EXPECT_EQ(manager->GetConnectionIcon(), nullptr);
    manager->SetConnectionState(1);
    _QNGUIImage* icon = manager->GetConnectionIcon();
    ASSERT_NE(icon, nullptr);
    // Repeating a state neither makes a second icon nor adds the first one to the layer again.
    manager->SetConnectionState(1);
    EXPECT_EQ(manager->GetConnectionIcon(), icon);
    EXPECT_EQ(Layer(kLayerOverlay)->GetSubviewCount(), 1);
    EXPECT_EQ(icon->GetImageName(), "icon_weak_connection.png");
    EXPECT_EQ(icon->GetWidth(), 40);
    EXPECT_EQ(icon->GetHeight(), 40);
    EXPECT_EQ(icon->GetX(), 569 - 40 - 5);
    EXPECT_EQ(icon->GetY(), 5);
    // The pulse: alpha down to half at 0.5 s and back at 1 s.
    Frames(50);
    EXPECT_NEAR(icon->GetColorMultiplier()[3], 0.5f, 0.03f);
    Frames(50);
    EXPECT_NEAR(icon->GetColorMultiplier()[3], 1.0f, 0.03f);

    manager->SetConnectionState(0);
    EXPECT_FALSE(OnLayer(kLayerOverlay, icon));
    // Only its place on the layer is lost; the next state other than 0 puts the same icon back
    // with the picture for that state.
    EXPECT_EQ(manager->GetConnectionIcon(), icon);  // kept
    manager->SetConnectionState(2);
    EXPECT_TRUE(OnLayer(kLayerOverlay, icon));
    EXPECT_EQ(icon->GetImageName(), "icon_no_connection.png");
    manager->SetConnectionState(1);
    EXPECT_EQ(icon->GetImageName(), "icon_weak_connection.png");
}

TEST_F(Overlays, TheConnectionIconKeepsItsPictureAcrossScreenSwitches)
{
    manager->SetConnectionState(2);
    Frames(100);  // a whole pulse: full alpha
    // Draws the interface over a cleared target and reads the middle of the icon: it covers x 524
    // to 564 and y 5 to 45, so the point is (544, 25). Update(0) refreshes the views without
    // moving the animations on.
    auto pixel = [this] {
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        return host.Pixel(569 - 25, 25);
    };
    const std::vector<int> before = pixel();
    for (int kind : {kScreenShop, kScreenMenu})
    {
        manager->SwitchScreen(kind);
        Settle();
    }
    // The two switches took 240 frames, which leaves the pulse 40 frames into a cycle. Another 60
    // complete it, so both pixels are read at full alpha and can be compared.
    Frames(100 - 240 % 100);
    EXPECT_TRUE(OnLayer(kLayerOverlay, manager->GetConnectionIcon()));
    const std::vector<int> after = pixel();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 3) << i;
    // A pixel of the icon's picture, not of the felt under it.
    EXPECT_NE(after, host.Pixel(300, 25));
}

}  // namespace
