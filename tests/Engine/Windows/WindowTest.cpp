/*
 * Tests the window stack of the GUI manager and the two window bases, alert and scroll, that it
 * holds. Factories registered by the fixture build windows that log what the stack does to them,
 * and counted packets show who frees an opening packet and when. Tests of the stack go through the
 * manager; others build a window by hand, with the style set before BuildUI, to reach its
 * animations, tabs, titles and busy indicator. A closing window no longer counts as open but can
 * be found until its animation ends, so tests run frames before they expect it gone.
 */
#include "DeviceClass.h"
#include "QNBaseAlertWindow.h"
#include "QNBaseScrollWindow.h"
#include "QNCallback.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"
#include "QNNetworkPacket.h"
#include "QNTouchCallback.h"
#include "ScreenScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Global because the packets are deleted out of the tests' sight; SetUp sets it back to 0 for each
// test.
int g_packetsDeleted = 0;

// An opening packet that counts its deletion.
struct CountedPacket : _QNNetworkPacket
{
    CountedPacket() : _QNNetworkPacket(16) {}
    // Overrides the base destructor, so a delete through a _QNNetworkPacket pointer is counted
    // too.
    ~CountedPacket() override { ++g_packetsDeleted; }
};

// A window of a stacked type writing what the stack does to it into the scene's log.
template <class Base>
class Logged : public Base
{
public:
    Logged(const char* name, _QNNetworkPacket* packet, int style) : _name(name), _packet(packet)
    {
        // Set in the body because _style belongs to the base, and qualified because the compiler
        // does not look up plain names in a base that depends on a template parameter.
        Base::_style = style;
    }
    // The window owns its packet until it dies, so a packet count that goes up can mean the window
    // itself was deleted. The scene and its log must still exist at that moment.
    ~Logged() override
    {
        Note("delete");
        delete _packet;
    }
    void Show() override
    {
        Note("show");
        Base::Show();
    }
    void Close() override
    {
        Note("close");
        Base::Close();
    }
    // Like the other overrides, it notes the event before calling the base, so anything the base
    // call logs in turn comes after it.
    void SetStackIndex(int index) override
    {
        Note(("stack " + std::to_string(index)).c_str());
        Base::SetStackIndex(index);
    }

private:
    // Factories are plain function pointers and receive no scene, so the log is found through the
    // static pointer.
    void Note(const char* event) { ScreenScene::current->log.push_back(_name + ":" + event); }
    std::string _name;
    _QNNetworkPacket* _packet;
};

// Hands the packet on to the window, which frees it when it is deleted; MakeOptions and MakeReset
// free theirs at once.
_QNBaseWindow* MakeProfile(_QNNetworkPacket* packet)
{
    return new Logged<_QNBaseAlertWindow>("profile", packet, kAlertNotification);
}
_QNBaseWindow* MakeOptions(_QNNetworkPacket* packet)
{
    delete packet;
    return new Logged<_QNBaseAlertWindow>("options", nullptr, kAlertLarge);
}
_QNBaseWindow* MakeReset(_QNNetworkPacket* packet)
{
    delete packet;
    return new Logged<_QNBaseScrollWindow>("reset", nullptr, _QNBaseScrollWindow::kLogin);
}
_QNBaseWindow* MakeSchedule(_QNNetworkPacket* packet)
{
    return new Logged<_QNBaseScrollWindow>("schedule", packet, _QNBaseScrollWindow::kInfoBoard);
}

