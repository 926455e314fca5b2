/*
 * Drives the GUI root of a started engine: its layers, the frame update, drawing, touches and the
 * platform keyboard. Components are made with new, given to a layer with Append() and not deleted
 * by the tests. The root's Update() runs before culling, drawing or a tap is checked, as it
 * carries the frame down through the layers to the components. Two small components do the
 * observing: one counts updates and taps, the other records what the keyboard sends it.
 */
#include "CoreFixture.h"
#include "DeviceClass.h"
#include "KeyboardController.h"
#include "QNKeyboardInput.h"
#include "QNCoreRoot.h"
#include "QNGUI.h"
#include "QNGUIComponent.h"
#include "QNInputManager.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A component that counts its updates and taps.
struct Counter : _QNGUIComponent
{
    int updates = 0;
    int taps = 0;
    Counter(float x, float y, float w, float h)
    {
        SetPosition(x, y);
        SetSize(w, h);
        _enabled = _touchable = true;
        SetTouchUpInsideCallback(new _QNDefaultTouchCallback<Counter>(this, &Counter::Tap));
    }
    void Update(float seconds) override
    {
        ++updates;
        // The base class still needs its own update, which this override would otherwise cut off.
        _QNGUIComponent::Update(seconds);
    }
    // The count is raised before the comparison, so the first tap already returns true.
    bool Tap(_QNGUIComponent*) { return ++taps > 0; }
};

TEST_F(CoreTest, GUIRootStartsWithLayersOfTheScreenSize)
{
    ASSERT_NE(g_QNGUI, nullptr);
    ASSERT_NE(g_QNInputManager, nullptr);
    EXPECT_TRUE(g_QNGUI->IsStarted());
    EXPECT_EQ(g_QNGUI->GetScreenWidth(), 32.0f);
    EXPECT_EQ(g_QNGUI->GetScreenHeight(), 16.0f);
    for (int i = 0; i < _QNGUI::kLayerCount; ++i)
    {
        _QNGUIComponent* layer = g_QNGUI->GetLayer(i);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetWidth(), 32.0f);
        EXPECT_EQ(layer->GetHeight(), 16.0f);
        EXPECT_TRUE(layer->_enabled);
        EXPECT_FALSE(layer->_touchable);
    }
    // Culling is against the root's screen.
    auto* inside = new Counter(30, 0, 10, 10);
    // The screen is 32 wide: a component at x 30 still shows 2 units, while one at x 33 lies
    // wholly beyond the right edge.
    auto* outside = new Counter(33, 0, 10, 10);
    g_QNGUI->Append(inside, kLayerScreen);
    g_QNGUI->Append(outside, kLayerScreen);
    // Culling is decided during the update, and a step of zero is enough for it.
    core->Update(0.0f);
    EXPECT_FALSE(inside->IsCulled());
    EXPECT_TRUE(outside->IsCulled());
}

TEST_F(CoreTest, LayersUpdateOnlyWhileActive)
{
    auto* counter = new Counter(0, 0, 10, 10);
    g_QNGUI->Append(counter, kLayerOverlay);
    core->SetActive(false);
    core->Update(0.1f);
    EXPECT_EQ(counter->updates, 0);
    core->SetActive(true);
    core->Update(0.1f);
    EXPECT_EQ(counter->updates, 1);
    // Hiding a layer stops the updates of its components too, so the count stays at 1 although the
    // root is active.
    g_QNGUI->GetLayer(kLayerOverlay)->_visible = false;
    core->Update(0.1f);
    EXPECT_EQ(counter->updates, 1);
}

TEST_F(CoreTest, FrameDrawsTheGUIRoot)
{
    auto* red = new _QNGUIComponent();
    red->SetSize(32, 16);
    red->SetBackgroundColor(255, 0, 0, 255);
    g_QNGUI->Append(red, kLayerDialog);
    core->Update(0.0f);
    core->Draw();
    std::vector<std::uint8_t> pixels = surface.ReadPixels();
    EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2]}), (std::vector<int>{255, 0, 0}));
    // No update is needed for this to take effect. The frame turns black because drawing clears
    // the surface before it paints the visible layers.
    g_QNGUI->GetLayer(kLayerDialog)->_visible = false;
    core->Draw();
    pixels = surface.ReadPixels();
    EXPECT_EQ((std::vector<int>{pixels[0], pixels[1], pixels[2]}), (std::vector<int>{0, 0, 0}));
}

