// The money transfer window (window 8): the sum is checked, confirmed and sent (95); the server's
// 96 closes the window with a toast; the note shows the friend's share in whole coins.

#include "RewardsScene.h"

#include "QNGUIButton.h"
#include "QNGreenButton.h"
#include "QNGUIEditBox.h"
#include "QNGUITextBox.h"
#include "QNTextInput.h"

#include <climits>

namespace {

// Opens the money transfer window with a friend's id and name, enters sums and answers the
// confirmation, then checks the packets, toasts and windows that result. Next leads to an error or
// a question, and only Yes to that question sends packet 95. The window then shows a busy view
// until packet 96 closes it. The helpers let frames pass after each step, because alerts and
// windows need time to appear or go.
class TransferMoneyTest : public RewardsScene
{
protected:
    _QNTransferMoney* Open(int64_t id, const std::string& name)
    {
        Manager().SwitchScreen(kScreenMenu);
        Run(1.0);
        // The record carries the friend's id as a 64-bit value and then the name. It is passed on
        // to OpenWindow and not deleted here.
        auto* record = new _QNNetworkPacket(64);
        record->WriteLong(id);
        record->WriteString(name.c_str());
        record->Build(kWindowTransferMoney, 0);
        Manager().OpenWindow(kWindowTransferMoney, record);
        Run(1.0);
        return dynamic_cast<_QNTransferMoney*>(Manager().FindWindow(kWindowTransferMoney));
    }
    void Type(_QNTransferMoney* window, const char* text)
    {
        window->GetInput()->GetEditBox()->SetText(text);
        Run(0.1);
    }
    std::string Note(_QNTransferMoney* window) const
    {
        // Turns a null text into an empty string, since building a std::string from null is not
        // allowed.
        const char* text = window->GetNote()->GetText();
        return text ? text : "";
    }
    // The shown alert's model, after the alert had time to come in.
    const _QNMessageAlertObject* Alert()
    {
        Run(0.5);
        // Null both when no alert is up and when its model is of another type, so callers assert
        // on the result first.
        return Manager().GetAlert() ? dynamic_cast<const _QNMessageAlertObject*>(Manager().GetAlert()->GetModel())
                                    : nullptr;
    }
    void Answer(bool yes)
    {
        _QNBaseAlert* alert = Manager().GetAlert();
        ASSERT_NE(alert, nullptr);
        // Yes is the right button and Cancel the left, as the button texts in the first test
        // confirm.
        _QNGreenButton* button = yes ? alert->GetRightButton() : alert->GetLeftButton();
        ASSERT_NE(button, nullptr);
        SimulateClick(button);
        Run(0.5);
    }
};

TEST_F(TransferMoneyTest, TheSumIsCheckedAndConfirmedBeforeItIsSent)
{
    _QNTransferMoney* window = Open(1234, "carl");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetInput()->GetKind(), 1);
    EXPECT_EQ(window->GetInput()->GetEditBox()->_maxLength, 9);
    EXPECT_EQ(Note(window), "Fee 10%, carl gets 0");
    Written();

    // 99 is one below the smallest accepted sum and 100 is exactly that sum, so the two entries
    // test both sides of the limit.
    Type(window, "99");
    SimulateClick(window->GetNextButton());
    const _QNMessageAlertObject* refused = Alert();
    ASSERT_NE(refused, nullptr);
    EXPECT_STREQ(refused->GetText(), "TransferMoneyIncorrectSum");
    EXPECT_STREQ(refused->GetTitle(), "AlertError");
    EXPECT_EQ(window->GetInput()->GetEditBox()->GetText(), nullptr) << "emptied";
    // Dismisses the error, so that the alert read after the next click is the new question.
    Answer(false);

    Type(window, "100");
    SimulateClick(window->GetNextButton());
    const _QNMessageAlertObject* ask = Alert();
    ASSERT_NE(ask, nullptr);
    EXPECT_STREQ(ask->GetText(), "Send 100?");
    EXPECT_STREQ(ask->GetLeftButtonText(), "Cancel");
    EXPECT_STREQ(ask->GetRightButtonText(), "Yes");
    Answer(false);
    EXPECT_TRUE(WrittenOf(_QNTransferMoney::kPacketTransfer).empty()) << "Cancel sends nothing";
    EXPECT_EQ(Manager().FindWindow(kWindowTransferMoney), window);

    // Cancel left the window and its sum in place, so Next asks again without retyping.
    SimulateClick(window->GetNextButton());
    ASSERT_NE(Alert(), nullptr);
    Answer(true);
    // The friend's id and then the sum, each four bytes with the lowest first: 1234 is 0x04D2 and
    // 100 is 0x64.
    EXPECT_EQ(WrittenOf(_QNTransferMoney::kPacketTransfer),
              (std::vector<Bytes>{{0xD2, 0x04, 0, 0, 0x64, 0, 0, 0}}));
    ASSERT_NE(window->GetFrame()->FindSubviewByTag(999), nullptr) << "busy while the server answers";