struct Windows : ScreenScene
{
    explicit Windows(int width = 240, int height = 150, bool tablet = true, int scale = 1)
        : ScreenScene(width, height, tablet, scale)
    {
    }
    // The first screen is built at once, so its events are in the log when SwitchScreen returns.
    // Clearing them leaves each test with window events alone.
    void SetUp() override
    {
        ScreenScene::SetUp();
        g_packetsDeleted = 0;
        _QNBaseWindow::SetWindowFactory(kWindowProfile, &MakeProfile);
        _QNBaseWindow::SetWindowFactory(kWindowOptions, &MakeOptions);
        _QNBaseWindow::SetWindowFactory(kWindowResetStatistics, &MakeReset);
        _QNBaseWindow::SetWindowFactory(kWindowTournamentSchedule, &MakeSchedule);
        manager->SwitchScreen(kScreenMenu);
        log.clear();
    }
    // The registrations are static and outlive the fixture, so each type set above is taken back
    // here.
    void TearDown() override
    {
        for (int type : {kWindowProfile, kWindowOptions, kWindowResetStatistics, kWindowTournamentSchedule})
            _QNBaseWindow::SetWindowFactory(type, nullptr);
        ScreenScene::TearDown();
    }
};

TEST_F(Windows, OneWindowPerTypeAndUnknownTypesOpenNothing)
{
    manager->OpenWindow(kWindowProfile, new CountedPacket());
    manager->OpenWindow(kWindowProfile, new CountedPacket());  // open: the second packet is deleted
    EXPECT_EQ(g_packetsDeleted, 1);
    EXPECT_EQ(TakeLog(), "profile:show");
    _QNBaseWindow* profile = manager->FindWindow(kWindowProfile);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetType(), kWindowProfile);
    EXPECT_TRUE(OnLayer(kLayerDialog, profile));

    manager->OpenWindow(11, new CountedPacket());  // no such window
    manager->OpenWindow(kWindowChallenge, new CountedPacket());  // a type nobody built yet
    // One packet from the refused duplicate and two from the types without a window make 3. The
    // open profile window still holds the first packet.
    EXPECT_EQ(g_packetsDeleted, 3);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(manager->FindWindow(11), nullptr);
    manager->OpenWindow(kWindowProfile, nullptr);
    EXPECT_EQ(manager->GetWindowCount(), 1u);
}

TEST_F(Windows, OlderWindowsStepBackAndForwardAsTheStackChanges)
{
    manager->OpenWindow(kWindowResetStatistics, nullptr);
    manager->OpenWindow(kWindowOptions, nullptr);
    // Index 0 is the front window and older ones count up from there. They are told their new
    // index before the new window shows, the newest of them first.
    EXPECT_EQ(TakeLog(), "reset:show, reset:stack 1, options:show");
    manager->OpenWindow(kWindowTournamentSchedule, new CountedPacket());
    EXPECT_EQ(TakeLog(), "options:stack 1, reset:stack 2, schedule:show");
    Frames(40);
    manager->CloseWindow(kWindowTournamentSchedule);
    // The closing window leaves the numbering at once, although it stays on the stack until its
    // animation is over.
    EXPECT_EQ(TakeLog(), "schedule:close, options:stack 0, reset:stack 1");
    EXPECT_FALSE(manager->IsWindowOpen(kWindowTournamentSchedule));  // closing
    EXPECT_NE(manager->FindWindow(kWindowTournamentSchedule), nullptr);
    manager->OpenWindow(kWindowTournamentSchedule, new CountedPacket());  // still closing: ignored
    // Only the refused packet is gone; the window's own one follows with the window, which makes
    // it 2 below.
    EXPECT_EQ(g_packetsDeleted, 1);
    Frames(40);
    EXPECT_EQ(TakeLog(), "schedule:delete");
    EXPECT_EQ(g_packetsDeleted, 2);
    EXPECT_EQ(manager->FindWindow(kWindowTournamentSchedule), nullptr);

    // For CloseWindow this value picks a single window, while DestroyWindow below takes it to mean
    // the whole stack, closing windows included.
    manager->CloseWindow(kWindowAll);  // the oldest
    EXPECT_EQ(TakeLog(), "reset:close, options:stack 0");
    manager->OpenWindow(kWindowProfile, nullptr);  // the closing window is not renumbered
    EXPECT_EQ(TakeLog(), "options:stack 1, profile:show");
    manager->DestroyWindow(kWindowAll);  // at once, no animation
    EXPECT_EQ(TakeLog(), "reset:delete, options:delete, profile:delete");
    EXPECT_EQ(manager->GetWindowCount(), 0u);
    // Long enough for the interrupted close of "reset" to have ended, had anything of it survived.
    Frames(40);
    EXPECT_EQ(Log(), "");
}

