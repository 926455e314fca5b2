// The gallery's collection panel: sections and rows, card frames and badges, equipping and
// unequipping, and the choice of an emote slot with its floating card.

#include "GalleryFixture.h"

#include "QNKeyCode.h"

namespace {

// Drives the gallery's panel through taps and checks both what its table shows and what the client
// sends. The tests start from the collection of SevenDice, in places altered, which the fixture
// delivers as packet 181; OpenTab then taps one area of the preview, and Header, Ids and Card read
// the table back by section and row. Changes of equipment are watched through packet 182: a call
// of Frames(182) before the action empties the queue, so a second call afterwards returns just
// what the action caused. The Run calls between steps give animations and the panel their time, so
// their order and lengths matter.
class GalleryPanelTest : public GalleryTest
{
public:
    // Seven owned dice (two unknown to the catalog keep their cards) and one rare still to find.
    static Collection SevenDice()
    {
        Collection c;
        // The dice are listed out of order on purpose, so that the order in the table can come
        // from the gallery's sorting and not from the packet. No board is listed at all.
        c.entries = {{3007, 0}, {3001, 2}, {3002, 0}, {3003, 3}, {3004, 1}, {3005, 0}, {3006, 1}, {3008, 3},
                     {1001, 0}, {1002, 0}, {4001, 0}, {4002, 0}, {4003, 0}, {4004, 0}, {4005, 0}, {4006, 0},
                     {4007, 0}, {4008, 0}};
        // 3005 stands here three times, which makes nine dice entries but seven different dice.
        // 1002, 3008 and 4008 are listed above but not owned, which leaves checkers, dice and
        // emotes one card each to find.
        c.owned = {3001, 3002, 3003, 3004, 3005, 3006, 3007, 3005, 3005, 1001, 4001, 4002, 4003, 4004, 4005, 4006,
                   4007};
        c.dice = 3004;
        c.checkers = 1001;
        // Six emotes make a set that can be saved; 4007 is the one owned emote outside it and so
        // the one the tests can still place.
        c.emotes = {4001, 4002, 4003, 4004, 4005, 4006};
        return c;
    }
    // Returns null when the gallery did not become the current screen, so callers assert on the
    // result before they use it. The short run after the tap lets the panel open and the table
    // fill.
    _QNGalleryScreen* OpenTab(const Collection& c, int32_t tab)
    {
        _QNGalleryScreen* gallery = Open(c);
        if (gallery == nullptr)
            return nullptr;
        ui.TapOn(gallery->GetArea(tab));
        Run(0.3);
        return gallery;
    }
    // The card's picture as asked for (a picture the build lacks leaves the layer as it was).
    static std::string Picture(_QNGUIButton* button)
    {
        return button->GetStateDescription(_QNButtonStateDescription::kImage).names[0];
    }
    static std::vector<float> Colour(const _QNGUIComponent* c)
    {
        const _QNColor& colour = c->GetOwnColor();
        return {colour.r, colour.g, colour.b};
    }
};

TEST_F(GalleryPanelTest, SevenOwnedDiceFillARowOfSixAndOneInRarityOrder)
{
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabDice);
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(gallery->IsPanelOpen());
    EXPECT_EQ(TextOf(gallery->GetTitle()), Text("GalleryTitle0"));
    _QNGUITable* table = gallery->GetTable();
    EXPECT_EQ(table->GetSectionCount(), 2);
    // Counts different items, not copies: the nine owned dice entries give 7, out of the 8 dice
    // listed.
    EXPECT_EQ(Header(0), screens::Format("MyCollection", {7, 8}));
    EXPECT_EQ(Header(1), Text("ToBeFound"));
    // Rarity first, then id.
    EXPECT_EQ(Ids(0, 0), (std::vector<int32_t>{3002, 3005, 3007, 3004, 3006, 3001}));
    // Rarities 0, 0, 0, 1, 1, 2 fill the first row with 3002, 3005, 3007, 3004, 3006 and 3001;
    // 3003 with rarity 3 comes last and starts the second row.
    EXPECT_EQ(Ids(0, 1), (std::vector<int32_t>{3003}));
    EXPECT_EQ(Ids(1, 0), (std::vector<int32_t>{3008}));

