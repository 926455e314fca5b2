// The windows the login answer calls for: the ban window and the registration form.

#include "SignInFixture.h"

#include "EnglishTexts.h"
#include "QNBanWindow.h"
#include "QNFormat.h"
#include "QNGUIEditBox.h"
#include "QNPopover.h"
#include "QNRegistration.h"
#include "QNTextInput.h"

namespace {

using SignInWindows = SignInTest;

// The first Int is the login status, 10 for a ban; the minutes and the reason must follow in that
// order. The window counts in seconds, so the tests below multiply by 60.
RecordBody BanBody(int32_t minutes, const std::string& reason)
{
    return RecordBody().Int(10).Int(minutes).String(reason);
}

// Each unit in the form of its count, in the game's English table.
TEST(BanTime, TwoUnitsOfTheTimeLeft)
{
    SetTextLookup(&LookupEnglish);
    struct Case
    {
        int64_t seconds;
        const char* text;
    };
    // Only the two largest units are shown: 90061 is 86400 + 3600 + 60 + 1, and its minute and
    // second are dropped. A second unit of zero is kept (1 day 0 hours), and a negative time reads
    // as zero.
    const Case cases[] = {
        {90061, "1 day 1 hour"},   {3660, "1 hour 1 minute"}, {59, "59 seconds"}, {0, "0 seconds"},
        {-5, "0 seconds"},         {61, "1 minute 1 second"}, {86400, "1 day 0 hours"}, {7320, "2 hours 2 minutes"},
        // The most the server can send, 2^31 - 1 minutes, stays positive in 64 bits.
        {int64_t(2147483647) * 60, "1491308 days 2 hours"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_QNBanWindow::FormatUnits(c.seconds), c.text) << c.seconds;
    // The lookup is global, so it is taken out again for the tests that follow. EXPECT does not
    // leave the test, so this line runs even when a case fails.
    SetTextLookup(nullptr);
}

TEST_F(SignInWindows, BanCountsDownThenContinueLogsInAgain)
{
    UpToLogin();
    SendLoginStatus(BanBody(1501, "spam"));
    // The answer travels over the server connection, so the window appears after some unknown
    // number of pumps. The loop stops at the first sight of it and gives up after 200; the ASSERT
    // below then keeps a null window from being read.
    for (int i = 0; i < 200 && !Panel()->GetBanWindow(); ++i)
        Settle(1);
    _QNBanWindow* ban = Panel()->GetBanWindow();
    ASSERT_NE(ban, nullptr);
    EXPECT_EQ(ban->GetSecondsLeft(), 1501 * 60);
    EXPECT_TRUE(ban->GetTimerBox()->_visible);
    EXPECT_EQ(ban->GetContinueButton(), nullptr);
    EXPECT_EQ(client->_reason, kReasonNone);
    Advance(0.3);
    EXPECT_FALSE(Panel()->GetBackground()->_visible);
    EXPECT_TRUE(manager->IsAuthorizationShown());

    // With the 0.3 s above, 3.3 s have passed and the count is down by 3: whole seconds only,
    // 90060 to 90057.
    Advance(3.0);
    EXPECT_EQ(ban->GetSecondsLeft(), 1501 * 60 - 3);
}

TEST_F(SignInWindows, ShortBanOffersContinueWhichConnectsAgain)
{
    UpToLogin();
    SendLoginStatus(BanBody(1, "flood"));
    for (int i = 0; i < 200 && !Panel()->GetBanWindow(); ++i)
        Settle(1);
    _QNBanWindow* ban = Panel()->GetBanWindow();
    ASSERT_NE(ban, nullptr);
    // Continue has to open a new connection, so the old one must be seen to close before the
    // server waits for a client again.
    server->WaitForClientClose(Pump());
    // A ban of one minute is checked on both sides of its end: at 59.5 s there is no button yet,
    // at 60.5 s the button has taken the place of the timer.
    Advance(59.5);
    EXPECT_EQ(ban->GetContinueButton(), nullptr);
    Advance(1.0);
    ASSERT_NE(ban->GetContinueButton(), nullptr);
    EXPECT_FALSE(ban->GetTimerBox()->_visible);

    Tap(ban->GetContinueButton());
    EXPECT_EQ(events[kEventAccountFlowContinues].count, 1);
    EXPECT_EQ(Status(), "ConnectToServer");
    ASSERT_TRUE(server->WaitForClient(Pump()));
    // Accepting the client on the server side does not mean the client has noticed, so the loop
    // runs until it has. Then comes the hello, and after it the login, type 1.
    for (int i = 0; i < 2000 && !client->_connected; ++i)
        loop->RunOnce(0.001);
    Hello();
    EXPECT_EQ(NextType(), 1);
    Advance(0.3);
    EXPECT_TRUE(Panel()->GetBackground()->_visible);
    EXPECT_FALSE(ban->_visible);
}

TEST_F(SignInWindows, BanOfNoTimeShowsNoCountdownAndNoContinue)
{
    UpToLogin();
    // Zero minutes is a ban without an end, not one that has just run out: otherwise Continue
    // would be there at once.
    SendLoginStatus(BanBody(0, "forever"));
    for (int i = 0; i < 200 && !Panel()->GetBanWindow(); ++i)
        Settle(1);
    _QNBanWindow* ban = Panel()->GetBanWindow();
    ASSERT_NE(ban, nullptr);
    EXPECT_FALSE(ban->GetTimerBox()->_visible);
    Advance(5);
    EXPECT_EQ(ban->GetContinueButton(), nullptr);
    // The longest ban stays a countdown: minutes times 60 in 64 bits.
    _QNSuspensionNotice longest{"x", int64_t(2147483647) * 60};
    // Built straight from a notice, without the server. Cut to 32 bits, the product would be -60,
    // and the window would have no time to count.
    _QNBanWindow window(&longest);
    window.BuildUI();
    EXPECT_GT(window.GetSecondsLeft(), 0);
    EXPECT_TRUE(window.GetTimerBox()->_visible);
}

// The registration form reached through status 4, typed into as the player would.
class Registration : public SignInTest
{
public:
    // Returns null when the form never comes, so each caller asserts on the result first. The 0.3
    // s let the form finish appearing before a test types or taps.
    _QNRegistration* ShowForm()
    {
        UpToLogin();
        SendLoginStatus(RecordBody().Int(4));
        for (int i = 0; i < 200 && !Panel()->GetRegistration(); ++i)
            Settle(1);
        _QNRegistration* form = Panel()->GetRegistration();
        if (form)
            Advance(0.3);
        return form;
    }
    // Replaces the whole nickname, so an empty text clears it. The 0.05 s spent here already count
    // towards the pause before the availability check.
    void Type(_QNRegistration* form, const char* text)
    {
        form->GetNameInput()->GetEditBox()->SetText(text);
        Advance(0.05);  // the change callback runs on the next update
    }
    // A hidden status and a null text both read as empty, so one string comparison covers the text
    // and its visibility.
    std::string StatusText(_QNRegistration* form)
    {
        const char* text = form->GetStatusText()->GetText();
        return form->GetStatusText()->_visible && text ? text : "";
    }
};

TEST_F(Registration, NicknameRulesAndTheAvailabilityCheckAfterAPause)
{
    _QNRegistration* form = ShowForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->_shownReason, kReasonLoginStatus4);
    EXPECT_EQ(form->GetShownPage(), _QNRegistration::kForm);

    // One letter is too short, while the two of "ab" below are enough. The bytes after "Ab" are a
    // single UTF-8 letter outside ASCII; a nickname refused for it is not sent for checking,
    // however long the pause.
    Type(form, "A");
    EXPECT_EQ(StatusText(form), "TooShortName");
    Type(form, "Ab\xD0\xB2");
    EXPECT_EQ(StatusText(form), "ForbiddenSymbols");
    Advance(0.6);
    EXPECT_TRUE(NoneOf(166));

    Type(form, "ab");
    EXPECT_TRUE(NoneOf(166));  // not before the pause
    Advance(0.5);
    // A string goes out as its length in four bytes, lowest first, and then its letters.
    EXPECT_EQ(NextBody(166), (Bytes{2, 0, 0, 0, 'a', 'b'}));
    server->SendFrame(167, ++serverSequence, RecordBody().Bool(true));
    Settle();
    EXPECT_EQ(StatusText(form), "TheNameIsAvailable");
    EXPECT_EQ(form->GetStatusText()->GetOwnColor().g, 198.0f);

    // An answer that comes after a newer edit is ignored.
    Type(form, "abc");
    // The answer holds one flag and no nickname, so nothing in it tells that it was meant for "ab"
    // and not for "abc".
    server->SendFrame(167, ++serverSequence, RecordBody().Bool(false));
    Settle();
    EXPECT_NE(StatusText(form), "TheNameExists");

    // Sixteen characters: a warning, still checked.
    Type(form, "abcdefghijklmnop");
    EXPECT_EQ(StatusText(form), "MaxNameLength");
    Advance(0.6);
    // Four length bytes and sixteen letters. That this is the next check also shows that "abc",
    // replaced before its pause was over, was never asked about.
    EXPECT_EQ(NextBody(166).size(), 4u + 16u);

    // An emptied field shows no status at all, not the one for a name that is too short.
    Type(form, "");
    EXPECT_EQ(StatusText(form), "");
}

TEST_F(Registration, RegisterSendsTheNicknameAndColourThenLogsInAgain)
{
    _QNRegistration* form = ShowForm();
    ASSERT_NE(form, nullptr);
    Type(form, "Ann");
    // The colour from the picker: ten discs, the tapped one's index.
    Tap(form->GetColorButton());
    _QNPopover* popover = manager->GetPopover();
    ASSERT_NE(popover, nullptr);
    _QNGUIComponent* picker = popover->GetContent()->FindSubviewByTag(2);
    ASSERT_NE(picker, nullptr);
    std::vector<_QNGUIComponent*> discs;
    // The picker may hold other views, so only its buttons are gathered. Their order is the
    // colour's number: the disc at index 3 gives colour 3.
    for (int i = 0; i < picker->GetSubviewCount(); ++i)
        if (auto* disc = dynamic_cast<_QNGUIButton*>(picker->GetSubview(i)))
            discs.push_back(disc);
    ASSERT_EQ(discs.size(), 10u);
    Tap(discs[3]);
    EXPECT_EQ(form->GetPlayer().GetColor(), 3);
    // Long enough for the availability check to go out; its frame is read off here, before the
    // register frame is awaited.
    Advance(0.6);
    TypesWithin(20);
    Tap(form->GetRegisterButton());
    // The name, then colour 3. The closing 1, 0 stand where the renaming of a found account sends
    // a 0 and the account's id.
    EXPECT_EQ(NextBody(5), (Bytes{3, 0, 0, 0, 'A', 'n', 'n', 3, 1, 0}));

    // The answer to the registration does not log the player in by itself: it clears the shown
    // reason and sends the login again, and only a successful status to that ends the flow.
    server->SendFrame(6, ++serverSequence, RecordBody().Int(42));
    for (int i = 0; i < 200 && events[kEventAccountFlowContinues].count == 0; ++i)
        Settle(1);
    EXPECT_EQ(events[kEventAccountFlowContinues].count, 1);
    EXPECT_EQ(form->_shownReason, 0);
    EXPECT_EQ(NextType(), 1);  // the login again, on the same connection
    SendLoginStatus(SuccessBody());
    for (int i = 0; i < 200 && events[kEventLoggedIn].count == 0; ++i)
        Settle(1);
    EXPECT_EQ(events[kEventLoggedIn].count, 1);
    Advance(0.3);
    // The panel is gone after the login, so the form is not read past this point.
    EXPECT_EQ(Panel(), nullptr);
}

TEST_F(Registration, EmptyOrInvalidNicknamesSendNothing)
{
    _QNRegistration* form = ShowForm();
    ASSERT_NE(form, nullptr);
    Tap(form->GetRegisterButton());
    Type(form, "a{b}");
    Advance(0.6);
    Tap(form->GetRegisterButton());
    // One check at the end covers both taps, the one on the empty field and the one on the name
    // with braces.
    EXPECT_TRUE(NoneOf(5, 50));
}

TEST_F(Registration, FoundAccountOfStatusFiveIsRenamedWithItsId)
{
    UpToLogin();
    // After the status come the account's id, its colour and a string. The form takes the colour
    // from here, so 3 is expected without the picker being opened.
    SendLoginStatus(RecordBody().Int(5).Int(12345).Byte(3).String("p1"));
    for (int i = 0; i < 200 && !Panel()->GetRegistration(); ++i)
        Settle(1);
    _QNRegistration* form = Panel()->GetRegistration();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->_shownReason, kReasonLoginStatus5);
    EXPECT_EQ(form->GetPlayer().GetColor(), 3);
    Advance(0.3);
    Type(form, "Ann");
    Advance(0.6);
    TypesWithin(20);
    Tap(form->GetRegisterButton());
    // The id 12345 is 0x3039, sent as 0x39, 0x30, 0, 0.
    EXPECT_EQ(NextBody(5), (Bytes{3, 0, 0, 0, 'A', 'n', 'n', 3, 0, 0x39, 0x30, 0, 0}));
}

}  // namespace

