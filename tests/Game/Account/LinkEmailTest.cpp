// Linking the signed-in account to an e-mail address on the account tab: the PIN the server mails,
// its answers, the server's texts, the empty fields and the keys.

#include "AccountFixture.h"

#include "QNGUIHyperTextBox.h"
#include "QNKeyCode.h"
#include "QNUserTracker.h"

namespace {

// Walks the e-mail side of the account panel with simulated taps and typing, and compares the
// records it writes with fixed bytes. Requests go out as record 15; the test plays the server with
// record 16, whose first byte is a status, or with a text in record 1002. The main path is
// address, PIN request, status 1, PIN, link request, status 3, while the other tests leave it at
// one of these steps. Run has to follow an answer before its effect can be checked. Written hands
// over a request once, so a later check sees just what was sent since.
const Bytes kPinRequest = {0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x40, 0x62, 0x2E, 0x63};
// A link request starts with 2 and the network number, which is 0 for e-mail. Two strings follow,
// led by four-byte lengths with the low byte first: 5 for the address and 4 for the PIN.
const Bytes kLinkWithPin = {0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x40, 0x62, 0x2E,
                            0x63, 0x04, 0x00, 0x00, 0x00, 0x31, 0x32, 0x33, 0x34};

class LinkEmail : public AccountTest
{
protected:
    // Leaves the account signed in with its panel open. A fatal failure here makes GoogleTest skip
    // the test body, so the tests can use panel without a null check of their own.
    void SetUp() override
    {
        AccountTest::SetUp();
        SignIn();
        panel = OpenAccount();
        ASSERT_NE(panel, nullptr);
    }
    // The PIN stage of "a@b.c" with "1234" sent.
    void PinSent()
    {
        // PinStage takes its own PIN request out of the written records, otherwise the exact
        // comparison at the end of this helper would find two records.
        PinStage(panel);
        ASSERT_TRUE(panel->GetForm()->IsPinStage());
        Type(panel->GetPinInput(), "1234");
        ui.TapOn(panel->GetContinueButton());
        Run(0.1);
        // This also empties the list of requests, so a caller that later expects no record 15 is
        // not misled by this one.
        ASSERT_EQ(Written(15), std::vector<Bytes>{kLinkWithPin});
    }
    bool Busy() const { return panel->GetForm()->IsBusy(); }

    // Set anew in SetUp for each test; this class does not delete it.
    _QNLinkAccount* panel = nullptr;
};

// Follows a link from the first tap to the linked page, checking at both requests that the fields
// are locked while the answer is outstanding.
TEST_F(LinkEmail, TheMailedPinLinksTheAddress)
{
    ui.TapOn(panel->GetLinkButton());
    Run(0.5);
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kLinkForm);
    Type(panel->GetEmailInput(), "a@b.c");
    ui.TapOn(panel->GetContinueButton());
    Run(0.1);
    EXPECT_EQ(Written(15), std::vector<Bytes>{kPinRequest});
    EXPECT_TRUE(Busy());
    EXPECT_FALSE(panel->GetEmailInput()->GetEditBox()->_enabled);

    // Status 1 carries the address the PIN went to. Without that string the answer would change
    // nothing.
    SendSequenced(16, RecordBody().Byte(1).String("a@b.c"));
    Run(0.5);
    ASSERT_TRUE(panel->GetForm()->IsPinStage());
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(panel->GetPinInput()->GetEditBox()->IsFocused());
    EXPECT_EQ(panel->GetPinInput()->GetEditBox()->_maxLength, 4);
    EXPECT_EQ(TextOf(panel->GetContinueButton()->GetCaptionLayer()), Text("LinkAccount"));
    // Half a second has already run, yet the full count is still shown: a second is taken off only
    // once it is over.
    EXPECT_EQ(panel->GetForm()->GetSecondsLeft(), _QNPinForm::kResendSeconds);

