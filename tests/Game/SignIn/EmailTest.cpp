// Signing in with an e-mail address and a mailed PIN, or with a social network, on the log-in
// page of the registration window; and the account deletion alert.

#include "SignInFixture.h"

#include "QNAccountSuspensionAlert.h"
#include "QNBaseAlert.h"
#include "QNEmailSignIn.h"
#include "QNGUIEditBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNLoading.h"
#include "QNLocalization.h"
#include "QNMessageAlertObject.h"
#include "QNPinForm.h"
#include "QNRegistration.h"
#include "QNSocialNetworkManager.h"
#include "QNTextInput.h"

#include <algorithm>
#include <fstream>

namespace {

// Drives the log-in page against a fake game server: a login status brings up the registration
// window, its log-in button opens the page, and taps there send type 13 requests that the tests
// compare byte by byte. In a request the first byte is the action (0 asks for a PIN, 2 signs in, 5
// restores), the second the network (0 for e-mail), followed by length-prefixed strings. Type 14
// answers then move the page on. Long waits must go through AdvanceAnswering, which answers pings
// and keeps the other frames for NextBody. The last tests cover the deletion alert and its word
// matching.
class EmailSignIn : public SignInTest
{
public:
    explicit EmailSignIn(int status = 4) : _status(status) {}

    void SetUp() override
    {
        SignInTest::SetUp();
        table = std::make_unique<_QNSocialNetworkManager>();
    }
    void TearDown() override
    {
        // The manager goes before the base tear-down, in the reverse order of SetUp.
        table.reset();
        ResetSocialControllers();
        SignInTest::TearDown();
    }
    // Returns null when the registration window does not come within 200 turns, so callers must
    // check before using the page. It also sets form, which the tests with a network account use
    // afterwards.
    _QNEmailSignIn* ShowLogIn()
    {
        UpToLogin();
        SendLoginStatus(RecordBody().Int(_status));
        for (int i = 0; i < 200 && !Panel()->GetRegistration(); ++i)
            Settle(1);
        form = Panel()->GetRegistration();
        if (!form)
            return nullptr;
        Advance(0.3);
        Tap(form->GetLogInButton());
        Advance(0.3);
        return form->GetLogIn();
    }
    // SetText alone is not enough: the short clock step lets the form act on the new text before a
    // test looks at it.
    void Type(_QNTextInput* input, const char* text)
    {
        input->GetEditBox()->SetText(text);
        Advance(0.05);
    }
    // Runs the clock on while the server answers every ping, so that its watchdog keeps the
    // connection through long waits; the other frames are kept for NextBody and Held.
    void AdvanceAnswering(double seconds)
    {
        // Steps are at most half a second, so pings are answered while the time passes and not
        // after it. For 1.5 there are three steps. The tiny tolerance prevents one more, almost
        // empty step when rounding leaves the sum just short.
        for (double done = 0; done < seconds - 1e-9; done += 0.5)
        {
            Advance(std::min(0.5, seconds - done));
            Settle(5);
            while (server->PendingFrames() > 0)
            {
                // Each frame is taken off the server's queue exactly once; one that is no ping
                // would be lost if it were not put into held.
                const Bytes frame = Next();
                if (!server->AnswerPing(frame, serverSequence))
                    held.push_back(frame);
            }
        }
    }
    // The types of the frames kept meanwhile.
    std::vector<int32_t> Held()
    {
        std::vector<int32_t> types;
        for (const Bytes& frame : held)
            types.push_back(FrameReader(frame, false).Type());
        return types;
    }
    // Searches the held frames first, oldest first, because they arrived before anything still
    // queued at the server. Held frames of other types are dropped on the way, so Held must be
    // called before this if they matter.
    Bytes NextBody(int32_t type)
    {
        while (!held.empty())
        {
            // A copy, since the erase on the next line would invalidate a reference to the front
            // element.
            const Bytes frame = held.front();
            held.erase(held.begin());
            if (FrameReader(frame, false).Type() == type)
                return Body(frame);
        }
        return SignInTest::NextBody(type);
    }
    std::vector<std::string> Toasts()
    {
        std::vector<std::string> texts;
        for (const _QNGUITextBox* toast : manager->GetToasts())
            texts.emplace_back(toast->GetText() ? toast->GetText() : "");
        return texts;
    }
    // Taps the right (1) or left (0) button of the shown alert.
    void Answer(int tag)
    {
        // The clock runs on before the tap so that the alert is up and accepts it, and after the
        // tap so that its effect is complete.
        Advance(0.5);
        _QNBaseAlert* alert = manager->GetAlert();
        ASSERT_NE(alert, nullptr);
        Tap(tag == 1 ? alert->GetRightButton() : alert->GetLeftButton());
        Advance(0.5);
    }
    void RequestPinFor(_QNEmailSignIn* login, const char* email)
    {
        Type(login->GetEmailInput(), email);
        Tap(login->GetContinueButton());
    }