TEST_F(Windows, AScreenSwitchDestroysEveryWindow)
{
    manager->OpenWindow(kWindowResetStatistics, nullptr);
    manager->OpenWindow(kWindowProfile, new CountedPacket());
    manager->SwitchScreen(kScreenShop);
    // 0.17 s is just past the 0.15 s in which the cover fades in, so the windows go with the old
    // screen and not at the end of the reveal.
    Frames(17);
    EXPECT_EQ(manager->GetWindowCount(), 0u);
    EXPECT_EQ(g_packetsDeleted, 1);
}

// A component of a window that destroys its own window when tapped.
struct Closer : _QNGUIComponent
{
    Closer()
    {
        // Placed at (10, 10), it covers x 10 to 50 and y 10 to 30, so the touch at (20, 20) lands
        // on it.
        SetSize(40, 20);
        _enabled = _touchable = true;
        SetTouchUpInsideCallback(new _QNDefaultTouchCallback<Closer>(this, &Closer::Tap));
    }
    bool Tap(_QNGUIComponent*)
    {
        // The window owns this component, so the object may be gone when the call returns; nothing
        // after it may use a member.
        g_QNGUIManager->DestroyWindow(kWindowProfile);
        return true;
    }
};

TEST_F(Windows, ATapThatDestroysItsOwnWindowIsSafe)
{
    manager->OpenWindow(kWindowProfile, nullptr);
    _QNBaseWindow* window = manager->FindWindow(kWindowProfile);
    auto* closer = new Closer();
    window->GetFrame()->AddSubview(closer);
    closer->SetPosition(10, 10);
    Frames(60);
    // Only the address matters: it identifies the finger, so both touches have to pass the same
    // one.
    char finger = 0;
    ASSERT_TRUE(input.OnTouch(kTouchBegan, &finger, 20, 20));
    input.DispatchTouches(kTouchBegan);
    ASSERT_TRUE(input.OnTouch(kTouchEnded, &finger, 20, 20));
    input.DispatchTouches(kTouchEnded);
    EXPECT_EQ(manager->FindWindow(kWindowProfile), nullptr);
    // No "close" entry: the window was destroyed outright, without its closing animation.
    EXPECT_EQ(TakeLog(), "profile:show, profile:delete");
}

TEST_F(Windows, GesturesStopAtAWindow)
{
    manager->OpenWindow(kWindowOptions, nullptr);
    // The gesture counts as handled while a window is open.
    EXPECT_TRUE(gui->HandleGesture(0, 10, 10, 0, 5));
}

// Phone windows: the sizes the Part gives in phone units, on a 569 x 320 screen.
struct PhoneWindows : Windows
{
    PhoneWindows() : Windows(569, 320, false, 1) {}
    void TearDown() override
    {
        // The keyboard height is a global and would carry over into the next test.
        KeyboardHeight = -1.0f;
        Windows::TearDown();
    }
};

TEST_F(PhoneWindows, TheFrameMovesAboveTheKeyboardAndBack)
{
    manager->OpenWindow(kWindowOptions, nullptr);
    auto* window = manager->FindWindow(kWindowOptions);
    Frames(40);
    ASSERT_EQ(window->GetFrame()->GetMarginY(), 0);
    // Hides the fixture's touch input of the same name for the rest of this test. The frame takes
    // the component over.
    auto* input = new _QNGUIComponent();
    input->SetSize(100, 34);
    input->SetPosition(50, 200);
    window->GetFrame()->AddSubview(input);
    // Bounds are brought up to date by a frame, and the move is worked out from them.
    Frames(1);
    ASSERT_EQ(input->GetBounds()[1], 200);
    // free 320 - 162 - 34 = 124, shift 95, y = 0 - (200 - 95)
    window->MoveAboveKeyboard(input);
    Frames(18);
    EXPECT_GT(window->GetFrame()->GetMarginY(), -105);  // still moving at 0.18 s
    Frames(18);
    // The component's top at 200 has to rise to 95, so the whole frame moves up by 105.
    EXPECT_EQ(window->GetFrame()->GetMarginY(), -105);
    window->MoveAboveKeyboard(nullptr);
    Frames(36);
    EXPECT_EQ(window->GetFrame()->GetMarginY(), 0);
    input->SetPosition(50, 10);  // above the keyboard: the target wins
    Frames(1);
    window->MoveAboveKeyboard(input);
    // 0 - (10 - 95) would be 85 and push the frame down, so it keeps its place at 0 and no
    // animation starts.
    EXPECT_EQ(window->GetFrame()->_animationCount, 0);
}

