// The emote and phrase picker of emotes mode and the smile panel: where picks go, the emote rest,
// the unmute step, emoji picking by glyph distance and the tablet's category tabs.

#include "ChatWindowFixture.h"

#include "DeviceClass.h"
#include "QNEmoPreviews.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIVBox.h"
#include "QNSmilePanel.h"
#include "QNText.h"

namespace {

// The bus hands every callback a void pointer. For a pick the number sits in the pointer value
// itself, so Picked converts it through intptr_t and never follows it.
struct PickLog
{
    void Picked(void* value) { picks.push_back(int(reinterpret_cast<intptr_t>(value))); }
    void Unmuted(void*) { ++unmuted; }
    std::vector<int> picks;
    int unmuted = 0;
};

// Adds to the chat window fixture a log of the picks and a way to pass for a tablet. The device
// flags and the selected category outlive a test, so both are put back at its end.
class ChatPickers : public ChatWindowTest
{
protected:
    void SetUp() override
    {
        ChatWindowTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so this one has to stop
        // by itself before it uses the bus.
        if (HasFatalFailure())
            return;
        // The callback keeps the address of log, which is why log is a member and not a local.
        g_QNEventBus->Subscribe(56, new _QNDefaultCallback<PickLog>(&log, &PickLog::Picked));
        g_QNEventBus->Subscribe(kEventEmotionsUnmuted, new _QNDefaultCallback<PickLog>(&log, &PickLog::Unmuted));
    }
    void TearDown() override
    {
        DeviceClassFlags = savedFlags;
        _QNSmilePanel::SetSelectedCategory(0);
        ChatWindowTest::TearDown();
    }
    // Takes the phone bit away before it sets the tablet bit, so the two are not on together. The
    // other device bits stay as they were.
    void AsTablet() { DeviceClassFlags = (DeviceClassFlags & ~uint32_t(kDeviceClassPhone)) | kDeviceClassTablet; }

    PickLog log;
    // Read while the fixture is constructed, before SetUp or AsTablet can change the flags.
    uint32_t savedFlags = DeviceClassFlags;
};

TEST_F(ChatPickers, EmotesRestAfterAPickWhilePhrasesDoNot)
{
    SignInAndJoin();
    // Slots 0 to 5 hold the emotes 4001 to 4006, so slot 2 must give 4003 and slot 5 must give
    // 4006.
    for (int slot = 0; slot < 6; ++slot)
        Me().SetCounter(slot, 4001 + slot);
    // Starting muted leaves the unmute step to the first pick.
    config._emotionsUnmuted = false;
    _QNEmoPreviews picker;
    int closed = 0;
    // A local class cannot use the local variable closed, so it counts through a pointer.
    struct Closer
    {
        void On(void*) { ++*count; }
        int* count;
    } closer{&closed};
    picker.Open(new _QNDefaultCallback<Closer>(&closer, &Closer::On));

    picker.PickEmote(2);
    EXPECT_TRUE(config._emotionsUnmuted);
    EXPECT_EQ(log.unmuted, 1);
    EXPECT_TRUE(picker.IsCoolingDown());
    Advance(1.0);
    picker.PickEmote(0);
    // A phrase goes out as 1000 plus its number, here 1007, although the emotes are still resting.
    picker.PickPhrase(7);
    EXPECT_EQ(log.picks, (std::vector<int>{4003, 1007})) << "the second emote within 2.7 s is refused";
    // The emote and the phrase each closed the picker; the refused emote did not.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(log.unmuted, 1) << "already unmuted";
    // With the second before it this makes 2.8 s since the first pick, just past the rest of 2.7
    // s.
    Advance(1.8);
    EXPECT_FALSE(picker.IsCoolingDown());
    picker.PickEmote(5);
    EXPECT_EQ(log.picks.back(), 4006);
}

TEST_F(ChatPickers, PhrasesAreNumberedLeftToRightAndTopToBottom)
{
    SignInAndJoin();
    _QNEmoPreviews picker;
    for (int number = 1; number <= 20; ++number) {
        const _QNGUIComponent* cell = picker.GetPhraseCell(number);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->_tag, number);
        // Rows hold four cells, so 1, 5, 9, 13 and 17 open a row and have no left neighbour. For
        // 6, (6 - 1) % 4 is 1, and it is compared with 5.
        if (number > 1 && (number - 1) % 4 != 0)
        {
            EXPECT_GT(cell->GetMarginX(), picker.GetPhraseCell(number - 1)->GetMarginX()) << number;
        }
        // The cell four numbers back is the one straight above, such as 2 for 6; the first row has
        // none.
        if (number > 4)
        {
            EXPECT_GT(cell->GetMarginY(), picker.GetPhraseCell(number - 4)->GetMarginY()) << number;
        }
    }
    // Numbers start at 1, so 0 and 21 are the nearest ones outside the grid and must give null,
    // not a neighbouring cell.
    EXPECT_EQ(picker.GetPhraseCell(0), nullptr);
    EXPECT_EQ(picker.GetPhraseCell(21), nullptr);
}