    // Frames by rarity; the unfound rare one shows the default card in grey on black.
    const struct
    {
        int32_t section, id;
        std::vector<float> frame;
        std::string picture;
    } kCards[] = {{0, 3003, {255, 128, 0}, "card_3003.jpg"}, {0, 3001, {159, 52, 233}, "card_3001.jpg"},
                  {0, 3004, {27, 203, 23}, "card_3004.jpg"}, {0, 3002, {255, 255, 255}, "card_3002.jpg"},
                  {1, 3008, {0, 0, 0}, "card_default.jpg"}};
    for (const auto& k : kCards)
    {
        // Card finds the button by its tag among the visible ones, and Beside steps from there to
        // its neighbours in the slot: one back is the frame, one on the badge, two on the count.
        _QNGUIButton* card = Card(k.section, k.id);
        ASSERT_NE(card, nullptr) << k.id;
        EXPECT_EQ(Colour(Beside(card, -1)), k.frame) << k.id;
        EXPECT_EQ(Picture(card), k.picture) << k.id;
        // Section 1 holds the dice still to find, which are drawn without colour (-1); owned cards
        // keep the neutral 0.
        EXPECT_FLOAT_EQ(card->GetImageLayer()->GetSaturation(), k.section == 1 ? -1.0f : 0.0f) << k.id;
    }
    // Copies: "x3" for three, nothing for one.
    EXPECT_TRUE(Beside(Card(0, 3005), 2)->_visible);
    EXPECT_EQ(TextOf(static_cast<_QNGUITextBox*>(Beside(Card(0, 3005), 2))), "x3");
    EXPECT_FALSE(Beside(Card(0, 3002), 2)->_visible);
    // The equipped dice light up.
    EXPECT_FLOAT_EQ(Card(0, 3004)->GetColorMultiplier()[0], 1.5f);
    // A card that is not equipped keeps the neutral factor, so the light on 3004 comes from its
    // being equipped and not from being owned.
    EXPECT_FLOAT_EQ(Card(0, 3002)->GetColorMultiplier()[0], 1.0f);
}

// The panel opens scrolled to the row of the equipped item, as far as the table goes.
TEST_F(GalleryPanelTest, ThePanelOpensAtTheEquippedItemsRow)
{
    // With rarity 3 the die 3003 sorts to the seventh place, which is the second row of six.
    Collection c = SevenDice();
    c.dice = 3003;  // the second row of the owned dice
    _QNGalleryScreen* gallery = OpenTab(c, _QNGalleryScreen::kTabDice);
    ASSERT_NE(gallery, nullptr);
    _QNGUITable* table = gallery->GetTable();
    const float most = table->GetContentHeight() - table->GetHeight();
    // Without anything to scroll the offset would be 0 in any case and the next check would prove
    // nothing.
    ASSERT_GT(most, 0.0f);
    // The row asks for an offset of 90, but the table cannot scroll past its end: with 60 left to
    // scroll, for example, 60 is expected.
    EXPECT_FLOAT_EQ(table->GetOffsetY(), std::min(90.0f, most));
    gallery->SelectTab(_QNGalleryScreen::kTabCheckers);
    Run(0.3);
    // The equipped checkers 1001 are in the first row, so the offset left by the dice tab must not
    // carry over to the new one.
    EXPECT_FLOAT_EQ(table->GetOffsetY(), 0.0f);
}

TEST_F(GalleryPanelTest, TheNewBadgeGoesAfterOneTapAndAReload)
{
    // An empty seen set counts as a first visit, which marks every listed item as seen and would
    // leave no badge to test. One id that is not in the collection is enough to avoid that.
    ui.config._seenItems = {1};  // not a first visit
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabDice);
    ASSERT_NE(gallery, nullptr);
    _QNGUIButton* owned = Card(0, 3002);
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(Beside(owned, 1)->_visible);
    EXPECT_FALSE(Beside(Card(1, 3008), 1)->_visible);  // none on cards still to find
    EXPECT_TRUE(ui.config._unseenItemsWaiting);
    ui.TapOn(owned);
    Run(0.5);
    EXPECT_EQ(ui.config._seenItems.count(3002), 1u);
    // A fresh _QNConfig reads the saved options, so this shows that the tap stored the seen id and
    // did not merely change it in memory.
    EXPECT_EQ(_QNConfig()._seenItems.count(3002), 1u);
    // Tapping an owned card equips it and closes the panel, so the area has to be tapped again to
    // build the cards anew.
    EXPECT_FALSE(gallery->IsPanelOpen());
    Run(0.6);
    ui.TapOn(gallery->GetArea(_QNGalleryScreen::kTabDice));
    Run(0.3);
    EXPECT_FALSE(Beside(Card(0, 3002), 1)->_visible);
}