TEST_F(CoreTest, TheViewsTouchesReachAComponentThroughTheRoot)
{
    // The fixture's root has to go first, as both roots would set the same globals.
    core.reset();
    EngineSetup setup;
    setup.logicalWidth = 32;
    setup.logicalHeight = 16;
    setup.contentScale = 2;
    _QNCoreRoot root(setup);
    // Input comes with Init(), so a root that is built but not started has none.
    EXPECT_FALSE(root.HasInput());
    root.Init();
    ASSERT_TRUE(root.HasInput());
    auto* button = new Counter(4, 4, 8, 8);
    g_QNGUI->Append(button, kLayerScreen);
    root.Update(0.0f);
    int finger = 0;
    // Phase 0 is the press and phase 2 the release. OnTouch() takes the point and
    // DispatchTouches() passes it on, so both are called for a phase, in this order. The address
    // of finger merely identifies the touch; the point (6, 6) lies in the button, which spans 4 to
    // 12.
    ASSERT_TRUE(root.OnTouch(0, &finger, 6, 6));
    root.DispatchTouches(0);
    // The point (0, 0) is outside the button, yet the tap counts: the point given with the release
    // does not decide where the touch ended.
    ASSERT_TRUE(root.OnTouch(2, &finger, 0, 0));
    root.DispatchTouches(2);
    EXPECT_EQ(button->taps, 1);
    // A touch still held when the engine stops leaves nothing behind.
    ASSERT_TRUE(root.OnTouch(0, &finger, 6, 6));
    root.DispatchTouches(0);
    // The root is destroyed at the end of this test with the touch still attached to the button,
    // and that teardown is the last thing under test.
    EXPECT_EQ(g_QNInputManager->GetComponentTouches(button).size(), 1);
}

}  // namespace

namespace {

// A text input as the edit box is one, recording what the platform keyboard sends it.
struct TypedBox : _QNGUIComponent, _QNKeyboardInput
{
    std::vector<std::string> texts;
    int frames = 0;
    _QNGUIComponent* GetInputComponent() override { return this; }
    _QNKeyboardRequest GetKeyboardRequest() const override
    {
        _QNKeyboardRequest request;
        // Five characters at most, with x already there: yz fits and makes xyz, while 12345 would
        // make eight and is refused as a whole.
        request.maxLength = 5;
        request.text = "x";
        return request;
    }
    void Unfocus() override { g_QNGUI->ReleaseFocus(this); }
    void OnKeyboardFrame() override { ++frames; }
    // Null is recorded as a word, because a std::string cannot be built from a null pointer.
    void OnKeyboardText(const char* text) override { texts.push_back(text ? text : "null"); }
};

TEST_F(CoreTest, TheFocusedInputTypesThroughThePlatformKeyboard)
{
    auto* box = new TypedBox();
    box->_enabled = true;
    g_QNGUI->Append(box, kLayerScreen);
    // Taking the focus is what opens the keyboard, with the text and the limit of the box's
    // request.
    g_QNGUI->SetFocus(box);
    KeyboardController* keyboard = KeyboardController::existingInstance();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->isKeyboardVisible());
    EXPECT_EQ(keyboard->text(), "x");
    EXPECT_EQ(keyboard->textLimit(), 5);
    EXPECT_EQ(box->frames, 1);  // key 1 reached the focused input
    EXPECT_EQ(KeyboardHeight, 0.0f);  // the desktop keyboard covers nothing
    EXPECT_EQ(g_QNGUI->GetVisibleHeight(), g_QNGUI->GetScreenHeight());
    keyboard->typeText("yz");
    keyboard->typeText("12345");  // past the limit: refused by the field
    keyboard->backspace();
    // Two entries for three inputs: the refused text sends nothing, and an accepted change sends
    // the whole text, not just the keys typed.
    EXPECT_EQ(box->texts, (std::vector<std::string>{"xyz", "xy"}));
    core.reset();  // the input manager disposes of the keyboard
    EXPECT_EQ(KeyboardController::existingInstance(), nullptr);
    // This global outlives the root, so it is reset for the tests that follow.
    KeyboardHeight = -1.0f;
}

}  // namespace
