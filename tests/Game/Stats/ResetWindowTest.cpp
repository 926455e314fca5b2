// The reset window: the confirmation word, the price and the request.

#include "WindowFixture.h"

#include "QNGUIButton.h"
#include "QNGUIEditBox.h"
#include "QNResetStatistics.h"
#include "QNTextInput.h"
#include "RenderHost.h"

namespace {

class ResetWindow : public stats::WindowTest
{
protected:
    // Runs 60 frames before handing the window over, so that the tests meet it open and settled.
    // The result is null if the window did not open.
    _QNResetStatistics* Open()
    {
        manager->OpenWindow(kWindowResetStatistics, nullptr);
        Frames(60);
        return static_cast<_QNResetStatistics*>(manager->FindWindow(kWindowResetStatistics));
    }
};

// The whole word must match: one letter less, one more or a wrong one leaves the button off, while
// upper and lower case are equal.
TEST_F(ResetWindow, OnlyTheWordInAnyAsciiCaseEnablesNext)
{
    _QNResetStatistics* window = Open();
    ASSERT_NE(window, nullptr);
    _QNGUIButton* next = window->GetNextButton();
    _QNGUIEditBox* input = window->GetWordInput()->GetEditBox();
    EXPECT_FALSE(next->_touchable);
    // The limit is for typing. SetText gets past it: were "RESETS" cut to five letters, it would
    // become the accepted word and the case below would fail.
    EXPECT_EQ(input->_maxLength, 5);
    struct Case {
        const char* text;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{"reset", true}, {"ReSeT", true}, {"RESET", true}, {"RESE", false},
                                           {"RESETS", false}, {"RESXT", false}, {"", false}}) {
        input->SetText(c.text);
        // The button follows the text in the window's update, not at once in SetText.
        Frames(2);
        EXPECT_EQ(next->_touchable, c.accepted) << c.text;
        // A button that is off is also drawn at half strength, 127 of 255.
        EXPECT_EQ(next->GetAlpha(), c.accepted ? 255.0f : 127.0f) << c.text;
    }
    EXPECT_FALSE(_QNResetStatistics::IsAccepted(nullptr));
}

TEST_F(ResetWindow, Picture)
{
    SetTextLookup(&LookupEnglish);
    _QNResetStatistics* window = Open();
    // The word is entered so that the picture shows the button switched on.
    window->GetWordInput()->GetEditBox()->SetText("reset");
    const std::vector<std::uint8_t> frame = Draw();
    EXPECT_TRUE(MatchesReference(frame, host.Render().PixelWidth(), host.Render().PixelHeight(), "Game/Stats", "reset_phone"));
    EXPECT_TRUE(Reads(window));
}

class ResetTablet : public stats::WindowTest
{
public:
    ResetTablet() : WindowTest(true) {}
};

TEST_F(ResetTablet, Picture)
{
    SetTextLookup(&LookupEnglish);
    manager->OpenWindow(kWindowResetStatistics, nullptr);
    const std::vector<std::uint8_t> frame = Draw();
    EXPECT_TRUE(MatchesReference(frame, host.Render().PixelWidth(), host.Render().PixelHeight(), "Game/Stats", "reset_tablet"));
    EXPECT_TRUE(Reads(manager->FindWindow(kWindowResetStatistics)));
}

}  // namespace