    Type(panel->GetPinInput(), "1234");
    ui.TapOn(panel->GetContinueButton());
    Run(0.1);
    EXPECT_EQ(Written(15), std::vector<Bytes>{kLinkWithPin});
    EXPECT_FALSE(panel->GetEmailInput()->GetEditBox()->_enabled);
    EXPECT_FALSE(panel->GetPinInput()->GetEditBox()->_enabled);

    // Status 3 names the network that was linked, here 0. The address shown and stored afterwards
    // is the typed one, as the answer does not carry it.
    SendSequenced(16, RecordBody().Byte(3).Byte(0));
    Run(0.1);
    EXPECT_TRUE(Toasted("YourAccountLinked"));
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kLinked);
    EXPECT_EQ(TextOf(panel->GetLinkedEmailText()), "a@b.c");
    EXPECT_STREQ(Player()->GetLinkedAccount(0), "a@b.c");
    EXPECT_FALSE(Busy());
    // Together with the 0.1 seconds above this makes 2.7, by which time the toast has to be gone.
    Run(2.6);
    EXPECT_FALSE(Toasted("YourAccountLinked"));
}

// The resend text holds no link while it counts down, and exactly one when the count has ended.
// Tapping that link repeats the first request for the same address.
TEST_F(LinkEmail, TheResendLinkAsksForANewPinOnceTheMinuteIsOver)
{
    PinStage(panel);
    _QNGUIHyperTextBox* resend = panel->GetForm()->GetResendText();
    ASSERT_NE(resend, nullptr);
    RunAnswering(30);
    EXPECT_EQ(panel->GetForm()->GetSecondsLeft(), 30);
    EXPECT_TRUE(resend->GetLinks().empty());  // the countdown is only text
    // 30 and 31 seconds make 61, just past the minute; the count stops at 0 and does not go
    // negative.
    RunAnswering(31);
    EXPECT_EQ(panel->GetForm()->GetSecondsLeft(), 0);
    ASSERT_EQ(resend->GetLinks().size(), 1u);
    ui.TapOn(resend->GetLinks()[0].overlay);
    Run(0.1);
    EXPECT_EQ(Written(15), std::vector<Bytes>{kPinRequest});
    EXPECT_TRUE(Busy());
}

// The verdict on a wrong PIN is held back until the server's wait is over: until then the form
// stays busy and shows no toast, afterwards it empties and focuses the PIN field.
TEST_F(LinkEmail, AWrongPinBlocksContinueForTheServersWait)
{
    PinSent();
    SendSequenced(16, RecordBody().Byte(4).Int(30));
    Run(0.2);
    EXPECT_TRUE(Busy());
    // With the 0.2 seconds before, 29.2 of the 30 have passed, so the block must still hold. The
    // later 1.5 seconds bring it to 30.7.
    RunAnswering(29);
    // Calls the handler directly, so the refusal has to come from the panel and not from the state
    // of the button.
    panel->OnContinueTapped();
    EXPECT_TRUE(Written(15).empty());
    EXPECT_FALSE(Toasted("IncorrectPin"));
    RunAnswering(1.5);
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(Toasted("IncorrectPin"));
    // An emptied edit box returns a null text, not an empty string, and EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(panel->GetPinInput()->GetEditBox()->GetText(), nullptr);
    EXPECT_TRUE(panel->GetPinInput()->GetEditBox()->IsFocused());
    EXPECT_TRUE(panel->GetPinInput()->GetEditBox()->_enabled);
    // Past the wait a new PIN goes out.
    Type(panel->GetPinInput(), "1234");
    panel->OnContinueTapped();
    EXPECT_EQ(Written(15), std::vector<Bytes>{kLinkWithPin});
}

// A wait of zero or less must not leave the form blocked: with 0 as with -5 the toast shows and
// the PIN field is open again within 0.2 seconds.
TEST_F(LinkEmail, NoWaitAtAllEndsTheWaitAtOnce)
{
    for (int32_t seconds : {0, -5})
    {
        SCOPED_TRACE(seconds);
        PinSent();
        SendSequenced(16, RecordBody().Byte(4).Int(seconds));
        Run(0.2);
        EXPECT_FALSE(Busy());
        EXPECT_TRUE(Toasted("IncorrectPin"));
        EXPECT_TRUE(panel->GetPinInput()->GetEditBox()->_enabled);
        Type(panel->GetPinInput(), "1234");
        panel->OnContinueTapped();
        EXPECT_EQ(Written(15), std::vector<Bytes>{kLinkWithPin});
        // A toast can outlive this pass, and one left over from 0 would satisfy the check for -5.
        ui.manager->DestroyToasts();
    }
}