TEST_F(PhoneWindows, AScrollWindowSlidesInCascadesAndSlidesOutOnADimTap)
{
    manager->OpenWindow(kWindowResetStatistics, nullptr);
    auto* window = static_cast<_QNBaseScrollWindow*>(manager->FindWindow(kWindowResetStatistics));
    _QNGUIComponent* frame = window->GetFrame();
    EXPECT_EQ(frame->GetWidth(), 324);  // the login paper on a phone
    EXPECT_EQ(frame->GetHeight(), 179);
    // The paper is centred with fractions cut off: (569 - 324) / 2 = 122.5 gives 122, and (320 -
    // 179) / 2 = 70.5 gives 70.
    const float tx = window->GetTargetPosition()[0], ty = window->GetTargetPosition()[1];
    EXPECT_EQ(tx, std::trunc((569 - 324) / 2.0f));
    EXPECT_EQ(ty, std::trunc((320 - 179) / 2.0f));
    EXPECT_EQ(frame->GetMarginY(), -179);  // above the screen, sliding in
    Frames(10);
    SimulateClick(window->GetCloseButton());  // a dim tap while sliding: nothing
    EXPECT_FALSE(window->IsClosing());
    // Together with the 10 frames before, enough to finish the slide, which the ignored tap did
    // not disturb.
    Frames(30);
    EXPECT_EQ(frame->GetMarginY(), ty);

    // Called directly to play the part of the stack. At index 2 the frame stands 30 to the right
    // and 30 higher, at (152, 40).
    window->SetStackIndex(2);
    Frames(40);
    EXPECT_EQ(frame->GetMarginX(), tx + 30);
    EXPECT_EQ(frame->GetMarginY(), ty - 30);
    window->SetStackIndex(0);
    Frames(40);

    SimulateClick(window->GetCloseButton());
    EXPECT_TRUE(window->IsClosing());
    EXPECT_FALSE(manager->IsWindowOpen(kWindowResetStatistics));
    Frames(20);
    EXPECT_LT(frame->GetMarginY(), ty);  // sliding up
    // The window is deleted during these frames, so neither the window nor its frame may be used
    // after them.
    Frames(20);
    EXPECT_EQ(manager->FindWindow(kWindowResetStatistics), nullptr);
}

TEST_F(PhoneWindows, AnEmbeddedScrollWindowStaysWhereItsOwnerPutIt)
{
    auto* window = new _QNBaseScrollWindow();
    window->_embedded = true;
    window->BuildUI();
    // The screen owns the window from here on; Show must leave it there and not move it to the
    // dialog layer.
    manager->GetScreen()->AddSubview(window);
    window->Show();
    EXPECT_EQ(window->GetParent(), manager->GetScreen());
    EXPECT_FALSE(OnLayer(kLayerDialog, window));
    // Its exit control clicks its own back button instead of asking the stack.
    window->OnCloseButton();
    EXPECT_FALSE(window->IsClosing());
}

