/*
 * Drives edit boxes through a live input manager and GUI root and checks the text, mask, cursor
 * and focus they report, with a keyboard that logs the calls it gets. The fixture publishes both
 * objects in globals before a test makes a box and clears them once the dialog layer is emptied.
 * GUI time moves when a test calls Frame, so timed effects are stepped by hand. The last test
 * needs no fixture: it renders a framed input in its own scene and compares pixels.
 */
#include "DeviceClass.h"
#include "QNCallback.h"
#include "QNGUI.h"
#include "QNGUIEditBox.h"
#include "QNInputManager.h"
#include "QNKeyCode.h"
#include "QNTextInput.h"
#include "TextFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The platform keyboard as the input manager drives it, recorded.
struct RecordingKeyboard : _QNKeyboard
{
    std::vector<std::string> log;
    void ShowKeyboard(const _QNKeyboardRequest& r) override
    {
        log.push_back("show " + std::to_string(r.maxLength) + " '" + r.text + "' " + std::to_string(r.index));
    }
    void HideKeyboard() override { log.push_back("hide"); }
    void CleanKeyboard() override { log.push_back("clean"); }
    // Nothing to free: the keyboard is a member of the fixture, not a heap object.
    void Dispose() override {}
};

struct Counter
{
    int calls = 0;
    void Hit(void*) { ++calls; }
};

// Three bytes in UTF-8, so byte offsets into a masked text go up by 3 per hidden character.
const std::string kBullet = "\xE2\x80\xA2";

// A phone at 1x with the GUI root started over the baked fonts.
struct EditBoxes : ::testing::Test
{
    TextScene scene{320, 200, false, 1};
    _QNInputManager input;
    _QNGUI gui;
    RecordingKeyboard keyboard;

    void SetUp() override
    {
        ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
        ASSERT_TRUE(scene.loaded);
        g_QNInputManager = &input;
        g_QNGUI = &gui;
        input.SetKeyboard(&keyboard);
        gui.Start(320, 200, 1);
    }
    void TearDown() override
    {
        // The keyboard is detached first, then the boxes go while both globals still point at live
        // objects.
        input.SetKeyboard(nullptr);
        gui.GetLayer(kLayerDialog)->RemoveAllSubviews(true);
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
    }
    // The dialog layer holds the box until TearDown; a test that deletes one itself has to detach
    // it first.
    _QNGUIEditBox* Box(bool secure = false)
    {
        auto* box = new _QNGUIEditBox();
        box->SetFont("1", 18);
        box->SetPosition(10, 10);
        box->SetSize(200, 24);
        box->_secure = secure;
        gui.Append(box, kLayerDialog);
        return box;
    }
    void Frame(float seconds = 1.0f / 60.0f) { gui.Update(seconds); }
};

TEST_F(EditBoxes, SecureTextShowsItsLastCharacterFor3SecondsAfterAGrowingChange)
{
    _QNGUIEditBox* box = Box(true);
    box->SetText("abcd");
    EXPECT_EQ(std::string(box->GetText()), "abcd");
    EXPECT_EQ(std::string(box->GetShownText()), kBullet + kBullet + kBullet + "d");
    // 2.9 s is still inside the 3 seconds; the 0.2 s that follow bring the total to 3.1 s, and the
    // last character is masked.
    Frame(2.9f);
    EXPECT_EQ(std::string(box->GetShownText()), kBullet + kBullet + kBullet + "d");
    Frame(0.2f);
    EXPECT_EQ(std::string(box->GetShownText()), kBullet + kBullet + kBullet + kBullet);  // 12 bytes
    EXPECT_EQ(std::string(box->GetShownText()).size(), 12u);
    box->SetText("abcde");
    EXPECT_EQ(std::string(box->GetShownText()).substr(12), "e");
    box->SetText("abcd");  // a deletion masks at once
    EXPECT_EQ(std::string(box->GetShownText()), kBullet + kBullet + kBullet + kBullet);
    // Growing again uncovers the X, which gives Unfocus something to mask.
    box->SetText("abcdX");
    box->Focus();
    box->Unfocus();  // masks at once too
    EXPECT_EQ(std::string(box->GetShownText()), kBullet + kBullet + kBullet + kBullet + kBullet);
}