TEST_F(LinkEmail, AnAddressOfAnotherAccountEmptiesTheFieldAndSaysSo)
{
    PinSent();
    // Status 5 with network 0 rejects the address itself and not the PIN, so the form falls back
    // to the address stage with an empty field.
    SendSequenced(16, RecordBody().Byte(5).Byte(0));
    Run(0.6);
    EXPECT_STREQ(panel->GetEmailInput()->GetEditBox()->GetText(), nullptr);
    EXPECT_FALSE(Busy());
    EXPECT_FALSE(panel->GetForm()->IsPinStage());
    ASSERT_NE(Alert(), nullptr);
    EXPECT_EQ(AlertText(), Text("EmailAlreadyExistException"));
    EXPECT_EQ(Player()->GetLinkedAccount(0), nullptr);
    // The alert took the focus while it showed; its "OK" gives it back to the field.
    Answer(0);
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_TRUE(panel->GetEmailInput()->GetEditBox()->IsFocused());
}

// The account is linked first, since the removal could not be told from the starting state
// otherwise.
TEST_F(LinkEmail, AnUnlinkedAddressGoesBackToThePromo)
{
    PinSent();
    SendSequenced(16, RecordBody().Byte(3).Byte(0));
    Run(0.5);
    ASSERT_STREQ(Player()->GetLinkedAccount(0), "a@b.c");
    // Status 7 comes without a network number, and the e-mail link is the one that goes.
    SendSequenced(16, RecordBody().Byte(7));
    Run(0.5);
    EXPECT_EQ(Player()->GetLinkedAccount(0), nullptr);
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kPromo);
    // Other statuses are taken without effect.
    SendSequenced(16, RecordBody().Byte(2));
    SendSequenced(16, RecordBody().Byte(6).Byte(1));
    Run(0.5);
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kPromo);
    EXPECT_EQ(Alert(), nullptr);
}

// Records that are too short or name an unknown network must leave the pending link request as it
// was, so that a proper answer can still complete it.
TEST_F(LinkEmail, CutOrUnknownAnswersChangeNothingAndTheSessionLives)
{
    PinSent();
    // Emptied so that the messages looked for below can only come from these answers.
    _QNLog::Instance().Clear();
    const RecordBody answers[] = {
        RecordBody(),                              // no status
        RecordBody().Byte(1),                      // a PIN sent to nobody
        RecordBody().Byte(3).Byte(9),              // linked to no network there is
        RecordBody().Byte(5).Byte(200),            // used by another account: no such network
        RecordBody().Byte(4),                      // a wait without its seconds
        RecordBody().Byte(255).Int(7).String("x"),
    };
    for (const RecordBody& answer : answers)
        SendSequenced(16, answer);
    SendSequenced(1002, RecordBody());  // a server text without its text
    Run(0.5);
    // The number in the message is the byte from the answer: 9 came with status 3, 200 with status
    // 5.
    EXPECT_TRUE(_QNLog::Instance().Contains("unknown network 9"));
    EXPECT_TRUE(_QNLog::Instance().Contains("unknown network 200"));
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kLinkForm);
    EXPECT_EQ(Player()->GetLinkedAccount(0), nullptr);
    // The answer that was right all along still links.
    SendSequenced(16, RecordBody().Byte(3).Byte(0));
    Run(0.5);
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kLinked);
    EXPECT_TRUE(_client->_connected);
}

