#include "DeviceClass.h"
#include "InputProbe.h"
#include "QNKeyCode.h"
#include "QNKeyboardInput.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The platform keyboard, recording what the input manager asks of it.
struct RecordingKeyboard : _QNKeyboard
{
    std::vector<std::string>& log;
    explicit RecordingKeyboard(std::vector<std::string>& log) : log(log) {}
    void ShowKeyboard(const _QNKeyboardRequest& r) override
    {
        std::ostringstream text;
        text << "kb:show " << r.maxLength << " '" << r.text << "' " << r.index << " " << r.inputType << " "
             << r.capitalizationType << " " << r.predictionType << " " << r.returnType;
        log.push_back(text.str());
    }
    void HideKeyboard() override { log.push_back("kb:hide"); }
    void CleanKeyboard() override { log.push_back("kb:clean"); }
    void Dispose() override { log.push_back("kb:dispose"); }
};

// A text input as the edit box is one: its unfocus releases the focus, as the edit box's does.
class FakeInput : public Probe, public _QNKeyboardInput
{
public:
    FakeInput(std::vector<std::string>& log, const std::string& name, const std::string& text)
        : Probe(log, name, 0, 0, 50, 20), _inputLog(log)
    {
        request.text = text;
    }
    _QNGUIComponent* GetInputComponent() override { return this; }
    _QNKeyboardRequest GetKeyboardRequest() const override { return request; }
    void Unfocus() override
    {
        _inputLog.push_back(Name() + ":unfocus");
        g_QNGUI->ReleaseFocus(this);
    }
    void OnKeyboardFrame() override { _inputLog.push_back(Name() + ":frame"); }
    void OnKeyboardText(const char* text) override
    {
        _inputLog.push_back(Name() + ":text " + (text ? text : "null"));
    }

    _QNKeyboardRequest request;

private:
    std::vector<std::string>& _inputLog;
};

struct Focus : InputScene
{
    RecordingKeyboard keyboard{log};

    void SetUp() override
    {
        InputScene::SetUp();
        input.SetKeyboard(&keyboard);
    }
    void TearDown() override
    {
        input.SetKeyboard(nullptr);
        KeyboardHeight = -1.0f;
        SetDeviceProfile(DefaultDeviceProfile());
        ClassifyDevice();
        InputScene::TearDown();
    }
    FakeInput* Input(const std::string& name, const std::string& text)
    {
        auto* box = new FakeInput(log, name, text);
        gui.Append(box, kLayerDialog);
        return box;
    }
};

TEST_F(Focus, TakingDroppingAndPassingTheFocusDrivesTheKeyboard)
{
    FakeInput* a = Input("a", "abc");
    a->request.maxLength = 12;
    a->request.index = 1;
    a->request.inputType = 2;
    a->request.returnType = 3;
    FakeInput* b = Input("b", "");

    gui.SetFocus(a);  // a text: the keyboard is not cleaned
    gui.SetFocus(a);  // unchanged: nothing
    EXPECT_EQ(Log(), "kb:show 12 'abc' 1 2 2 0 3");
    EXPECT_EQ(gui.GetFocus(), a);

    log.clear();
    gui.SetFocus(b);  // no text: cleaned; a hears of it after it lost the focus, so its release is harmless
    EXPECT_EQ(Log(), "kb:clean, a:unfocus, kb:show 9999 '' 0 0 2 0 0");
    EXPECT_EQ(gui.GetFocus(), b);

    log.clear();
    gui.ReleaseFocus(a);  // not the focus: nothing
    gui.ReleaseFocus(nullptr);
    EXPECT_EQ(Log(), "");
    gui.ReleaseFocus(b);
    EXPECT_EQ(Log(), "kb:hide, kb:clean, b:unfocus");
    EXPECT_EQ(gui.GetFocus(), nullptr);

    log.clear();
    gui.SetFocus(a);
    gui.DropFocus();
    EXPECT_EQ(Log(), "kb:show 12 'abc' 1 2 2 0 3, kb:hide, kb:clean, a:unfocus");

    // Before start the root ignores the focus; without a keyboard the calls go nowhere.
    _QNGUI idle;
    idle.SetFocus(a);
    EXPECT_EQ(idle.GetFocus(), nullptr);
    input.SetKeyboard(nullptr);
    log.clear();
    gui.SetFocus(a);
    gui.DropFocus();
    EXPECT_EQ(Log(), "a:unfocus");
}