TEST_F(GalleryPanelTest, TappingTheEquippedCheckersAgainUnequipsThemAndSavesZero)
{
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabCheckers);
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(gallery->GetCheckersId(), 1001);
    ASSERT_NE(gallery->GetCheckers()[0]->GetShine(), nullptr);
    EXPECT_TRUE(gallery->GetCheckers()[0]->GetShine()->_visible);
    // Throws away the frames sent so far, so that the count below covers the tap alone.
    Frames(182);
    TapCard(0, 1001);
    Run(0.3);
    EXPECT_EQ(gallery->GetCheckersId(), 0);
    const std::vector<Bytes> frames = Frames(182);
    ASSERT_EQ(frames.size(), 1u);
    FrameReader reader(frames[0], true);
    // Packet 182 begins with dice, board and checkers in that order. The board is 0 because
    // SevenDice equips none; the third value is the one the tap has just cleared.
    EXPECT_EQ(reader.Int(), 3004);
    EXPECT_EQ(reader.Int(), 0);
    EXPECT_EQ(reader.Int(), 0);
    // A checker may have no shine at all or a hidden one; both count as not shining.
    for (const _QNBoardChip* checker : gallery->GetCheckers())
        EXPECT_TRUE(checker->GetShine() == nullptr || !checker->GetShine()->_visible);
    EXPECT_FALSE(gallery->IsPanelOpen());

    // Equipping dice rolls them once.
    Run(0.6);
    ui.TapOn(gallery->GetArea(_QNGalleryScreen::kTabDice));
    Run(0.3);
    TapCard(0, 3002);
    Run(0.1);
    EXPECT_EQ(gallery->GetDiceId(), 3002);
    // The roll lasts 0.8 s, so it still shows shortly after the tap and is gone after the further
    // second below. IsRolling then tells that no repeat was started.
    EXPECT_TRUE(gallery->GetRoll(0)->_visible);
    Run(1.0);
    EXPECT_FALSE(gallery->GetRoll(0)->_visible);
    EXPECT_FALSE(gallery->IsRolling());
}

TEST_F(GalleryPanelTest, AnUnownedCardIsRefusedYetMarkedSeen)
{
    // On a first visit 3008 would be marked seen on opening, and the check of the seen set below
    // would hold without the tap.
    ui.config._seenItems = {1};
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabDice);
    ASSERT_NE(gallery, nullptr);
    const std::size_t denied = Played("chip_denied");
    Frames(182);
    TapCard(1, 3008);
    Run(0.2);
    EXPECT_TRUE(Toasted("ContentUnavailable"));
    EXPECT_GT(Played("chip_denied"), denied);
    EXPECT_EQ(ui.config._seenItems.count(3008), 1u);
    // The refusal leaves the equipped dice, the open panel and the server's record as they were;
    // the seen mark is the one lasting effect of the tap.
    EXPECT_EQ(gallery->GetDiceId(), 3004);
    EXPECT_TRUE(gallery->IsPanelOpen());
    EXPECT_TRUE(Frames(182).empty());
}

TEST_F(GalleryPanelTest, WithNothingOwnedOnlyTheCardsToFindShow)
{
    Collection c = SevenDice();
    // SevenDice lists no board, so without this entry the boards tab would have nothing to find
    // and the loop would fail there.
    c.entries.emplace_back(2001, 1);
    c.owned.clear();
    c.emotes.clear();
    _QNGalleryScreen* gallery = Open(c);
    ASSERT_NE(gallery, nullptr);
    for (int32_t tab = 0; tab < 4; ++tab)
    {
        gallery->SelectTab(tab);
        Run(0.3);
        EXPECT_TRUE(gallery->GetOwned().empty()) << tab;
        EXPECT_FALSE(gallery->GetToBeFound().empty()) << tab;
        if (tab < 3)
        {
            EXPECT_EQ(gallery->GetTable()->GetSectionCount(), 1) << tab;
            EXPECT_EQ(Header(0), Text("ToBeFound")) << tab;
        }
        else
        {
            // The emotes tab keeps the section of the current set even when the set is empty, so
            // the cards to find move from section 0 to section 1.
            EXPECT_EQ(gallery->GetTable()->GetSectionCount(), 2);
            EXPECT_EQ(Header(0), Text("CurrentEmoteSet"));
            EXPECT_EQ(Header(1), Text("ToBeFound"));
        }
    }
}