    void PinStage(_QNEmailSignIn* login)
    {
        RequestPinFor(login, "a@b.c");
        ASSERT_EQ(NextBody(13), (Bytes{0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x40, 0x62, 0x2E, 0x63}));
        server->SendFrame(14, ++serverSequence, RecordBody().Byte(1).String("a@b.c"));
        Settle();
        Advance(0.4);
        ASSERT_TRUE(login->IsPinStage());
    }
    static std::string TextOf(const _QNGUITextBox* box) { return box && box->GetText() ? box->GetText() : ""; }

    std::unique_ptr<_QNSocialNetworkManager> table;
    _QNRegistration* form = nullptr;
    std::vector<Bytes> held;
    // The login status that opens the registration window; a derived fixture passes another one to
    // the constructor.
    int _status;
};

TEST_F(EmailSignIn, TheMailedPinSignsInAndItsResendWaitsAMinute)
{
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    PinStage(login);
    // The count is rounded up: about 0.4 s have passed, so 59.6 s show as 60. After 59 more
    // seconds 0.6 s are left and show as 1, and a further 1.5 s end the wait.
    EXPECT_EQ(login->GetSecondsLeft(), 60);
    AdvanceAnswering(59.0);
    EXPECT_EQ(login->GetSecondsLeft(), 1);
    EXPECT_NE(TextOf(login->GetResendText()), "PinCodeSendAgain");
    AdvanceAnswering(1.5);
    EXPECT_EQ(login->GetSecondsLeft(), 0);
    EXPECT_EQ(TextOf(login->GetResendText()), "PinCodeSendAgain");
    EXPECT_TRUE(client->_connected);

    Type(login->GetPinInput(), "1234");
    Tap(login->GetContinueButton());
    // Action 2 carries the address and then the PIN, each behind its own four-byte length.
    EXPECT_EQ(NextBody(13), (Bytes{0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x40, 0x62, 0x2E, 0x63, 0x04, 0x00,
                                   0x00, 0x00, 0x31, 0x32, 0x33, 0x34}));
    EXPECT_TRUE(login->IsBusy());
}

TEST_F(EmailSignIn, AWrongPinBlocksTheFormForTheServersWaitThenSaysSo)
{
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    PinStage(login);
    Type(login->GetPinInput(), "9999");
    Tap(login->GetContinueButton());
    // Takes the first sign-in request away, so that a type 13 found later can only come from the
    // second tap.
    NextBody(13);
    // Byte 4 refuses the PIN and the number after it is the wait in seconds, here 30.
    server->SendFrame(14, ++serverSequence, RecordBody().Byte(4).Int(30).Byte(0));
    Settle();
    AdvanceAnswering(1.0);
    // Asking again during the wait sends nothing.
    Type(login->GetPinInput(), "1111");
    Tap(login->GetContinueButton());
    // With the 1 s before and the 0.05 s of typing this makes about 29.55 s, still inside the wait
    // of 30. The next second passes its end, which is when the toast must appear and the PIN field
    // be emptied.
    AdvanceAnswering(28.5);
    EXPECT_TRUE(login->IsBusy());
    for (int32_t type : Held())
        EXPECT_NE(type, 13);
    std::vector<std::string> toasts = Toasts();
    EXPECT_EQ(std::find(toasts.begin(), toasts.end(), "IncorrectPin"), toasts.end());
    AdvanceAnswering(1.0);
    EXPECT_FALSE(login->IsBusy());
    toasts = Toasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "IncorrectPin"), toasts.end());
    const char* pin = login->GetPinInput()->GetEditBox()->GetText();
    EXPECT_STREQ(pin ? pin : "", "");
    EXPECT_TRUE(client->_connected);
}

TEST_F(EmailSignIn, AnUnknownAddressIsAToastOtherServerTextsAnAlert)
{
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    RequestPinFor(login, "a@b.c");
    NextBody(13);
    // The same frame type carries both texts of this test; only the text decides between a toast,
    // which also frees the form, and an alert.
    server->SendFrame(1002, ++serverSequence, RecordBody().String("IncorrectLogin"));
    Settle();
    Advance(0.2);
    std::vector<std::string> toasts = Toasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "IncorrectLogin"), toasts.end());
    EXPECT_FALSE(login->IsBusy());
    EXPECT_TRUE(services.serverTexts.empty());

    server->SendFrame(1002, ++serverSequence, RecordBody().String("ServerBusy"));
    Settle();
    Advance(0.2);
    EXPECT_EQ(services.serverTexts, std::vector<std::string>{"ServerBusy"});
    // The second text must add no toast, and the first toast must still be there.
    EXPECT_EQ(Toasts(), toasts);
}