TEST_F(PhoneWindows, AlertWindowsSlideOrPopAndCloseOnTheCloseKey)
{
    manager->OpenWindow(kWindowProfile, nullptr);  // style 2: pops
    auto* pop = static_cast<_QNBaseAlertWindow*>(manager->FindWindow(kWindowProfile));
    EXPECT_EQ(pop->GetFrame()->GetWidth(), 569);  // the frame covers the screen
    Frames(1);
    // The pop starts small, so it is still under half size after one frame.
    EXPECT_LT(pop->GetFrame()->GetScaleX(), 0.5f);
    Frames(40);
    EXPECT_EQ(pop->GetFrame()->GetScaleX(), 1.0f);
    EXPECT_TRUE(gui->HandleKey(kKeyClose));
    EXPECT_TRUE(pop->IsClosing());
    Frames(20);
    EXPECT_EQ(manager->FindWindow(kWindowProfile), nullptr);

    manager->OpenWindow(kWindowOptions, nullptr);  // style 0: slides down
    auto* slide = static_cast<_QNBaseAlertWindow*>(manager->FindWindow(kWindowOptions));
    EXPECT_EQ(slide->GetFrame()->GetScaleX(), 1.0f);
    // It starts one full screen height above its place, as the frame is as large as the screen.
    EXPECT_EQ(slide->GetFrame()->GetMarginY(), -320);
    Frames(40);
    EXPECT_EQ(slide->GetFrame()->GetMarginY(), 0);
    SimulateClick(slide->GetCloseButton());
    EXPECT_TRUE(slide->IsClosing());
    Frames(40);
    EXPECT_EQ(manager->FindWindow(kWindowOptions), nullptr);

    // A frameless window is not scaled before it shows.
    auto* frameless = new _QNBaseAlertWindow();
    frameless->_style = kAlertFrameless;
    frameless->BuildUI();
    EXPECT_EQ(frameless->GetFrame()->GetScaleX(), 1.0f);
    // It was never shown, so no layer owns it and the test has to delete it.
    delete frameless;
}

TEST_F(PhoneWindows, TabsStackDownTheLeftAndShowTheirPages)
{
    auto* window = new _QNBaseAlertWindow();
    window->_style = kAlertLarge;
    window->BuildUI();
    for (int id : {1, 2, 3})
    {
        window->AddTab(id, "test_checker.png");
        window->AddPage(id);
    }
    // Left of the background, stacking down: (75 - 10) x tabs before + 55.
    const float first = window->GetTab(1)->GetMarginY();
    EXPECT_EQ(window->GetTab(2)->GetMarginY() - first, 65);
    // The third tab has two before it: 65 * 2 + 55 = 185, and the first one sits at 55.
    EXPECT_EQ(window->GetTab(3)->GetMarginY() - first, 185 - 55);
    EXPECT_EQ(window->GetTab(1)->GetParent(), window->GetFrame());
    window->SelectTab(2);
    EXPECT_EQ(window->GetCurrentTab(), 2);
    EXPECT_EQ(window->GetPage(2)->GetParent(), window->GetContent());
    // The page that is not selected is detached but stays with the window, so GetPage still finds
    // it.
    EXPECT_EQ(window->GetPage(1)->GetParent(), nullptr);
    EXPECT_EQ(window->GetTab(2)->GetScaleX(), 1.0f);
    EXPECT_EQ(window->GetTab(1)->GetScaleX(), 0.85f);
    // An unknown id leaves the current tab and its page as they are.
    window->SelectTab(9);  // no such tab
    EXPECT_EQ(window->GetCurrentTab(), 2);
    delete window;
}

}  // namespace

namespace {

// Counts calls across all callbacks made from it. Each one points back to the counter, which
// therefore has to outlive the animations that may call it.
struct Counter
{
    int calls = 0;
    void Call(void*) { ++calls; }
    // A new object every time, because the window that receives a callback also deletes it.
    _QNCallback* Callback() { return new _QNDefaultCallback<Counter>(this, &Counter::Call); }
};

TEST_F(PhoneWindows, ClosingTwiceKeepsTheRunningCloseAndDropsTheSecondCallback)
{
    Counter first, second;
    auto* scroll = new _QNBaseScrollWindow();
    scroll->_style = _QNBaseScrollWindow::kLogin;
    scroll->BuildUI();
    scroll->Show();
    Frames(5);  // closing during the slide-in starts at once
    // A direct close is obeyed in the middle of the slide-in, unlike a tap on the dim area.
    scroll->CloseAnimated(first.Callback());
    scroll->CloseAnimated(second.Callback());  // deleted unused
    auto* alert = new _QNBaseAlertWindow();
    alert->BuildUI();
    alert->Show();
    alert->CloseWith(first.Callback());
    alert->CloseWith(second.Callback());
    Frames(40);
    // One call from each of the two windows; the second callbacks were dropped without being
    // called.
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 0);
    EXPECT_EQ(scroll->GetFrame()->GetMarginY(), -179);
    EXPECT_EQ(alert->GetAlpha(), 0);  // both stay on layer 1, which owns them
}

