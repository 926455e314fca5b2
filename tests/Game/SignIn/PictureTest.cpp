// The sign-in panel and its windows drawn headless on a phone and a tablet, over a felt screen,
// each settled after its animations, compared with reference pictures. The texts are the English
// table's.

#include "SignInFixture.h"

#include "../ShownTexts.h"

#include "QNAccountSuspensionAlert.h"
#include "QNEmailSignIn.h"
#include "QNFileManager.h"
#include "QNGUIEditBox.h"
#include "QNLocalization.h"
#include "QNMessageAlertObject.h"
#include "QNRegistration.h"
#include "QNResourceManager.h"
#include "QNTextInput.h"
#include "RenderHost.h"

#include <functional>

namespace {

// Draws the sign-in panel in one state per test and compares the pixels with a stored picture.
// SetUp adds files, resources, English texts and a felt layer to the base fixture, and cuts the
// server port so no connection starts. A test either lets Draw reach the state from a disconnect
// reason, or first brings it about with a helper such as LogInPage or ShowRename and then calls
// Draw with -1. PinStage is the one helper that talks to the fake server. The phone and tablet
// subclasses differ only in screen size.
class Pictures : public SignInTest
{
public:
    explicit Pictures(bool tablet) : SignInTest(tablet) {}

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
        auto* felt = new _QNGUIComponent();
        felt->SetBackgroundColor(31, 77, 58, 255);
        gui->Append(felt, kLayerScreen);
        felt->FillParent();
        // Kept for PinStage, which puts it back to connect. While the port is 0, GetGameServer
        // returns false.
        port = services.serverPort;
        services.serverPort = 0;  // nothing answers: the pictures show no connection under way
    }
    void TearDown() override
    {
        // The factory is static and would outlive this test, so it is cleared even when no alert
        // was queued.
        _QNGUIManager::SetAlertViewFactory(_QNAccountSuspensionAlert::kFlag, nullptr);
        // The base destroys the manager and the GUI first, while the texts and resources their
        // components may use still exist.
        SignInTest::TearDown();
        g_QNLocalization = nullptr;
        texts.reset();
        g_QNResourceManager = nullptr;
        resources.reset();
        g_QNFileManager = nullptr;
        files.reset();
    }
    // The panel shown for a disconnect of the reason, drawn after its fades.
    // Reason -1: the panel is already shown as the test wants it.
    ::testing::AssertionResult Draw(int reason, const char* name)
    {
        if (reason >= 0)
        {
            // Other reasons also start from the plain broken-connection panel, so it is already up
            // when the real disconnect arrives. For kReasonSuspended the panel is shown first,
            // then the event is posted.
            client->_reason = kReasonConnectionBroken;
            manager->ShowAuthorization();
        }
        if (reason >= 0 && reason != kReasonConnectionBroken)
        {
            // Set before the post, because the event carries no data and the reason is held by the
            // client.
            client->_reason = reason;
            g_QNEventBus->Post(kEventDisconnected, nullptr);
        }
        Advance(1.0);
        // Advance runs the main loop after its last GUI update, so a zero-time update takes in
        // what that turn changed without moving any animation.
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        ::testing::AssertionResult picture = MatchesReference(
            host.Pixels(), host.Render().PixelWidth(), host.Render().PixelHeight(), "Game/SignIn", name);
        // Every text of the picture is the table's and reads on what it is drawn on.
        return picture ? ReadsWell(*gui, host.Render()) : picture;
    }
    // The registration window's log-in page.
    _QNEmailSignIn* LogInPage()
    {
        client->_reason = kReasonConnectionBroken;
        manager->ShowAuthorization();
        client->_reason = kReasonLoginStatus4;
        g_QNEventBus->Post(kEventDisconnected, nullptr);
        Advance(0.5);
        _QNRegistration* form = Panel() ? Panel()->GetRegistration() : nullptr;
        // Null tells the test that the window never opened; callers assert on it.
        if (!form)
            return nullptr;
        Tap(form->GetLogInButton());
        Advance(0.5);
        return form->GetLogIn();
    }
    // The PIN stage needs the server's answer: connected, asked, answered.
    _QNEmailSignIn* PinStage()
    {
        // Must come before UpToLogin, which shows the panel and waits for the client to connect.
        services.serverPort = port;
        UpToLogin();
        SendLoginStatus(RecordBody().Int(4));
        // Up to 200 loop turns, ending as soon as the window exists. Settle moves no virtual
        // clock, so the animations wait for the Advance below.
        for (int i = 0; i < 200 && !(Panel() && Panel()->GetRegistration()); ++i)
            Settle(1);
        _QNRegistration* form = Panel() ? Panel()->GetRegistration() : nullptr;
        if (!form)
            return nullptr;
        Advance(0.5);
        Tap(form->GetLogInButton());
        Advance(0.5);
        _QNEmailSignIn* login = form->GetLogIn();
        login->GetEmailInput()->GetEditBox()->SetText("ann@example.org");
        Advance(0.05);
        Tap(login->GetContinueButton());
        // The answer is sent without reading the client's request first. Its sequence number
        // follows the login status: that frame took 1, this one takes 2.
        server->SendFrame(14, ++serverSequence, RecordBody().Byte(1).String("ann@example.org"));
        for (int i = 0; i < 200 && !login->IsPinStage(); ++i)
            Settle(1);
        login->GetPinInput()->GetEditBox()->SetText("12");
        login->GetPinInput()->GetEditBox()->Unfocus();
        // Returned even if the wait above ran out, so tests check IsPinStage themselves.
        return login;
    }
    void QueueDeletionAlert()
    {
        // Registered before the alert is queued, so the view can be made whenever the manager gets
        // to it.
        _QNGUIManager::SetAlertViewFactory(_QNAccountSuspensionAlert::kFlag, &_QNAccountSuspensionAlert::Create);
        auto* model = new _QNMessageAlertObject();
        model->SetText(g_QNLocalization->Format("AccountSuspensionConfirmation2", {"Ann"}).c_str());
        model->AddFlags(0x800A4);
        manager->EnqueueAlert(model);
    }
    void ShowRename()
    {
        client->_reason = kReasonConnectionBroken;
        manager->ShowAuthorization();
        client->_reason = kReasonLoginStatus5;
        // Calls the services directly instead of posting a disconnect. The status 5 passed here
        // matches the reason set just above.
        services.PostRegistrationCandidates(5, {{12345, "", 3, "p1"}});
        Advance(0.5);
    }