    // Done: a toast for 5 s, and the window closes.
    SendSequenced(_QNTransferMoney::kPacketDone, RecordBody().Int(7));
    Run(1.0);
    EXPECT_EQ(Manager().FindWindow(kWindowTransferMoney), nullptr);
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"TransferMoneyComplete"});
    // The toast has been up for at most 4.5 s here, inside its 5 s; the 2 s that follow take it
    // past the end.
    Run(3.5);
    EXPECT_EQ(ToastTexts().size(), 1u);
    Run(2.0);
    EXPECT_TRUE(ToastTexts().empty());
    ExpectSessionLives();
}

TEST_F(TransferMoneyTest, TheNoteShowsTheShareInWholeCoins)
{
    _QNTransferMoney* window = Open(8, "carl");
    ASSERT_NE(window, nullptr);
    // The share is nine tenths, rounded down: 7 gives 6.3 and shows 6, and 999999999 gives
    // 899999999.1 and shows 899999999. An empty field counts as 0.
    const std::pair<const char*, std::string> cases[] = {
        {"500", "Fee 10%, carl gets 450"},
        {"", "Fee 10%, carl gets 0"},
        {"999999999", "Fee 10%, carl gets 899999999"},
        {"0", "Fee 10%, carl gets 0"},
        {"7", "Fee 10%, carl gets 6"},
    };
    for (const auto& [typed, note] : cases)
    {
        Type(window, typed);
        EXPECT_EQ(Note(window), note) << typed;
    }
    // Large sums test the arithmetic: 999999999 times 9 is 8999999991, far past the 32-bit limit
    // of 2147483647. One billion has ten digits, more than the field's nine, so it is passed to
    // ShareOf directly.
    EXPECT_EQ(_QNTransferMoney::ShareOf(999999999), 899999999);
    EXPECT_EQ(_QNTransferMoney::ShareOf(1000000000), 900000000);
}

TEST_F(TransferMoneyTest, TheRangeIsOneHundredToOneBillion)
{
    // Both limits are included. A leading zero is allowed, so "0100" counts as 100, while an
    // exponent, a minus sign, a number too long for an integer, an empty text and null are all
    // refused.
    const std::pair<const char*, bool> cases[] = {
        {"99", false},          {"100", true},   {"1000000000", true}, {"1000000001", false},
        {"12", false},          {"0100", true},  {"", false},          {nullptr, false},
        {"1e5", false},         {"-500", false}, {"99999999999999999999999", false},
    };
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(_QNTransferMoney::IsAcceptedSum(text), accepted) << (text ? text : "(null)");
}

TEST_F(TransferMoneyTest, AFriendWhoseIdDoesNotFitThePacketGetsNothing)
{
    // The id is 2^32 + 7. Cut to the packet's four bytes it would become 7, the id of someone
    // else, so the transfer must be dropped.
    _QNTransferMoney* window = Open(4294967303LL, "wide");
    ASSERT_NE(window, nullptr);
    Written();
    Type(window, "500");
    SimulateClick(window->GetNextButton());
    ASSERT_NE(Alert(), nullptr);
    Answer(true);
    EXPECT_TRUE(WrittenOf(_QNTransferMoney::kPacketTransfer).empty());
    // With nothing sent there is no answer to wait for, so no busy view may appear and the window
    // stays usable.
    EXPECT_EQ(window->GetFrame()->FindSubviewByTag(999), nullptr);
    EXPECT_EQ(Manager().FindWindow(kWindowTransferMoney), window);
}

TEST_F(TransferMoneyTest, ADoneAnswerWithoutATransferOrCutShortChangesNothingElse)
{
    _QNTransferMoney* window = Open(1234, "carl");
    ASSERT_NE(window, nullptr);
    // Nobody waits for it yet: the window stays.
    SendSequenced(_QNTransferMoney::kPacketDone, RecordBody());
    Run(0.5);
    EXPECT_EQ(Manager().FindWindow(kWindowTransferMoney), window);
    Type(window, "250");
    SimulateClick(window->GetNextButton());
    ASSERT_NE(Alert(), nullptr);
    Answer(true);
    // A one-byte body is enough to close the window once a transfer is waiting; what counts is
    // that the answer arrived, not what it holds.
    SendSequenced(_QNTransferMoney::kPacketDone, RecordBody().Byte(1));
    Run(1.0);
    EXPECT_EQ(Manager().FindWindow(kWindowTransferMoney), nullptr);
    ExpectSessionLives();
}

}  // namespace

namespace {

TEST_F(TransferMoneyTest, AConfirmationOutlivingItsWindowSendsNothing)
{
    _QNTransferMoney* window = Open(1234, "carl");
    ASSERT_NE(window, nullptr);
    Type(window, "300");
    SimulateClick(window->GetNextButton());
    ASSERT_NE(Alert(), nullptr);
    // The window goes (a screen switch destroys windows at once) while the question is up.
    Manager().DestroyWindow(kWindowTransferMoney);
    // Clears the earlier packets, so the check sees only what the answer causes. The window
    // pointer must not be used after the destroy above, and the confirmation has to cope with its
    // window being gone.
    Written();
    Answer(true);
    EXPECT_TRUE(WrittenOf(_QNTransferMoney::kPacketTransfer).empty());
    ExpectSessionLives();
}

}  // namespace