TEST_F(PhoneWindows, TheBusyIndicatorCoversThePaperUnderTheExitButton)
{
    auto* window = new _QNBaseScrollWindow();
    window->_style = _QNBaseScrollWindow::kLogin;
    window->BuildUI();
    window->Show();
    window->HideBusy();  // nothing to hide
    EXPECT_EQ(window->GetFrame()->FindSubviewByTag(999), nullptr);
    Frames(40);
    window->ShowBusy(nullptr, nullptr, 2.0f);  // without a callback the time-out hides it
    _QNGUIComponent* busy = window->GetFrame()->FindSubviewByTag(999);
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(busy->GetWidth(), 324);
    // The exit button is the last subview and so lies above the indicator, which leaves it within
    // reach while the window is busy.
    EXPECT_EQ(window->GetFrame()->GetSubview(window->GetFrame()->GetSubviewCount() - 1), window->GetBackButton());
    Frames(20);
    EXPECT_NEAR(window->GetContent()->GetAlpha(), 100, 1);
    window->ShowBusy(nullptr, nullptr, 0);  // a second one reuses the indicator
    EXPECT_EQ(window->GetFrame()->FindSubviewByTag(999), busy);
    // Calls are not counted: one HideBusy ends the busy state however often ShowBusy was called.
    window->HideBusy();
    Frames(20);
    EXPECT_EQ(window->GetContent()->GetAlpha(), 255);
}

}  // namespace

namespace {

TEST_F(PhoneWindows, TitlesSitOnThePaperOrInTheTitleBand)
{
    auto* board = new _QNBaseScrollWindow();
    board->_style = _QNBaseScrollWindow::kInfoBoard;
    board->BuildUI();
    board->SetTitle("Board");
    board->SetTitle("Tournament");  // replaces the first
    ASSERT_EQ(board->GetBackground()->GetSubviewCount(), 1);
    auto* title = static_cast<_QNGUITextBox*>(board->GetBackground()->GetSubview(0));
    EXPECT_STREQ(title->GetText(), "Tournament");
    EXPECT_EQ(title->GetMarginY(), 82);
    // Centred on the 396 wide paper with fractions cut off: a title 101 wide would start at 147,
    // not 147.5.
    EXPECT_EQ(title->GetMarginX(), std::trunc((396 - title->GetWidth()) / 2));

    auto* alert = new _QNBaseAlertWindow();
    alert->_style = kAlertSmall;
    alert->BuildUI();
    alert->SetTitle("Options");
    _QNGUIImage* background = alert->GetBackground();
    // The title is added last, so it is looked up from the end, whatever else the background
    // holds.
    auto* band = static_cast<_QNGUITextBox*>(background->GetSubview(background->GetSubviewCount() - 1));
    EXPECT_STREQ(band->GetText(), "Options");
    EXPECT_EQ(band->GetMarginX(), 93);  // stretched inside the title margins
    // Both side margins come off the width: a background 400 wide would leave 400 - 186 = 214 for
    // the title.
    EXPECT_EQ(band->GetWidth(), background->GetWidth() - 2 * 93);
    EXPECT_EQ(band->GetHeight(), background->GetHeight() - 8 - 134);
    // Neither window was shown, so no layer owns them and both are deleted by hand.
    delete board;
    delete alert;
}

}  // namespace