TEST_F(ChatPickers, APickedEmoteIsSentAsItsCodeAndClosesThePanel)
{
    OpenSignedIn();
    Deliver(68, RecordBody().Int(2).Int(4001).Int(4003));
    // Reads away the frames written so far, so that the next call returns what the pick sends and
    // nothing older.
    Written({60});
    Window().ToggleSmilePanel();
    ASSERT_NE(Window().GetSmilePanel(), nullptr);
    ASSERT_NE(Window().GetSmilePanel()->GetParent(), nullptr) << "shown in the popover";
    Window().GetSmilePanel()->PickEmote(4003);
    const std::vector<Bytes> sent = Written({60});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(FrameReader(sent[0], true).String(), "[$4003]");
    EXPECT_EQ(Window().GetSmilePanel()->GetParent(), nullptr) << "taken back out of the closing popover";
    // Within the rest the panel refuses another emote.
    Window().ToggleSmilePanel();
    Window().GetSmilePanel()->PickEmote(4001);
    EXPECT_TRUE(Written({60}).empty());
    // A resting grid carries a negative saturation; this is the visible side of the refusal above.
    EXPECT_LT(Window().GetSmilePanel()->GetGrid()->GetSaturation(), 0.0f);

    // A screen switch deletes the popover with the panel in it: the chat forgets the panel.
    guiManager->DestroyPopover();
    EXPECT_EQ(Window().GetSmilePanel(), nullptr);
    Window().ToggleSmilePanel();
    ASSERT_NE(Window().GetSmilePanel(), nullptr);
    // The chat going while its panel is shown takes the panel and leaves the popover no callback.
    guiManager->DestroyChat();
    EXPECT_EQ(guiManager->GetPopover(), nullptr);
    EXPECT_FALSE(guiManager->IsChatShown());
}

TEST_F(ChatPickers, AnEmojiGoesInAtTheCursorButNotIntoAFullInput)
{
    OpenSignedIn();
    // Four bytes but one character, so a cursor or an insertion counted in bytes would split it.
    const std::string smile = "\xF0\x9F\x98\x80";
    Window().GetInputBox()->SetText("abc");
    Frames(0.05);
    // The keyboard's arrows moved its cursor one character to the left: the box follows.
    Window().GetInputBox()->Focus();
    input.OnCursor(1);
    // The cursor is counted from the end: 1 in "abc" lies between b and c, and the emoji lands
    // there.
    EXPECT_EQ(Window().GetInputBox()->GetCursorFromEnd(), 1);
    Window().PickEmoji(smile.c_str());
    EXPECT_EQ(Input(), "ab" + smile + "c");
    // At 256 characters the input takes no more. The pick must leave the text whole instead of
    // cutting it to make room.
    const std::string full(256, 'z');
    Window().GetInputBox()->SetText(full.c_str());
    Frames(0.05);
    Window().PickEmoji(smile.c_str());
    EXPECT_EQ(Input(), full);
}