TEST_F(EmailSignIn, ADeletedAccountIsRestoredWithTheAddressAndPin)
{
    // The offer is a localised template: the tables' holder must exist (its keys stand for texts).
    struct Texts
    {
        _QNLocalization table{0};
        Texts() { g_QNLocalization = &table; }
        // Cleared by the destructor, so the global does not dangle even when a failed assertion
        // leaves the test early.
        ~Texts() { g_QNLocalization = nullptr; }
    } texts;
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    PinStage(login);
    Type(login->GetPinInput(), "1234");
    Tap(login->GetContinueButton());
    NextBody(13);
    // Byte 3 reports a deleted account and gives its name for the offer to restore it.
    server->SendFrame(14, ++serverSequence, RecordBody().Byte(3).String("Ann").Byte(0));
    Settle();
    Answer(1);
    // Only the action differs from the sign-in before, 5 instead of 2: the form must have kept the
    // address and PIN for this request.
    EXPECT_EQ(NextBody(13), (Bytes{0x05, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x40, 0x62, 0x2E, 0x63, 0x04, 0x00,
                                   0x00, 0x00, 0x31, 0x32, 0x33, 0x34}));
}


TEST_F(EmailSignIn, EditingTheAddressGoesBackToTheEmailStage)
{
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    RequestPinFor(login, "a@b.c");
    NextBody(13);
    server->SendFrame(14, ++serverSequence, RecordBody().Byte(1).String("a@b.c"));
    Settle();
    Advance(0.4);
    ASSERT_TRUE(login->IsPinStage());
    // One more letter makes the mailed PIN belong to another address, so the page must leave the
    // PIN stage but keep the edit.
    Type(login->GetEmailInput(), "a@b.cd");
    EXPECT_FALSE(login->IsPinStage());
    EXPECT_STREQ(login->GetEmailInput()->GetEditBox()->GetText(), "a@b.cd");
}

TEST(EmailMarkup, TheAddressFormsNoLink)
{
    // An address is shown in a text box that understands markup, so neither an opening brace nor a
    // # may remain, while an ordinary address must pass unchanged.
    const std::string shown = _QNPinForm::EscapeMarkup("{http://evil.example}x#@b.c");
    EXPECT_EQ(shown.find('{'), std::string::npos);
    EXPECT_EQ(shown.find('#'), std::string::npos);
    EXPECT_EQ(_QNPinForm::EscapeMarkup("a@b.c"), "a@b.c");
}

// The same page reached through login status 9, which offers e-mail only.
class EmailOnly : public EmailSignIn
{
public:
    EmailOnly() : EmailSignIn(9) {}
};

TEST_F(EmailOnly, StatusNineShowsNoSocialButtons)
{
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    EXPECT_FALSE(login->GetSocialFrame()->_visible);
}

TEST_F(EmailSignIn, SimulatedGoogleSignInAndRegisteringTheNetworkAccount)
{
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before InstallAll is given its path.
    std::ofstream(folder + "/dev.json") << R"({"google": {"id": "g1", "name": "Ann G"}})";
    SimulatedSocialSignIn::InstallAll(folder + "/dev.json");
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    Tap(login->GetSocialButton(4));
    Settle();
    // Action 2 with network 4, the same number as the button's, then the length 2 and the id "g1".
    // No PIN follows.
    EXPECT_EQ(NextBody(13), (Bytes{2, 4, 2, 0, 0, 0, 'g', '1'}));
    // The network's overlay goes with its answer: its time-out must not outlive a window the
    // server's welcome closes.
    EXPECT_FALSE(manager->GetBusyOverlay() && manager->GetBusyOverlay()->_visible);

    // No account for the network yet: "Yes" leads to the form with the network's name.
    server->SendFrame(14, ++serverSequence, RecordBody().Byte(4).Int(0).Byte(4));
    Settle();
    Answer(1);
    EXPECT_EQ(form->GetShownPage(), _QNRegistration::kForm);
    EXPECT_STREQ(form->GetNameInput()->GetEditBox()->GetText(), "Ann G");
    form->GetNameInput()->GetEditBox()->SetText("Ann");
    Advance(0.6);
    // Takes the frames sent so far out of the way before the registration is tapped.
    TypesWithin(20);
    Tap(form->GetRegisterButton());
    const Bytes registration = NextBody(5);
    // The registration must end with network 4 and the id "g1" behind its length, which ties the
    // new account to the network.
    const Bytes tail = {1, 1, 4, 2, 0, 0, 0, 'g', '1'};
    // Without this check the iterator below could point before the start of a short body.
    ASSERT_GE(registration.size(), tail.size());
    EXPECT_EQ(Bytes(registration.end() - long(tail.size()), registration.end()), tail);
}

