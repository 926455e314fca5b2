// The sign-in panel and its windows drawn headless on a phone and a tablet, over a felt screen,
// each settled after its animations, compared with reference pictures.

#include "SignInFixture.h"

#include "QNRegistration.h"
#include "RenderHost.h"

#include <functional>

namespace {

class Pictures : public SignInTest
{
public:
    explicit Pictures(bool tablet) : SignInTest(tablet) {}

    void SetUp() override
    {
        SignInTest::SetUp();
        auto* felt = new _QNGUIComponent();
        felt->SetBackgroundColor(31, 77, 58, 255);
        gui->Append(felt, kLayerScreen);
        felt->FillParent();
        services.serverPort = 0;  // nothing answers: the pictures show no connection under way
    }
    // The panel shown for a disconnect of the reason, drawn after its fades.
    // Reason -1: the panel is already shown as the test wants it.
    ::testing::AssertionResult Draw(int reason, const char* name)
    {
        if (reason >= 0)
        {
            client->_reason = kReasonConnectionBroken;
            manager->ShowAuthorization();
        }
        if (reason >= 0 && reason != kReasonConnectionBroken)
        {
            client->_reason = reason;
            g_QNEventBus->Post(kEventDisconnected, nullptr);
        }
        Advance(1.0);
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        return MatchesReference(host.Pixels(), host.Render().PixelWidth(), host.Render().PixelHeight(), "Game/SignIn",
                                name);
    }
};

struct PhonePictures : Pictures
{
    PhonePictures() : Pictures(false) {}
};
struct TabletPictures : Pictures
{
    TabletPictures() : Pictures(true) {}
};

TEST_F(PhonePictures, Welcome)
{
    EXPECT_TRUE(Draw(kReasonConnectionBroken, "welcome_phone"));
}

TEST_F(TabletPictures, Welcome)
{
    EXPECT_TRUE(Draw(kReasonConnectionBroken, "welcome_tablet"));
}

TEST_F(PhonePictures, BanWindow)
{
    client->_suspensionNotice = std::make_unique<_QNSuspensionNotice>(_QNSuspensionNotice{"Insults in the chat", 90061});
    EXPECT_TRUE(Draw(kReasonSuspended, "ban_phone"));
}

TEST_F(TabletPictures, BanWindow)
{
    client->_suspensionNotice = std::make_unique<_QNSuspensionNotice>(_QNSuspensionNotice{"Insults in the chat", 90061});
    EXPECT_TRUE(Draw(kReasonSuspended, "ban_tablet"));
}

TEST_F(PhonePictures, RegistrationForm)
{
    EXPECT_TRUE(Draw(kReasonLoginStatus4, "registration_form_phone"));
}

TEST_F(TabletPictures, RegistrationForm)
{
    EXPECT_TRUE(Draw(kReasonLoginStatus4, "registration_form_tablet"));
}

TEST_F(PhonePictures, FoundAccounts)
{
    const std::vector<_QNLoginCandidate> players = {{77, "Ann", 3, "p77"}, {78, "Bob", 5, ""}, {79, "Cyd", 0, ""}};
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    client->_reason = kReasonLoginStatus8;
    services.PostRegistrationCandidates(8, players);
    EXPECT_TRUE(Draw(-1, "registration_found_phone"));
}

TEST_F(TabletPictures, FoundAccounts)
{
    const std::vector<_QNLoginCandidate> players = {{77, "Ann", 3, "p77"}, {78, "Bob", 5, ""}, {79, "Cyd", 0, ""}};
    client->_reason = kReasonConnectionBroken;
    manager->ShowAuthorization();
    client->_reason = kReasonLoginStatus8;
    services.PostRegistrationCandidates(8, players);
    EXPECT_TRUE(Draw(-1, "registration_found_tablet"));
}

}  // namespace