TEST_F(ChatPickers, WithoutOwnedEmotesTheGridIsOneEmptyRow)
{
    SignInAndJoin();
    ASSERT_TRUE(Me().GetItems().empty());
    _QNSmilePanel phone;
    EXPECT_EQ(phone.GetGrid()->GetSubviewCount(), 0);
    // The grid keeps the height of one row when it has no cells, so the panel does not collapse.
    EXPECT_FLOAT_EQ(phone.GetGrid()->GetHeight(), 56.0f);
    EXPECT_EQ(phone.GetTab(1), nullptr) << "phones have no tab column";
    EXPECT_EQ(phone.GetContent(1), nullptr);
}

TEST_F(ChatPickers, AnEmojiTapPicksTheNearestGlyphWithinTwenty)
{
    SignInAndJoin();
    AsTablet();
    std::array<std::string, 8> categories;
    // Entry 0 of the array is read back below as content 1, so the panel's index is one above the
    // array's.
    categories[0] = "\xF0\x9F\x98\x80\xF0\x9F\x98\x82\xF0\x9F\x98\x89";
    _QNSmilePanel::SetCategories(categories);
    _QNSmilePanel panel;
    std::vector<std::string> picked;
    struct Taker
    {
        void On(void* text) { out->emplace_back(static_cast<const char*>(text)); }
        std::vector<std::string>* out;
    } taker{&picked};
    panel.SetEmojiCallback(new _QNDefaultCallback<Taker>(&taker, &Taker::On));
    auto* text = static_cast<_QNGUITextBox*>(panel.GetContent(1));
    // The glyph quads come from the text layout, so it is rebuilt before they are counted and
    // measured.
    text->RebuildText();
    ASSERT_EQ(text->GetQuads().size(), 3u);
    const _QNGlyphQuad& second = text->GetQuads()[1];
    // The tap lands 3 to the right of the second glyph's middle, well within 20, so the second
    // emoji is expected and not a neighbour.
    EXPECT_TRUE(panel.PickEmojiAt(1, second.x + second.w / 2.0f + 3.0f, second.y + second.h / 2.0f));
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], "\xF0\x9F\x98\x82");
    // Farther than 20 from every glyph: nothing, though the tap is taken.
    EXPECT_TRUE(panel.PickEmojiAt(1, second.x + second.w / 2.0f, second.y + second.h / 2.0f + 200.0f));
    EXPECT_EQ(picked.size(), 1u);
    // The categories are static and would otherwise reach the panels of later tests.
    _QNSmilePanel::SetCategories({});
}

TEST_F(ChatPickers, TheCategoryNearestTheTopLightsItsTabAndTheNextPanelOpensThere)
{
    SignInAndJoin();
    AsTablet();
    std::array<std::string, 8> categories;
    for (std::string& category : categories)
        for (int i = 0; i < 40; ++i)
            category += "\xF0\x9F\x98\x80";
    _QNSmilePanel::SetCategories(categories);
    {
        _QNSmilePanel panel;
        // A title's tag holds its offset in the list, which lets the test scroll to it without
        // knowing the layout.
        const float food = float(panel.GetTitle(3)->_tag);
        ASSERT_GT(food, 0.0f);
        // Two units past title 3 it is still the nearest one, so an exact hit is not required.
        panel.GetList()->SetContentOffset(0.0f, food + 2.0f);
        panel.OnScrolled();
        EXPECT_EQ(_QNSmilePanel::GetSelectedCategory(), 3);
        for (int category = 0; category < _QNSmilePanel::kCategories; ++category)
            EXPECT_FLOAT_EQ(panel.GetTab(category)->GetAlpha(), category == 3 ? 255.0f : 130.0f) << category;
    }
    // The first panel is gone by now. The category survives because it is kept in the class, not
    // in the panel.
    _QNSmilePanel next;
    next.Refresh();
    EXPECT_FLOAT_EQ(next.GetList()->GetOffsetY(), float(next.GetTitle(3)->_tag));
    EXPECT_FLOAT_EQ(next.GetTab(3)->GetAlpha(), 255.0f);
    _QNSmilePanel::SetCategories({});
}

}  // namespace