// The same kind of record is shown in two ways: "IncorrectLogin" during a PIN request becomes a
// toast and unlocks the form, while "FriendIsBusy" opens an alert.
TEST_F(LinkEmail, AnUnknownAddressIsAToastOtherServerTextsAnAlert)
{
    ui.TapOn(panel->GetLinkButton());
    Run(0.5);
    Type(panel->GetEmailInput(), "nobody@b.c");
    panel->OnContinueTapped();
    Run(0.1);
    // Without a pending request the later check that the form is free again would prove nothing.
    ASSERT_TRUE(Busy());
    SendSequenced(1002, RecordBody().String("IncorrectLogin"));
    Run(0.2);
    EXPECT_TRUE(Toasted("IncorrectLogin"));
    EXPECT_FALSE(Busy());
    EXPECT_TRUE(panel->GetEmailInput()->GetEditBox()->_enabled);
    EXPECT_EQ(Alert(), nullptr);

    SendSequenced(1002, RecordBody().String("FriendIsBusy"));
    Run(0.5);
    ASSERT_NE(Alert(), nullptr);
    EXPECT_EQ(AlertText(), Text("FriendIsBusy"));
}

TEST_F(LinkEmail, EmptyFieldsBounceWithTheirToast)
{
    ui.TapOn(panel->GetLinkButton());
    Run(0.5);
    panel->OnContinueTapped();
    Run(0.1);
    EXPECT_TRUE(Toasted("EnterAnEmail"));
    PinStage(panel);
    panel->OnContinueTapped();
    Run(0.1);
    EXPECT_TRUE(Toasted("EnterPIN"));
    // Covers both refusals at once: neither the empty address nor the empty PIN caused a request.
    EXPECT_TRUE(Written(15).empty());
}

TEST_F(LinkEmail, EditingTheAddressGoesBackToTheEmailStage)
{
    PinStage(panel);
    Type(panel->GetEmailInput(), "a@b.cd");
    EXPECT_FALSE(panel->GetForm()->IsPinStage());
    EXPECT_STREQ(panel->GetEmailInput()->GetEditBox()->GetText(), "a@b.cd");
    EXPECT_FALSE(panel->GetForm()->GetSentEmail().has_value());
}

// What Return does depends on the stage, the focus and whether the field is empty, so the steps
// build on one another and their order matters.
TEST_F(LinkEmail, ReturnTapsContinueByTheFieldsRules)
{
    ui.TapOn(panel->GetLinkButton());
    Run(0.5);
    _QNGUIEditBox* email = panel->GetEmailInput()->GetEditBox();
    _QNGUIEditBox* pin = panel->GetPinInput()->GetEditBox();
    // An unfocused address field takes the focus, and Continue is tapped: an empty one bounces.
    ui.Key(kKeyReturn);
    EXPECT_TRUE(email->IsFocused());
    EXPECT_TRUE(Toasted("EnterAnEmail"));
    Run(0.6);  // past the button's tap guard
    // A focused address asks for the PIN.
    Type(panel->GetEmailInput(), "a@b.c");
    email->Focus();
    ui.Key(kKeyReturn);
    Run(0.1);
    EXPECT_EQ(Written(15), std::vector<Bytes>{kPinRequest});
    SendSequenced(16, RecordBody().Byte(1).String("a@b.c"));
    Run(0.5);
    ASSERT_TRUE(pin->IsFocused());
    // An empty PIN field only loses the focus.
    ui.Key(kKeyReturn);
    Run(0.1);
    EXPECT_FALSE(pin->IsFocused());
    EXPECT_TRUE(Written(15).empty());
    pin->Focus();
    Type(panel->GetPinInput(), "1234");
    // Continue was tapped shortly before by the same route; waiting again keeps its tap guard from
    // swallowing this Return.
    Run(0.6);
    ui.Key(kKeyReturn);
    Run(0.1);
    EXPECT_EQ(Written(15), std::vector<Bytes>{kLinkWithPin});
    // The keyboard going away leaves the focus on a phone.
    pin->Focus();
    // This fixture is set up as a phone; the tablet test below sends the same key and expects the
    // opposite.
    ui.Key(kKeyKeyboardHidden);
    EXPECT_TRUE(pin->IsFocused());
}