TEST_F(Focus, KeysTextAndTheKeyboardFrameWhileAnInputHasTheFocus)
{
    FakeInput* box = Input("box", "x");
    Probe* other = Add("other", 100, 100, 20, 20);
    other->answer = true;
    box->answer = true;

    // Key 1 without a focus: taken, and nobody hears it.
    Run({"key 1"});
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(gui.HandleKey(kKeyKeyboardShown));

    gui.SetFocus(box);
    log.clear();
    // Key 1 goes to the focused input only; other keys reach only the focused input's callback:
    // the component above it refuses while it does not hold the focus.
    Run({"key 1", "key 3"});
    EXPECT_EQ(Log(), "box:frame, box:key 3");
    input.OnText("hello");
    input.OnText(nullptr);
    EXPECT_EQ(Log(), "box:frame, box:key 3, box:text hello, box:text null");

    log.clear();
    box->_enabled = false;  // a disabled input takes no text
    input.OnText("lost");
    box->_enabled = true;
    gui.DropFocus();
    log.clear();
    Run({"key 3"});
    input.OnText("nobody");
    EXPECT_EQ(Log(), "other:key 3");
}

TEST_F(Focus, AnInputDyingWithTheFocusLeavesItWithoutBeingCalled)
{
    FakeInput* box = Input("box", "x");
    gui.SetFocus(box);
    log.clear();
    box->RemoveFromParent();
    delete box;
    EXPECT_EQ(gui.GetFocus(), nullptr);
    EXPECT_EQ(Log(), "kb:hide, kb:clean");
    input.OnText("after");
    Run({"key 1"});
    EXPECT_EQ(Log(), "kb:hide, kb:clean");
}

TEST_F(Focus, TheInputManagerDisposesOfTheKeyboardWhenItGoes)
{
    std::vector<std::string> calls;
    RecordingKeyboard own(calls);
    {
        _QNInputManager manager;
        manager.SetKeyboard(&own);
        manager.ShowKeyboard(5, nullptr, 0, 1, 0, 1, 2);  // a missing text is sent empty
        manager.HideKeyboard();
        manager.CleanKeyboard();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"kb:show 5 '' 0 1 0 1 2", "kb:hide", "kb:clean", "kb:dispose"}));
}

TEST_F(Focus, VisibleHeightLeavesRoomForThePhoneKeyboard)
{
    FakeInput* box = Input("box", "x");
    struct Case
    {
        bool tablet;
        bool focused;
        float measured;  // -1: not measured yet
        float keyboard;
        float visible;
    } cases[] = {
        {false, true, 216.5f, 216.5f, 200 - 216},  // truncated to a whole unit
        {false, true, -1, 162, 200 - 162},
        {false, false, 100, 100, 200},
        {true, true, -1, 352, 200},  // the tablet's keyboard covers nothing the root moves
        {true, true, 300, 300, 200},
    };
    for (const Case& c : cases)
    {
        DeviceProfile profile = DefaultDeviceProfile();
        profile.tablet = c.tablet;
        profile.width = c.tablet ? 1024 : 667;
        profile.height = c.tablet ? 768 : 375;
        SetDeviceProfile(profile);
        ClassifyDevice();
        KeyboardHeight = c.measured;
        gui.SetFocus(c.focused ? box : nullptr);
        EXPECT_FLOAT_EQ(GetKeyboardHeight(), c.keyboard) << c.tablet << " " << c.measured;
        EXPECT_FLOAT_EQ(gui.GetVisibleHeight(), c.visible) << c.tablet << " " << c.measured;
    }
}

}  // namespace