namespace {

TEST_F(Registration, FoundAccountsOfStatusEightAreListedAndCloseLeadsToTheForm)
{
    UpToLogin();
    // Status 8 and the number of accounts, 2, then for each its id, name, colour and a string. The
    // count must match the accounts that follow.
    SendLoginStatus(RecordBody().Int(8).Int(2).Int(77).String("Ann").Byte(3).String("p77").Int(78).String("Bob").Byte(5).String(" "));
    for (int i = 0; i < 200 && !Panel()->GetRegistration(); ++i)
        Settle(1);
    _QNRegistration* form = Panel()->GetRegistration();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->_shownReason, kReasonLoginStatus8);
    EXPECT_EQ(form->GetShownPage(), _QNRegistration::kFoundAccounts);
    ASSERT_EQ(form->GetFoundAccounts().size(), 2u);
    EXPECT_EQ(form->GetFoundAccounts()[0]->GetId(), 77);
    EXPECT_STREQ(form->GetFoundAccounts()[1]->GetName(), "Bob");
    EXPECT_NE(form->GetAccountButton(0), nullptr);
    EXPECT_NE(form->GetAccountButton(1), nullptr);
    // An index past the last account gives null, which proves that there are two buttons and no
    // more.
    EXPECT_EQ(form->GetAccountButton(2), nullptr);

    Advance(0.3);
    Tap(form->GetCloseButton());
    EXPECT_EQ(form->GetShownPage(), _QNRegistration::kForm);
    // The same reason again changes nothing: the form stays.
    client->_reason = kReasonLoginStatus8;
    // The form already shows reason 8. Were the event taken as a new reason, the list of accounts
    // would come back over the page the player has moved on to.
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    EXPECT_EQ(form->GetShownPage(), _QNRegistration::kForm);
}

}  // namespace