    std::unique_ptr<_QNFileManager> files;
    std::unique_ptr<_QNResourceManager> resources;
    std::unique_ptr<_QNLocalization> texts;
    int port = 0;
};

// TEST_F needs a fixture without constructor arguments, so the screen size is fixed in a subclass.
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
    // The notice has to be on the client before Draw posts the suspension.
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
    // Only the first player has a filled last field, so the picture covers rows with and without
    // it.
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

TEST_F(PhonePictures, EmailStage)
{
    ASSERT_NE(LogInPage(), nullptr);
    EXPECT_TRUE(Draw(-1, "email_phone"));
}

TEST_F(TabletPictures, EmailStage)
{
    ASSERT_NE(LogInPage(), nullptr);
    EXPECT_TRUE(Draw(-1, "email_tablet"));
}

TEST_F(PhonePictures, PinStage)
{
    _QNEmailSignIn* login = PinStage();
    ASSERT_NE(login, nullptr);
    // A non-null page only proves that the window opened; this proves that the server's answer
    // arrived.
    ASSERT_TRUE(login->IsPinStage());
    EXPECT_TRUE(Draw(-1, "pin_phone"));
}

TEST_F(TabletPictures, PinStage)
{
    _QNEmailSignIn* login = PinStage();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->IsPinStage());
    EXPECT_TRUE(Draw(-1, "pin_tablet"));
}

TEST_F(PhonePictures, RenamePage)
{
    ShowRename();
    ASSERT_NE(Panel()->GetRegistration(), nullptr);
    EXPECT_EQ(Panel()->GetRegistration()->GetShownPage(), _QNRegistration::kRename);
    EXPECT_TRUE(Draw(-1, "rename_phone"));
}

// The rename hint is longer than the rules of the form: in every language it stays whole in the
// room above the name field, wrapped and shrunk.
TEST_F(PhonePictures, TheRenameHintStaysWholeAboveTheNameField)
{
    for (int language : {0, 1, 2})
    {
        // Cleared first, because the assignment below destroys the old table and would leave the
        // global dangling.
        g_QNLocalization = nullptr;
        texts = std::make_unique<_QNLocalization>(language);
        g_QNLocalization = texts.get();
        texts->Load();
        // Takes down the previous language's panel, so that ShowRename starts afresh with the new
        // table.
        manager->HideAuthorization();
        Advance(1.0);
        ShowRename();
        Advance(1.0);
        _QNRegistration* form = Panel()->GetRegistration();
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->GetShownPage(), _QNRegistration::kRename);
        const _QNGUITextBox* hint = form->GetRulesText();
        ASSERT_STREQ(hint->GetText(), texts->GetText("EditNicknameRules"));
        _QNTextMetrics whole;
        // Measures the same text at the hint's own width and already shrunk font size, but with
        // 9999 units of height, so nothing is cut for lack of room. Fewer glyphs in the hint than
        // here means lost text.
        _QNGUITextBox::MeasureText(whole, hint->GetText(), hint->GetFont(), hint->GetCurrentFontSize(), kLineBreakWord,
                                   true, hint->GetWidth(), 9999.0f, hint->_lineSpacing, 0.0f);
        EXPECT_EQ(hint->_glyphCount, whole.glyphCount) << language << ": the hint is cut";
        // Bounds run left, top, right, bottom: the hint's bottom may touch the name field's top
        // but not pass it.
        EXPECT_LE(hint->GetBounds()[3], form->GetNameInput()->GetBounds()[1]) << language;
    }
}

TEST_F(TabletPictures, RenamePage)
{
    ShowRename();
    ASSERT_NE(Panel()->GetRegistration(), nullptr);
    EXPECT_EQ(Panel()->GetRegistration()->GetShownPage(), _QNRegistration::kRename);
    EXPECT_TRUE(Draw(-1, "rename_tablet"));
}

TEST_F(PhonePictures, DeletionAlert)
{
    // The panel is never shown here, so the alert stands alone over the felt.
    QueueDeletionAlert();
    EXPECT_TRUE(Draw(-1, "deletion_phone"));
}

TEST_F(TabletPictures, DeletionAlert)
{
    QueueDeletionAlert();
    EXPECT_TRUE(Draw(-1, "deletion_tablet"));
}

}  // namespace