TEST_F(EmailSignIn, SecretsReachNeitherTheLogNorAnyFile)
{
    std::ofstream(folder + "/dev.json") << R"({"google": {"id": "g-secret-id-42", "name": "Ann G"}})";
    SimulatedSocialSignIn::InstallAll(folder + "/dev.json");
    _QNEmailSignIn* login = ShowLogIn();
    ASSERT_NE(login, nullptr);
    RequestPinFor(login, "secret.person@example.org");
    NextBody(13);
    server->SendFrame(14, ++serverSequence, RecordBody().Byte(1).String("secret.person@example.org"));
    Settle();
    Advance(0.4);
    Type(login->GetPinInput(), "918273");
    Tap(login->GetContinueButton());
    NextBody(13);
    Tap(login->GetSocialButton(4));
    Settle();
    NextBody(13);
    // The test's own input contains the id and would be found by the search below.
    std::filesystem::remove(folder + "/dev.json");

    const std::string log = _QNLog::Instance().Dump();
    // Only the part before the @ is searched for, so an address logged without its domain is found
    // too.
    for (const char* secret : {"secret.person", "918273", "g-secret-id-42"})
    {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        {
            // Files with "keychain" in their path are left out of the search.
            if (!entry.is_regular_file() || entry.path().string().find("keychain") != std::string::npos)
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
        }
    }
}

TEST_F(SignInTest, DeleteAccountAlertNeedsADeleteWordThenSendsTwenty)
{
    _QNGUIManager::SetAlertViewFactory(_QNAccountSuspensionAlert::kFlag, &_QNAccountSuspensionAlert::Create);
    // With an identity stored the client logs in right after the hello; without one it would first
    // ask for an identity.
    StoreDeviceId(kDeviceId);
    ShowAndConnect();
    Hello();
    ASSERT_EQ(NextType(), 1);
    SendLoginStatus(SuccessBody());
    for (int i = 0; i < 200 && !client->_session; ++i)
        Settle(1);
    ASSERT_NE(client->_session, nullptr);
    TypesWithin(20);

    auto* model = new _QNMessageAlertObject();
    model->SetText("AccountSuspensionConfirmation2");
    model->AddFlags(0x800A4);
    manager->EnqueueAlert(model);
    Advance(0.6);
    // The cast gives null for any other kind of alert, so this also checks that the registered
    // factory made it.
    auto* alert = dynamic_cast<_QNAccountSuspensionAlert*>(manager->GetAlert());
    ASSERT_NE(alert, nullptr);
    Tap(alert->GetRightButton());
    for (int32_t type : TypesWithin(30))
        EXPECT_NE(type, 20);
    EXPECT_EQ(manager->GetAlert(), alert);  // inert: still shown
    // Without a localisation the delete words are their keys: "DeleteWord", ...
    alert->GetWordInput()->GetEditBox()->SetText("deletewor");
    Advance(0.05);
    EXPECT_FALSE(alert->IsWordMatched());
    alert->GetWordInput()->GetEditBox()->SetText("dELETEwORD");
    Advance(0.05);
    EXPECT_TRUE(alert->IsWordMatched());
    Advance(0.6);  // past the buttons' tap guard
    Tap(alert->GetRightButton());
    const Bytes frame = Next();
    ASSERT_GE(frame.size(), 12u);
    // The frame starts with two little-endian numbers, the type 20 (0x14) and then 12.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x14, 0, 0, 0, 0x0C, 0, 0, 0}));
    // The factory is registered statically and would otherwise stay in force for later tests.
    _QNGUIManager::SetAlertViewFactory(_QNAccountSuspensionAlert::kFlag, nullptr);
}

// The typed word must equal one entry of the list in full, whatever the case: a letter too few or
// too many fails. Cyrillic letters take two bytes in UTF-8, so folding single bytes would not do.
// Empty input and invalid UTF-8 match nothing, not even an identical entry.
TEST(DeleteWord, UnicodeCaseFoldingInCodePoints)
{
    EXPECT_TRUE(_QNAccountSuspensionAlert::MatchesWord("delete", {"DELETE"}));
    EXPECT_TRUE(_QNAccountSuspensionAlert::MatchesWord("уДаЛиТь", {"УДАЛИТЬ"}));
    EXPECT_TRUE(_QNAccountSuspensionAlert::MatchesWord("Удалить", {"x", "удалить"}));
    EXPECT_FALSE(_QNAccountSuspensionAlert::MatchesWord("удалит", {"УДАЛИТЬ"}));
    EXPECT_FALSE(_QNAccountSuspensionAlert::MatchesWord("удалитьь", {"УДАЛИТЬ"}));
    EXPECT_FALSE(_QNAccountSuspensionAlert::MatchesWord("", {""}));
    EXPECT_FALSE(_QNAccountSuspensionAlert::MatchesWord("\xFF\xFE", {"\xFF\xFE"}));
}

}  // namespace