TEST_F(GalleryPanelTest, AnEmoteFliesToTheCentreAndIntoTheTappedSlot)
{
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabEmotes);
    ASSERT_NE(gallery, nullptr);
    // The current set, the owned emotes and the one still to find, 4008. The owned cards are
    // therefore in section 1 here, not in section 0 as on the dice tab.
    EXPECT_EQ(gallery->GetTable()->GetSectionCount(), 3);
    EXPECT_EQ(Header(0), Text("CurrentEmoteSet"));
    EXPECT_EQ(Header(1), screens::Format("MyCollection", {7, 8}));

    // An emote already in the set is refused.
    const std::size_t denied = Played("chip_denied");
    TapCard(1, 4002);
    Run(0.2);
    EXPECT_GT(Played("chip_denied"), denied);
    EXPECT_FALSE(gallery->IsChoosingSlot());

    Run(0.6);
    TapCard(1, 4007);
    Run(0.4);
    ASSERT_TRUE(gallery->IsChoosingSlot());
    // While a slot is being chosen the table shrinks to the row of the set, and its header turns
    // into the request to pick one.
    EXPECT_EQ(gallery->GetTable()->GetSectionCount(), 1);
    EXPECT_EQ(Header(0), Text("SelectForReplace"));
    _QNGUIImage* card = gallery->GetFloatingCard();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->_visible);
    EXPECT_EQ(card->_tag, 4007);
    _QNGUIComponent* panel = gallery->GetPanel();
    // The floating card rests with its middle on the panel's middle across, and 75 below it down.
    // One unit of tolerance allows for rounding.
    EXPECT_NEAR(card->GetMarginX() + card->GetWidth() / 2.0f, panel->GetWidth() / 2.0f, 1.0f);
    EXPECT_NEAR(card->GetMarginY() + card->GetHeight() / 2.0f, panel->GetHeight() / 2.0f + 75.0f, 1.0f);
    // The set's emotes are grey while a slot is chosen.
    _QNGUIComponent* slot = EmoteSlot(2);
    ASSERT_NE(slot, nullptr);
    EXPECT_FLOAT_EQ(slot->FindSubviewByTag(_QNGalleryScreen::kSlotInnerTag)->FindSubviewByTag(2)->GetSaturation(),
                    -1.0f);

    // Choosing the emote has changed nothing yet; emptying the queue here ties the one frame below
    // to the tap on the slot.
    Frames(182);
    ui.TapOn(slot);
    Run(0.5);
    EXPECT_FALSE(gallery->IsChoosingSlot());
    // Slot 2 counts from zero, so the third emote, 4003, gives way and the others keep their
    // places.
    EXPECT_EQ(gallery->GetEmoteSet(), (std::vector<int32_t>{4001, 4002, 4007, 4004, 4005, 4006}));
    EXPECT_FALSE(card->_visible);
    const std::vector<Bytes> frames = Frames(182);
    ASSERT_EQ(frames.size(), 1u);
    FrameReader reader(frames[0], true);
    // Skips dice, board, checkers and the number of emotes, which come before the six ids.
    for (int i = 0; i < 4; ++i)
        reader.Int();
    std::vector<int32_t> sent;
    for (int i = 0; i < 6; ++i)
        sent.push_back(reader.Int());
    EXPECT_EQ(sent, gallery->GetEmoteSet());
    // The player's own record takes over the new set as well, at the same index as the slot.
    EXPECT_EQ(Player()->GetCounter(2), 4007);
    EXPECT_EQ(Header(0), Text("CurrentEmoteSet"));
    EXPECT_TRUE(gallery->GetBubbleSlot(2)->_visible);
    EXPECT_EQ(gallery->GetBubbleSlot(2)->GetSkeletonName(), "emote_wow");
}

