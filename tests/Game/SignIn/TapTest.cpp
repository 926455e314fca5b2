// Real taps on the sign-in windows: a touch goes down and up through the input manager at a
// button's centre, so it reaches the button only when every parent on the way holds that point.
// Calling a button's callback directly would not show a button laid out beyond its window.

#include "SignInFixture.h"

#include "QNBackButton.h"
#include "QNEmailSignIn.h"
#include "QNFileManager.h"
#include "QNLocalization.h"
#include "QNRegistration.h"
#include "QNResourceManager.h"
#include "QNSelectPhoto.h"
#include "QNTouchCallback.h"

#include <utility>

namespace {

// The English texts, as they size the buttons on a real device.
class RealTaps : public SignInTest, public ::testing::WithParamInterface<bool>
{
public:
    RealTaps() : SignInTest(GetParam()) {}

    void SetUp() override
    {
        SignInTest::SetUp();
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        resources = std::make_unique<_QNResourceManager>();
        g_QNResourceManager = resources.get();
        resources->LoadPackLists();
        texts = std::make_unique<_QNLocalization>(0);
        g_QNLocalization = texts.get();
        texts->Load();
        ASSERT_TRUE(texts->IsLoaded());
        services.serverPort = 0;  // no connection: the windows stay as shown
    }
    void TearDown() override
    {
        SignInTest::TearDown();
        g_QNLocalization = nullptr;
        texts.reset();
        g_QNResourceManager = nullptr;
        resources.reset();
        g_QNFileManager = nullptr;
        files.reset();
    }

    // The registration window of login status 4, settled after its slide.
    _QNRegistration* ShowRegistration()
    {
        client->_reason = kReasonConnectionBroken;
        manager->ShowAuthorization();
        client->_reason = kReasonLoginStatus4;
        g_QNEventBus->Post(kEventDisconnected, nullptr);
        Advance(1.0);
        return Panel() ? Panel()->GetRegistration() : nullptr;
    }
    // A finger down and up at the centre of the component, as the player's mouse gives it.
    void TapCentre(const _QNGUIComponent* component)
    {
        gui->Update(0);
        const float* b = component->GetBounds();
        const float x = (b[0] + b[2]) / 2.0f;
        const float y = (b[1] + b[3]) / 2.0f;
        if (input.OnTouch(kTouchBegan, &finger, x, y))
            input.DispatchTouches(kTouchBegan);
        if (input.OnTouch(kTouchEnded, &finger, x, y))
            input.DispatchTouches(kTouchEnded);
        Advance(0.5);
    }

    // Each button's own tap swapped for a record of whom a tap reached: only the reach is checked,
    // and nothing the buttons would start (the store, a picker, the network) gets in the way.
    using Buttons = std::vector<std::pair<const char*, _QNGUIComponent*>>;
    void ExpectEachTakesATouch(const Buttons& buttons)
    {
        for (const auto& [name, button] : buttons)
        {
            ASSERT_NE(button, nullptr) << name;
            EXPECT_TRUE(button->TakesPartInInput()) << name << " is hidden, disabled or outside its parent";
            button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<RealTaps>(this, &RealTaps::Reached));
            reached = nullptr;
            TapCentre(button);
            EXPECT_EQ(reached, button) << name;
        }
    }
    bool Reached(_QNGUIComponent* sender)
    {
        reached = sender;
        return true;
    }

    _QNGUIComponent* reached = nullptr;
    std::unique_ptr<_QNFileManager> files;
    std::unique_ptr<_QNResourceManager> resources;
    std::unique_ptr<_QNLocalization> texts;
    char finger = 0;
};

TEST_P(RealTaps, LogInOfTheRegistrationFormOpensTheLogInPage)
{
    _QNRegistration* form = ShowRegistration();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetShownPage(), _QNRegistration::kForm);
    TapCentre(form->GetLogInButton());
    EXPECT_EQ(form->GetShownPage(), _QNRegistration::kLogIn);
}

TEST_P(RealTaps, EveryButtonOfThePanelAndTheRegistrationWindowTakesATouchAtItsCentre)
{
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    Advance(1.0);
    ASSERT_NE(Panel(), nullptr);
    ExpectEachTakesATouch({{"connect", Panel()->GetConnectButton()}, {"skip", Panel()->GetSkipButton()}});

    _QNRegistration* form = ShowRegistration();
    ASSERT_NE(form, nullptr);
    ExpectEachTakesATouch({{"photo", form->GetPhotoButton()},
                           {"colour", form->GetColorButton()},
                           {"register", form->GetRegisterButton()},
                           {"log in", form->GetLogInButton()}});

    form->ShowPage(_QNRegistration::kLogIn);
    Advance(0.5);
    _QNEmailSignIn* login = form->GetLogIn();
    Buttons page = {{"back", form->GetBackArrow()}, {"continue", login->GetContinueButton()}};
    for (int network = 1; network <= 4; ++network)
        if (_QNGUIButton* social = login->GetSocialButton(network); social && social->_visible)
            page.emplace_back("social", social);
    EXPECT_GT(page.size(), 2u);
    ExpectEachTakesATouch(page);
}

TEST_P(RealTaps, EveryButtonOfTheFoundAccountsTakesATouchAtItsCentre)
{
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    client->_reason = kReasonLoginStatus8;
    services.PostRegistrationCandidates(8, {{77, "Ann", 3, "p77"}, {78, "Bob", 5, ""}, {79, "Cyd", 0, ""}});
    Advance(1.0);
    _QNRegistration* form = Panel() ? Panel()->GetRegistration() : nullptr;
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetShownPage(), _QNRegistration::kFoundAccounts);
    ExpectEachTakesATouch({{"first account", form->GetAccountButton(0)},
                           {"last account", form->GetAccountButton(2)},
                           {"close", form->GetCloseButton()}});
}

TEST_P(RealTaps, EveryButtonOfTheRenamePageTakesATouchAtItsCentre)
{
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    client->_reason = kReasonLoginStatus5;
    services.PostRegistrationCandidates(5, {{12345, "", 3, "p1"}});
    Advance(1.0);
    _QNRegistration* form = Panel() ? Panel()->GetRegistration() : nullptr;
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetShownPage(), _QNRegistration::kRename);
    ExpectEachTakesATouch({{"colour", form->GetColorButton()}, {"continue", form->GetRegisterButton()}});
}

INSTANTIATE_TEST_SUITE_P(Profiles, RealTaps, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