TEST_F(EditBoxes, TheChangeCallbackRunsOnceOneFrameAfterTheText)
{
    _QNGUIEditBox* box = Box();
    Counter counter;
    box->SetChangeCallback(new _QNDefaultCallback<Counter>(&counter, &Counter::Hit));
    box->SetText("a");
    box->SetText("ab");
    // The callback does not run inside SetText: both changes wait for the next frame and share one
    // call.
    EXPECT_EQ(counter.calls, 0);
    Frame();
    EXPECT_EQ(counter.calls, 1);
    Frame();
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(EditBoxes, FocusShowsTheKeyboardAndTheKeyboardsTextReachesTheBox)
{
    _QNGUIEditBox* box = Box();
    box->SetMaxLength(5)->SetText("hey");
    box->Focus();
    EXPECT_TRUE(box->IsFocused());
    EXPECT_TRUE(box->IsCursorBlinking());
    ASSERT_FALSE(keyboard.log.empty());
    EXPECT_EQ(keyboard.log.back(), "show 5 'hey' 0");
    // The keyboard sends the whole text, which replaces the old one and is not appended to it.
    input.OnText("hey!");
    EXPECT_EQ(std::string(box->GetText()), "hey!");
    input.OnText(nullptr);
    // Null text stays null and does not turn into an empty string, so the pointer itself is
    // compared.
    EXPECT_EQ(box->GetText(), nullptr);
    // Another box takes the focus; the first one loses it.
    _QNGUIEditBox* other = Box();
    other->Focus();
    EXPECT_FALSE(box->IsFocused());
    EXPECT_FALSE(box->GetCursorBar()->_visible);
    // A focused box that dies gives the focus back.
    other->RemoveFromParent();
    delete other;
    EXPECT_EQ(gui.GetFocus(), nullptr);
    EXPECT_EQ(keyboard.log.back(), "clean");
}

TEST_F(EditBoxes, TheCursorSitsAfterTheGlyphsItCountsFromTheEnd)
{
    _QNGUIEditBox* box = Box();
    box->SetText("abcd");
    // Position 0 is the end of the text and 4, its length, the start.
    box->SetCursorPosition(0);
    Frame();
    const auto& quads = box->GetQuads();
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_FLOAT_EQ(box->GetCursorBar()->GetX(), quads.back().cellRight - 1.0f);
    box->SetCursorPosition(4);
    EXPECT_FLOAT_EQ(box->GetCursorBar()->GetX(), 0.0f);
    box->SetCursorPosition(2);
    // Two glyphs, c and d, lie behind the cursor, so it stands at the left edge of quads[2], less
    // 1.
    EXPECT_FLOAT_EQ(box->GetCursorBar()->GetX(), quads[2].cellLeft - 1.0f);
    // Inserting in the middle leaves the cursor after the inserted glyphs.
    box->InsertText("XY");
    EXPECT_EQ(std::string(box->GetText()), "abXYcd");
    // An insertion before the cursor leaves its count from the end unchanged, which is what
    // carries it past X and Y.
    EXPECT_EQ(box->GetCursorFromEnd(), 2);
    box->SetMaxLength(6)->InsertText("Z");  // at the maximum: nothing
    EXPECT_EQ(std::string(box->GetText()), "abXYcd");
}

TEST_F(EditBoxes, AnEmptyBoxShowsItsPlaceholderUntilTyping)
{
    _QNGUIEditBox* box = Box();
    box->SetPlaceholder("Nickname", 150, 150, 150, 255);
    Frame();
    ASSERT_NE(box->GetPlaceholder(), nullptr);
    EXPECT_TRUE(box->GetPlaceholder()->_visible);
    EXPECT_FLOAT_EQ(box->GetCursorBar()->GetX(), 0.0f);
    box->SetText("N");
    Frame();
    EXPECT_FALSE(box->GetPlaceholder()->_visible);
}

TEST_F(EditBoxes, TextInputsOnAPhone)
{
    // Both inputs live on the stack and join no layer; their height is known right after SetWidth,
    // without a frame.
    _QNTextInput alert(0);
    alert.SetWidth(200);
    EXPECT_EQ(alert.GetHeight(), 34.0f);  // 8 + 8 + 18
    _QNTextInput scroll(1);
    scroll.SetWidth(100);
    EXPECT_EQ(scroll.GetHeight(), 3.0f + 3.0f + 18.0f);
    EXPECT_EQ(scroll.GetEditBox()->GetOwnColor().r, 120.0f);
    EXPECT_EQ(scroll.GetEditBox()->GetOwnColor().g, 59.0f);
}

// Typed text lies over the frame of a framed input: drawn under the frame's pieces it would not
// show, and the frame with text would look exactly like the empty one.
TEST(TextInputPictures, TypedTextShowsOverTheFrame)
{
    for (bool tablet : {false, true})
    {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        TextScene scene(240, 60, tablet, 1);
        ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
        ASSERT_TRUE(scene.loaded);
        auto* input = new _QNTextInput(0);
        input->SetWidth(220.0f);
        input->SetPosition(10.0f, 10.0f);
        scene.host.Root().AddSubview(input);
        // The last subview is drawn last, so the edit box has to be the last child to lie over the
        // frame.
        EXPECT_EQ(input->GetSubview(input->GetSubviewCount() - 1), input->GetEditBox());

        scene.host.Frame();
        const std::vector<std::uint8_t> empty = scene.host.Pixels();
        // The frame draws: its dark field, not the black of the frame buffer, fills the middle.
        const std::vector<int> middle = scene.host.Pixel(120, 10 + static_cast<int>(input->GetHeight() / 2.0f));
        EXPECT_GT(middle[0] + middle[1] + middle[2], 30);

        input->GetEditBox()->SetText("Ann Example");
        scene.host.Frame();
        const std::vector<std::uint8_t> typed = scene.host.Pixels();
        ASSERT_EQ(typed.size(), empty.size());
        int changed = 0;
        for (std::size_t at = 0; at + 3 < typed.size(); at += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(typed[at + c]) - int(empty[at + c])) > 60)
                {
                    // A pixel counts once, however many of its channels changed; the fourth byte
                    // is not compared.
                    ++changed;
                    break;
                }
        EXPECT_GT(changed, 60);
    }
}

}  // namespace