TEST_F(GalleryPanelTest, ATapBesideTheSlotsDropsTheCardWithoutSaving)
{
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabEmotes);
    ASSERT_NE(gallery, nullptr);
    TapCard(1, 4007);
    Run(0.4);
    ASSERT_TRUE(gallery->IsChoosingSlot());
    Frames(182);
    // Below the emote row, inside the table.
    const float* t = gallery->GetTable()->GetBounds();
    // The middle of the table across and 5 units above its lower edge, where the one remaining row
    // does not reach.
    ui.Tap((t[0] + t[2]) / 2.0f, t[3] - 5.0f);
    Run(0.3);
    EXPECT_FALSE(gallery->IsChoosingSlot());
    EXPECT_FALSE(gallery->GetFloatingCard()->_visible);
    EXPECT_TRUE(Frames(182).empty());
    // The whole set is compared, since a dropped card must not have replaced any emote on its way.
    EXPECT_EQ(gallery->GetEmoteSet(), (std::vector<int32_t>{4001, 4002, 4003, 4004, 4005, 4006}));
    EXPECT_EQ(gallery->GetTable()->GetSectionCount(), 3);
}

// The set may hold fewer than six: a slot beyond its end grows it with the server's empty
// position (0) and the set is saved once it holds six.
TEST_F(GalleryPanelTest, ASlotBeyondAShortSetGrowsTheSetWithEmptyPositions)
{
    Collection c = SevenDice();
    c.emotes = {4001, 4002};
    _QNGalleryScreen* gallery = OpenTab(c, _QNGalleryScreen::kTabEmotes);
    ASSERT_NE(gallery, nullptr);
    TapCard(1, 4007);
    Run(0.4);
    ASSERT_TRUE(gallery->IsChoosingSlot());
    Frames(182);
    ui.TapOn(EmoteSlot(4));
    Run(0.5);
    // Placing 4007 in slot 4 of a set of two fills positions 2 and 3 with 0 and gives five
    // entries, one short of what is saved.
    EXPECT_EQ(gallery->GetEmoteSet(), (std::vector<int32_t>{4001, 4002, 0, 0, 4007}));
    EXPECT_TRUE(Frames(182).empty());
    Run(0.6);
    TapCard(1, 4006);
    Run(0.4);
    ui.TapOn(EmoteSlot(5));
    Run(0.5);
    // Slot 5 brings the set to six entries. The zeros in between count as positions, so the set
    // goes out although two of them hold no emote.
    EXPECT_EQ(gallery->GetEmoteSet(), (std::vector<int32_t>{4001, 4002, 0, 0, 4007, 4006}));
    EXPECT_EQ(Frames(182).size(), 1u);
}

TEST_F(GalleryPanelTest, ASlotTapOutsideTheChoicePlaysItsEmoteOnce)
{
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabEmotes);
    ASSERT_NE(gallery, nullptr);
    _QNGUIComponent* slot = EmoteSlot(1);
    ASSERT_NE(slot, nullptr);
    auto* figure = static_cast<_QNGUISkeletalAnimation*>(
        slot->FindSubviewByTag(_QNGalleryScreen::kSlotInnerTag)->FindSubviewByTag(1));
    ui.TapOn(slot);
    Run(0.2);
    // Half as large again as at rest (0.52 * 1.5 = 0.78) while the emote plays; five seconds later
    // it has to be back at 0.52.
    EXPECT_FLOAT_EQ(figure->GetScaleX(), 0.78f);
    Frames(182);
    Run(5.0);
    EXPECT_FLOAT_EQ(figure->GetScaleX(), 0.52f);
    EXPECT_TRUE(Frames(182).empty());
}

TEST_F(GalleryPanelTest, TheExitButtonClosesThePanel)
{
    _QNGalleryScreen* gallery = OpenTab(SevenDice(), _QNGalleryScreen::kTabBoards);
    ASSERT_NE(gallery, nullptr);
    ui.TapOn(gallery->GetExitButton());
    Run(0.3);
    EXPECT_FALSE(gallery->IsPanelOpen());
    // The exit button closes the panel and leaves the gallery itself on the screen.
    EXPECT_EQ(Gallery(), gallery);
}

}  // namespace