// Hands true to the fixture to get a tablet. It does not derive from LinkEmail, so its test has to
// sign in and open the panel itself.
class TabletLinkEmail : public AccountTest
{
public:
    TabletLinkEmail() : AccountTest(true) {}
};

TEST_F(TabletLinkEmail, TheKeyboardGoingAwayDropsBothFieldsFocus)
{
    SignIn();
    _QNLinkAccount* panel = OpenAccount();
    ASSERT_NE(panel, nullptr);
    ui.TapOn(panel->GetLinkButton());
    Run(0.5);
    _QNGUIEditBox* email = panel->GetEmailInput()->GetEditBox();
    email->Focus();
    ASSERT_TRUE(email->IsFocused());
    ui.Key(kKeyKeyboardHidden);
    EXPECT_FALSE(email->IsFocused());
    EXPECT_FALSE(panel->GetPinInput()->GetEditBox()->IsFocused());
}

// The line that names the sent address is a hypertext box, so an address written like link markup
// must come out as plain characters.
TEST_F(LinkEmail, TheAddressFormsNoLinkInTheSentLine)
{
    ui.TapOn(panel->GetLinkButton());
    Run(0.5);
    const char* hostile = "{http://evil.example}x#@b.c";
    Type(panel->GetEmailInput(), hostile);
    panel->OnContinueTapped();
    Run(0.1);
    SendSequenced(16, RecordBody().Byte(1).String(hostile));
    Run(0.5);
    ASSERT_NE(panel->GetForm()->GetPinSentText(), nullptr);
    EXPECT_TRUE(panel->GetForm()->GetPinSentText()->GetLinks().empty());
    // Makes sure the address is really shown; dropping it from the line would also leave the list
    // of links empty.
    EXPECT_NE(TextOf(panel->GetForm()->GetPinSentText()).find("evil.example"), std::string::npos);
}

// Goes through a wrong PIN as well as a right one, so that the handling of both answers gets its
// chance to log or store something before the search.
TEST_F(LinkEmail, TheAddressAndPinReachNeitherTheLogNorAnyFile)
{
    _QNLog::Instance().Clear();
    ui.TapOn(panel->GetLinkButton());
    Run(0.5);
    Type(panel->GetEmailInput(), "secret.person@example.org");
    panel->OnContinueTapped();
    Run(0.1);
    SendSequenced(16, RecordBody().Byte(1).String("secret.person@example.org"));
    Run(0.5);
    Type(panel->GetPinInput(), "9182");
    panel->OnContinueTapped();
    Run(0.1);
    SendSequenced(16, RecordBody().Byte(4).Int(1));
    // Outlasts the one-second wait from the answer; the PIN then has to be typed again because the
    // wrong one was cleared.
    RunAnswering(2);
    Type(panel->GetPinInput(), "9182");
    panel->OnContinueTapped();
    Run(0.1);
    SendSequenced(16, RecordBody().Byte(3).Byte(0));
    Run(0.5);
    ASSERT_EQ(panel->GetShownPage(), _QNLinkAccount::kLinked);
    // What the program keeps: the options, and a crash report with the log.
    ASSERT_TRUE(ui.config.Save());
    // Written after linking, so that the log it includes already covers the whole exchange.
    _QNUserTracker::WriteCrashReport("a report after linking");

    const std::string log = _QNLog::Instance().Dump();
    // Guards the search itself: with no crash report in the folder, finding no secret there would
    // mean little.
    bool reportWritten = false;
    // Searches for the part before the "@" alone, which also catches an address that was stored
    // without its domain.
    for (const char* secret : {"secret.person", "9182"})
    {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        for (const auto& entry : fs::recursive_directory_iterator(_folder))
        {
            if (!entry.is_regular_file())
                continue;
            reportWritten |= entry.path().string().find("Crashreports") != std::string::npos;
            std::ifstream in(entry.path(), std::ios::binary);
            // Reads the whole file as raw bytes. The extra parentheses around the first iterator
            // keep the line from being parsed as a function declaration.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << entry.path();
        }
    }
    EXPECT_TRUE(reportWritten);
}

}  // namespace
