// The gallery screen: the collection of packet 181, the seen set and new-items flag in the
// options, the preview's geometry, saving with 182, the dice roll, the quick messages of bus 56 and
// the way back.

#include "GalleryFixture.h"

#include "QNBlinkEffect.h"
#include "QNBoardGeometry.h"
#include "QNBoardStyle.h"
#include "QNKeyCode.h"

#include "QNChatButton.h"
#include "QNChatPanel.h"

#include <climits>

namespace {

// Follows a collection from packet 181 into the gallery screen and checks what comes of it: the
// copies and lists it keeps, the seen items in the options, the preview of board, checkers and
// dice, and the frames of packet 182 that save a change. Tests alter the collection of Standard,
// open it through the fixture and let time run before they look. Several send more than one
// collection and go back to the menu in between, so that each case opens a new gallery. Globals a
// test sets for itself, such as the chat factory, are reset at its end because they outlive it.
constexpr int kQuickMessage = 56;

// A collection that can be saved as it stands: the set holds exactly six emotes and the equipped
// items are owned. It lists 3 checkers, 2 boards, 5 dice and 8 emotes, all of rarity 0; 3001 to
// 3003, 1002, 1003 and 4008 are left unowned.
Collection Standard()
{
    Collection c;
    c.entries = GalleryTest::AllEntries();
    c.owned = {3004, 3005, 2001, 2002, 1001, 4001, 4002, 4003, 4004, 4005, 4006, 4007};
    c.dice = 3004;
    c.board = 2002;
    c.checkers = 1001;
    c.emotes = {4001, 4002, 4003, 4004, 4005, 4006};
    return c;
}

// The blinking effect is a child of the area with a tag of its own, so finding that tag is the
// whole test.
bool Sparkles(const _QNGUIComponent* area)
{
    return area->FindSubviewByTag(_QNBlinkEffect::kTag) != nullptr;
}

// The picture is drawn mirrored: its texture runs right to left.
bool Mirrored(_QNGUIImage* image)
{
    // The vertices have to be brought up to date first, or they could still describe the picture
    // before its last change.
    image->UpdateVertices();
    const _QNVertex* v = image->GetVertices();
    // Vertices 0 and 2 are on opposite sides of the picture, where the texture coordinate normally
    // grows from the first to the second. A picture without vertices counts as not mirrored.
    return v != nullptr && v[0].u > v[2].u;
}

// The chat panel as the manager sees it, counting what it is asked.
struct FakeChat : _QNChatPanel
{
    // The counters are static because the manager makes the panel itself and the test holds no
    // pointer to it. alive goes up in the constructor and down in the destructor, so 0 means that
    // every panel made was also deleted.
    static inline int opened = 0;
    static inline int alive = 0;
    FakeChat() { ++alive; }
    ~FakeChat() override { --alive; }
    void Open(_QNIntent*) override { ++opened; }
    void Close() override {}
    static _QNChatPanel* Make() { return new FakeChat(); }
};

// The number travels in the pointer argument itself and points to nothing. A signed type of
// pointer width lets negative values, which stand for emotes, pass unchanged.
void PostQuick(std::intptr_t value)
{
    g_QNEventBus->Post(kQuickMessage, reinterpret_cast<void*>(value));
}

class GalleryScreenTest : public GalleryTest
{
};

class TabletGalleryScreenTest : public GalleryTest
{
public:
    TabletGalleryScreenTest() : GalleryTest(true) {}
};

TEST_F(GalleryScreenTest, AFirstVisitMarksEveryListedItemSeenAndCountsRepeatedCopies)
{
    ASSERT_TRUE(ui.config._seenItems.empty());
    // Set beforehand so that the false expected below has to come from the gallery and is not just
    // the starting value.
    ui.config._unseenItemsWaiting = true;
    Collection c = Standard();
    c.owned.push_back(3005);
    c.owned.push_back(0);  // the server's empty position: no copy
    _QNGalleryScreen* gallery = Open(c);
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(ui.manager->_currentKind, kScreenGallery);
    // The intent that carried the collection has been taken up and none is left waiting.
    EXPECT_EQ(ui.manager->GetIntentCount(), 0u);

    // Goes over the entries, not the owned items: on a first visit cards still to find are marked
    // as well, so they will not count as new when they are won later.
    for (const auto& [id, rarity] : c.entries)
        EXPECT_EQ(ui.config._seenItems.count(id), 1u) << id;
    EXPECT_FALSE(ui.config._unseenItemsWaiting);
    for (int32_t tab = 0; tab < 4; ++tab)
        EXPECT_FALSE(Sparkles(gallery->GetArea(tab))) << tab;
    // Standard owns 3005 once and the test adds it again, which makes two; the 0 added after it
    // must not turn into a copy of an item 0.
    EXPECT_EQ(gallery->GetCopies(3005), 2);
    EXPECT_EQ(gallery->GetCopies(3004), 1);
    EXPECT_EQ(gallery->GetCopies(0), 0);
    // The player's record takes the emotes alone out of the owned items and leaves dice, boards
    // and checkers aside.
    EXPECT_EQ(Player()->GetItems(), (std::vector<int>{4001, 4002, 4003, 4004, 4005, 4006, 4007}));
    EXPECT_EQ(gallery->GetCatalogue(_QNGalleryScreen::kTabDice).size(), 5u);
    EXPECT_EQ(gallery->GetCatalogue(_QNGalleryScreen::kTabEmotes).size(), 8u);

    // Both facts are in "config.bin".
    _QNConfig saved;
    EXPECT_EQ(saved._seenItems, ui.config._seenItems);
    EXPECT_FALSE(saved._unseenItemsWaiting);
}

TEST_F(GalleryScreenTest, ASecondCollectionReplacesTheFirst)
{
    Collection c = Standard();
    _QNGalleryScreen* gallery = Open(c);
    ASSERT_NE(gallery, nullptr);
    // The second packet arrives while the gallery is open. 3004 is missing from it, so a copy left
    // over from the first would show in the count below.
    c.owned = {3005, 3005, 4001};
    c.dice = 3005;
    ASSERT_NE(Open(c), nullptr);
    // Gallery() asks the manager again, since the pointer from the first Open may no longer be the
    // current screen.
    EXPECT_EQ(Gallery()->GetCopies(3005), 2);
    EXPECT_EQ(Gallery()->GetCopies(3004), 0);
    EXPECT_EQ(Gallery()->GetDiceId(), 3005);
    EXPECT_EQ(Player()->GetItems(), (std::vector<int>{4001}));
}

TEST_F(GalleryScreenTest, LaterAnOwnedUnseenItemSparklesItsAreaAndSetsTheFlag)
{
    // Everything Standard owns except 3005. The set is not empty, so this is no first visit and
    // nothing is marked seen on opening.
    ui.config._seenItems = {1001, 2001, 2002, 3004, 4001, 4002, 4003, 4004, 4005, 4006, 4007};
    Collection c = Standard();
    _QNGalleryScreen* gallery = Open(c);
    ASSERT_NE(gallery, nullptr);
    // 3005 is owned and new; unowned unseen items are no news.
    EXPECT_TRUE(Sparkles(gallery->GetArea(_QNGalleryScreen::kTabDice)));
    for (int32_t tab : {1, 2, 3})
        EXPECT_FALSE(Sparkles(gallery->GetArea(tab))) << tab;
    EXPECT_TRUE(ui.config._unseenItemsWaiting);
    // Opening the gallery reports the new item but does not mark it seen; that takes a tap on its
    // card.
    EXPECT_EQ(ui.config._seenItems.count(3005), 0u);
    EXPECT_TRUE(_QNConfig()._unseenItemsWaiting);

    // Seeing it in the panel clears the sparkle at the next refresh.
    gallery->SelectTab(_QNGalleryScreen::kTabDice);
    Run(0.3);
    _QNGUIButton* card = Card(0, 3005);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(Beside(card, 1)->_visible);
    ui.TapOn(card);
    Run(0.5);
    // The tap equips 3005 and closes the panel, and the preview is refreshed. With no other owned
    // item unseen, both the sparkle and the flag go.
    EXPECT_FALSE(Sparkles(gallery->GetArea(_QNGalleryScreen::kTabDice)));
    EXPECT_FALSE(ui.config._unseenItemsWaiting);
}

TEST_F(GalleryScreenTest, SavingSendsTheSetAndCopiesItIntoThePlayersRecord)
{
    Collection c = Standard();
    // Three different values, with 0 for the checkers, so that a mix-up of the fields shows both
    // in the frame and in the player's record.
    c.dice = 3004;
    c.board = 2001;
    c.checkers = 0;
    _QNGalleryScreen* gallery = Open(c);
    ASSERT_NE(gallery, nullptr);
    Frames(182);
    gallery->SelectTab(_QNGalleryScreen::kTabDice);
    Run(0.3);
    ASSERT_NE(Card(0, 3005), nullptr);
    ui.TapOn(Card(0, 3005));
    Run(0.2);
    const std::vector<Bytes> frames = Frames(182);
    ASSERT_EQ(frames.size(), 1u);
    const Bytes& f = frames[0];
    // 12 bytes before the body and ten Ints of 4 bytes: dice, board, checkers, the number of
    // emotes and six ids, 12 + 40 = 52.
    ASSERT_EQ(f.size(), 52u);
    // The type 182 (0xB6) and the length 52 (0x34), lowest byte first. The four bytes that follow
    // are left out of the comparison.
    const Bytes head = {0xB6, 0, 0, 0, 0x34, 0, 0, 0};
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 8), head);
    // Lowest byte first again: 0xBD 0x0B is 0x0BBD = 3005, 0xD1 0x07 is 2001, then 0 for the
    // checkers, 6, and 0x0FA1 = 4001 up to 4006.
    const Bytes body = {0xBD, 0x0B, 0, 0, 0xD1, 0x07, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0xA1, 0x0F, 0, 0,
                        0xA2, 0x0F, 0, 0, 0xA3, 0x0F, 0, 0, 0xA4, 0x0F, 0, 0, 0xA5, 0x0F, 0, 0, 0xA6, 0x0F, 0, 0};
    EXPECT_EQ(Bytes(f.begin() + 12, f.end()), body);
    EXPECT_EQ(Player()->GetLoginValue(0), 3005);
    // The player's record has an order of its own: dice, checkers, board, while the packet has
    // dice, board, checkers. The values must be swapped on the way.
    EXPECT_EQ(Player()->GetLoginValue(1), 0);
    EXPECT_EQ(Player()->GetLoginValue(2), 2001);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Player()->GetCounter(i), 4001 + i);
}

TEST_F(GalleryScreenTest, AnIncompleteOrOverfullEmoteSetIsNeverSaved)
{
    // One emote too few and one too many, the two sizes next to the six that can be saved.
    for (size_t size : {5u, 7u})
    {
        Collection c = Standard();
        c.emotes = {4001, 4002, 4003, 4004, 4005, 4006, 4007};
        c.emotes.resize(size);
        _QNGalleryScreen* gallery = Open(c);
        ASSERT_NE(gallery, nullptr) << size;
        // The badge has six bubble slots: with five emotes the last stays hidden, with seven all
        // six show and the seventh emote has no place.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(gallery->GetBubbleSlot(i)->_visible, i < int(size)) << size << " " << i;
        Frames(182);
        gallery->SelectTab(_QNGalleryScreen::kTabDice);
        Run(0.3);
        ui.TapOn(Card(0, 3005));
        Run(0.2);
        // The dice change on the screen all the same; it is the sending that an incomplete or
        // overfull set holds back.
        EXPECT_EQ(gallery->GetDiceId(), 3005) << size;
        EXPECT_TRUE(Frames(182).empty()) << size;
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }
}

// The preview's geometry on one device class.
void CheckPreview(GalleryTest& test, bool tablet)
{
    Collection c = Standard();
    // 2001 has the colourful overlay checked further down, while the board of Standard, 2002, has
    // a fixed one.
    c.board = 2001;
    _QNGalleryScreen* gallery = test.Open(c);
    ASSERT_NE(gallery, nullptr);

    // Stacks of 5, 3, 5 and 2 on points 6, 8, 13 and 24; a stack of 5 does not fit the column.
    const float size = tablet ? 68.0f : 30.0f;
    // The step of a stack too high for its column. On a phone five checkers then stand at 0, 20,
    // 40, 60 and 80, while a stack of three keeps the full size with 0, 30 and 60.
    const float tight = tablet ? 38.0f : 20.0f;
    const struct
    {
        int point, count;
        // Points count from zero here, so 5, 7, 12 and 23 are the points 6, 8, 13 and 24. Together
        // the stacks hold 15 checkers.
        float step;
    } kStacks[] = {{5, 5, tight}, {7, 3, size}, {12, 5, tight}, {23, 2, size}};
    // Runs on through all stacks, because the gallery keeps its checkers in one list in this
    // order: 0 to 4 on the first point, 5 to 7 on the second, and so on.
    int index = 0;
    for (const auto& stack : kStacks)
        for (int k = 0; k < stack.count; ++k, ++index)
        {
            const _QNBoardChip* checker = gallery->GetCheckers()[size_t(index)];
            EXPECT_EQ(checker->GetPoint(), stack.point) << index;
            EXPECT_FLOAT_EQ(checker->GetStackOffset(), float(k) * stack.step) << index;
            // The expected place comes from the same board geometry the game uses, so the check
            // follows the current style and device and needs no coordinates of its own.
            const _QNPoint at = GetPointAnchor(0, stack.point, float(k) * stack.step);
            EXPECT_FLOAT_EQ(checker->GetMarginX(), at.x) << index;
            EXPECT_FLOAT_EQ(checker->GetMarginY(), at.y) << index;
        }
    // The checker area sits on the last checker.
    const _QNBoardChip* last = gallery->GetCheckers().back();
    const _QNGUIButton* area = gallery->GetArea(_QNGalleryScreen::kTabCheckers);
    EXPECT_NEAR(area->GetMarginX() + area->GetWidth() / 2.0f, last->GetMarginX() + last->GetWidth() / 2.0f, 1.0f);
    EXPECT_NEAR(area->GetMarginY() + area->GetHeight() / 2.0f, last->GetMarginY() + last->GetHeight() / 2.0f, 1.0f);

    // The badge by the style's side-1 tray.
    const _QNBoardStyleBlock& block = test.catalog->GetBoardStyle(1)->Block(tablet);
    EXPECT_FLOAT_EQ(gallery->GetBadge()->GetMarginX(), block.side1TrayX - (tablet ? 10.0f : 9.0f));
    EXPECT_FLOAT_EQ(gallery->GetBadge()->GetMarginY(), tablet ? 0.0f : -10.0f);

    // A colourful overlay, mirrored, at alpha 170 centred on the player's half; a fixed one at 220.
    _QNGUIImage* overlay = gallery->GetOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->_visible);
    EXPECT_FLOAT_EQ(overlay->GetAlpha(), 170.0f);
    EXPECT_TRUE(Mirrored(overlay));
    const float cx = tablet ? 730.0f : 345.0f, cy = tablet ? 384.0f : 160.0f;
    EXPECT_NEAR(overlay->GetMarginX() + overlay->GetWidth() / 2.0f, cx, 1.0f);
    EXPECT_NEAR(overlay->GetMarginY() + overlay->GetHeight() / 2.0f, cy, 1.0f);
    // On a phone a wider overlay is scaled down to 188. GetWidth gives the width before scaling,
    // so a picture 235 wide, for example, needs 188 / 235 = 0.8. On a tablet the scale stays 1.
    if (!tablet && overlay->GetWidth() > 188.0f)
    {
        EXPECT_FLOAT_EQ(overlay->GetScaleX(), 188.0f / overlay->GetWidth());
    }
    else
    {
        EXPECT_FLOAT_EQ(overlay->GetScaleX(), 1.0f);
    }
}

TEST_F(GalleryScreenTest, ThePreviewStandsOnThePhonesBoardGeometry)
{
    CheckPreview(*this, false);
}

TEST_F(TabletGalleryScreenTest, ThePreviewStandsOnTheTabletsBoardGeometry)
{
    CheckPreview(*this, true);
}

TEST_F(GalleryScreenTest, OverlaysFollowTheirItemAndUnknownBoardsShowNone)
{
    const struct
    {
        int32_t board;
        bool shown, mirrored;
        float alpha;
    } kCases[] = {{2001, true, true, 170.0f}, {2002, true, false, 220.0f}, {2999, false, false, 0.0f},
                  {0, false, false, 0.0f}};
    for (const auto& k : kCases)
    {
        Collection c = Standard();
        c.board = k.board;
        _QNGalleryScreen* gallery = Open(c);
        ASSERT_NE(gallery, nullptr) << k.board;
        _QNGUIImage* overlay = gallery->GetOverlay();
        // An overlay that was never made and one that is hidden both count as not shown, so the
        // last two fields of a case matter only when shown is true.
        EXPECT_EQ(overlay != nullptr && overlay->_visible, k.shown) << k.board;
        if (k.shown)
        {
            EXPECT_EQ(Mirrored(overlay), k.mirrored) << k.board;
            EXPECT_FLOAT_EQ(overlay->GetAlpha(), k.alpha) << k.board;
        }
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }
}

TEST_F(GalleryScreenTest, TheDefaultDiceStandInForNoneAndTheRollFramesAreJoinedFromTheItem)
{
    // 0 is no dice and 3000 is an id the collection does not list; both fall back to 3001, which
    // is also tried as itself. 3003 shows that a listed item keeps its own look.
    for (int32_t dice : {0, 3000, 3001, 3003})
    {
        Collection c = Standard();
        c.dice = dice;
        _QNGalleryScreen* gallery = Open(c);
        ASSERT_NE(gallery, nullptr) << dice;
        const int32_t shown = dice == 3003 ? 3003 : 3001;
        for (const _QNBoardDice* die : gallery->GetDice())
            EXPECT_EQ(die->GetSkin(), shown) << dice;
        const std::string anim = dice == 3003 ? "roll_ruby" : "roll_ivory";
        // Each of the two dice has its own run of pictures: the item's name, the number of the
        // die, then the frame, as in "roll_ruby_0_%d.png".
        EXPECT_EQ(gallery->GetRoll(0)->GetNameFormat(), anim + "_0_%d.png") << dice;
        EXPECT_EQ(gallery->GetRoll(1)->GetNameFormat(), anim + "_1_%d.png") << dice;
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }
}

TEST_F(GalleryScreenTest, TheStyleArrowsWrapAndThePictureGreysOutAndSpringsBack)
{
    _QNGalleryScreen* gallery = Open(Standard());
    ASSERT_NE(gallery, nullptr);
    const int highest = catalog->GetMaxBoardStyleId();
    ASSERT_EQ(highest, 6);
    ASSERT_EQ(gallery->GetBoardStyle(), 1);
    ui.TapOn(gallery->GetArrow(0));
    // The tag carries the style being changed to at once, while the board itself follows later.
    // Arrow 0 steps back, so from style 1 it wraps round to the highest, 6.
    EXPECT_EQ(gallery->GetBoardPicture()->_tag, highest);
    Run(0.1);
    // Halfway through the greying, which lasts less than 0.2 s. The style is swapped at its end,
    // hidden by the missing colour, and the picture then springs back from a larger scale.
    EXPECT_LT(gallery->GetBoardPicture()->GetSaturation(), 0.0f);
    EXPECT_EQ(gallery->GetBoardStyle(), 1);  // applied once grey
    Run(0.1);
    EXPECT_EQ(gallery->GetBoardStyle(), highest);
    EXPECT_EQ(gallery->GetBoardPicture()->GetImageName(), "board_6.jpg");
    EXPECT_GT(gallery->GetBoardPicture()->GetScaleX(), 1.0f);
    Run(0.5);
    EXPECT_FLOAT_EQ(gallery->GetBoardPicture()->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(gallery->GetBoardPicture()->GetSaturation(), 0.0f);
    EXPECT_FLOAT_EQ(gallery->GetBoardPicture()->GetBrightness(), 0.0f);

    Run(0.6);  // past the button's guard against double taps
    ui.TapOn(gallery->GetArrow(1));
    Run(0.6);
    // Arrow 1 steps forward, from 6 round to 1.
    EXPECT_EQ(gallery->GetBoardStyle(), 1);
    // The checkers follow the new style's anchors.
    EXPECT_FLOAT_EQ(gallery->GetCheckers()[0]->GetMarginX(), GetPointAnchor(0, 5, 0.0f).x);
}

TEST_F(GalleryScreenTest, QuickMessagesShowAnEmoteOrAPhraseOnTheBadge)
{
    _QNGalleryScreen* gallery = Open(Standard());
    ASSERT_NE(gallery, nullptr);
    // A negative value is an emote with its sign turned: -4005 shows 4005.
    PostQuick(-4005);
    Run(0.5);
    EXPECT_EQ(BubbleEmote(), "emote_angry");

    // Values above 1000 are phrases counted from there, so 1003 is the third. It arrives while the
    // emote still shows and takes its place.
    PostQuick(1003);
    Run(0.5);
    EXPECT_EQ(BubbleText(), Text("QuickPhrase3"));

    // Nothing for 1000 and below, nor for the most negative Int, whose magnitude has no Int.
    for (std::intptr_t quiet : {std::intptr_t(1000), std::intptr_t(0), std::intptr_t(INT_MIN)})
    {
        Run(6.0);  // the bubble shrinks away
        // Makes sure the bubble is empty before the quiet value is posted, or an old text could be
        // taken for a new one.
        ASSERT_EQ(BubbleText(), "");
        PostQuick(quiet);
        Run(0.5);
        EXPECT_EQ(BubbleText(), "") << quiet;
        EXPECT_EQ(BubbleEmote(), "") << quiet;
    }
}

TEST_F(GalleryScreenTest, ARollHidesTheDiceForItsTimeAndARepeatingRollGoesOnUntilTheScreenGoes)
{
    _QNGalleryScreen* gallery = Open(Standard());
    ASSERT_NE(gallery, nullptr);
    // One of three sounds is picked for a roll, so the test adds up their counts and expects the
    // sum to grow by one.
    const std::size_t before = Played("dice_pair_1") + Played("dice_pair_2") + Played("dice_pair_3");
    gallery->RollDice(1.0f);
    EXPECT_EQ(Played("dice_pair_1") + Played("dice_pair_2") + Played("dice_pair_3"), before + 1);
    EXPECT_TRUE(gallery->GetRoll(0)->_visible);
    // The roll's 36 frames share its 0.8 s, about 0.022 s each.
    EXPECT_FLOAT_EQ(gallery->GetRoll(0)->_frameTime, 0.8f / 36.0f);
    for (const _QNBoardDice* die : gallery->GetDice())
        EXPECT_FLOAT_EQ(die->GetAlpha(), 0.0f);
    // Just before the end of the 0.8 s and, with the next step, just after it at 0.85 s: the dice
    // come back at full alpha in the same moment the roll disappears.
    Run(0.75);
    EXPECT_FLOAT_EQ(gallery->GetDice()[0]->GetAlpha(), 0.0f);
    Run(0.1);
    EXPECT_FALSE(gallery->GetRoll(0)->_visible);
    EXPECT_FLOAT_EQ(gallery->GetDice()[0]->GetAlpha(), 255.0f);
    EXPECT_NE(gallery->GetDice()[0]->GetScaleX(), 1.0f);  // springing back from 1.2
    Run(1.0);
    EXPECT_FLOAT_EQ(gallery->GetDice()[0]->GetScaleX(), 1.0f);
    EXPECT_FALSE(gallery->IsRolling());

    // Every 1.3 s: 0.8 s of roll, 0.5 s of rest.
    gallery->RollDice(-1.0f);
    for (int turn = 0; turn < 3; ++turn)
    {
        // The three steps add up to one period, 0.7 + 0.2 + 0.4 = 1.3 s, so every turn looks at
        // the same two moments: 0.7 s, still rolling, and 0.9 s, at rest.
        Run(0.7);
        EXPECT_TRUE(gallery->GetRoll(0)->_visible) << turn;
        Run(0.2);
        EXPECT_FALSE(gallery->GetRoll(0)->_visible) << turn;
        Run(0.4);
    }
    EXPECT_TRUE(gallery->IsRolling());
    ui.manager->SwitchScreen(kScreenMenu);
    // Long enough for two more periods of 1.3 s, in which a repeat that had outlived its screen
    // would come due.
    Run(3.0);
    EXPECT_EQ(ui.manager->_currentKind, kScreenMenu);
}

TEST_F(GalleryScreenTest, TheCloseKeyClosesThePanelThenLeavesToTheMenu)
{
    _QNGalleryScreen* gallery = Open(Standard());
    ASSERT_NE(gallery, nullptr);
    ui.TapOn(gallery->GetArea(_QNGalleryScreen::kTabBoards));
    Run(0.3);
    EXPECT_TRUE(gallery->IsPanelOpen());
    EXPECT_EQ(gallery->GetTab(), _QNGalleryScreen::kTabBoards);
    // The top bar moves with the panel: at 0 it is in sight, at minus its own height it is just
    // above the screen.
    EXPECT_FLOAT_EQ(gallery->GetTopBar()->GetMarginY(), 0.0f);
    ui.Key(kKeyClose);
    Run(0.3);
    EXPECT_FALSE(gallery->IsPanelOpen());
    EXPECT_FLOAT_EQ(gallery->GetTopBar()->GetMarginY(), -gallery->GetTopBar()->GetHeight());
    // The first press closes the panel and stays in the gallery; it takes a second one, with the
    // panel closed, to leave.
    EXPECT_EQ(Gallery(), gallery);
    ui.Key(kKeyClose);
    Run(1.5);
    EXPECT_EQ(ui.manager->_currentKind, kScreenMenu);
}

TEST_F(GalleryScreenTest, TheGalleryTakesTheEmotesChatModeAndGivesItBackWithThePanel)
{
    _QNCommunicationManager communication;
    // Has to be in place before the gallery opens, since that is when the mode is taken over.
    g_QNCommunicationManager = &communication;
    const int32_t mode = communication.GetChatMode();
    _QNGalleryScreen* gallery = Open(Standard());
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(communication.GetChatMode(), _QNCommunicationManager::kModeEmotes);
    ui.manager->SwitchScreen(kScreenMenu);
    Run(1.5);
    EXPECT_EQ(communication.GetChatMode(), mode);
    // The manager is a local of this test, so the global must let go of it before the fixture's
    // TearDown switches screens again.
    g_QNCommunicationManager = nullptr;
}

TEST_F(GalleryScreenTest, TheChatButtonOpensTheChatAndTheChatGoesWithTheScreen)
{
    _QNGUIManager::SetChatFactory(&FakeChat::Make);
    FakeChat::opened = 0;
    _QNGalleryScreen* gallery = Open(Standard());
    ASSERT_NE(gallery, nullptr);
    // Switched on by hand so that the tap has a highlight to clear.
    gallery->GetChatButton()->SetHighlight(true);
    ui.TapOn(gallery->GetChatButton());
    Run(0.2);
    EXPECT_EQ(FakeChat::opened, 1);
    EXPECT_EQ(FakeChat::alive, 1);
    EXPECT_FALSE(gallery->GetChatButton()->IsHighlighted());
    ui.manager->SwitchScreen(kScreenMenu);
    Run(1.5);
    EXPECT_EQ(FakeChat::alive, 0);
    // The factory is static and would otherwise still make fake panels for the tests that follow.
    _QNGUIManager::SetChatFactory(nullptr);
}

// Packets no server should send: short, random, with counts far beyond their bytes, ids and
// rarities outside every range. The screen shows what it could read and stays whole.
TEST_F(GalleryScreenTest, HostileCollectionsReadAsFarAsTheyGo)
{
    std::vector<std::pair<std::string, RecordBody>> cases;
    cases.emplace_back("empty", RecordBody());
    // Three entries are announced, but the bytes end after the id of the second, before its
    // rarity.
    cases.emplace_back("cut in an entry", RecordBody().Int(3).Int(3003).Int(1).Int(3004));
    // The announced number of entries uses up the rest of the packet: 3003 with rarity 1, then
    // INT_MAX with rarity 3003. The second id is out of range, which leaves the single die
    // expected below.
    cases.emplace_back("huge counts", RecordBody().Int(INT_MAX).Int(3003).Int(1).Int(INT_MAX).Int(3003));
    cases.emplace_back("negative counts", RecordBody().Int(-5).Int(-1).Int(3003).Int(0).Int(0).Byte(0));
    cases.emplace_back("255 emotes, two given",
                       RecordBody().Int(0).Int(0).Int(0).Int(0).Int(0).Byte(255).Int(4001).Int(4002));
    RecordBody odd;
    // 999 and 5000 lie just outside the range of 1000 to 4999. 3003 and 4001 are proper ids with
    // impossible rarities, and these two must still be listed.
    odd.Int(6).Int(INT_MIN).Int(1).Int(999).Int(2).Int(5000).Int(0).Int(INT_MAX).Int(3).Int(3003).Int(INT_MIN).Int(
        4001).Int(99);
    odd.Int(3).Int(INT_MIN).Int(3003).Int(-7).Int(INT_MIN).Int(INT_MIN).Int(-1).Byte(6);
    for (int i = 0; i < 6; ++i)
        odd.Int(INT_MIN + i);
    cases.emplace_back("ids and rarities outside", odd);
    // A fixed seed makes the noise repeat from run to run, so a failing "random" case can be found
    // again by its name.
    std::srand(57);
    for (int n = 0; n < 8; ++n)
    {
        // Between 0 and 95 bytes, so an empty body is possible here too.
        Bytes noise(size_t(std::rand() % 96));
        for (uint8_t& byte : noise)
            byte = uint8_t(std::rand());
        cases.emplace_back("random " + std::to_string(n), RecordBody().Raw(noise));
    }
    for (const auto& [name, body] : cases)
    {
        _QNGalleryScreen* gallery = Open(body);
        ASSERT_NE(gallery, nullptr) << name;
        for (int32_t tab = 0; tab < 4; ++tab)
        {
            // Holds for every case, the random ones included: whatever the bytes say, an id out of
            // range does not reach the lists.
            for (const _QNBaseUnit* item : gallery->GetCatalogue(tab))
                EXPECT_TRUE(item->GetId() >= 1000 && item->GetId() <= 4999) << name;
            gallery->SelectTab(tab);
            Run(0.2);
        }
        if (name == "ids and rarities outside")
        {
            EXPECT_EQ(gallery->GetCatalogue(_QNGalleryScreen::kTabDice).size(), 1u);
            EXPECT_EQ(gallery->GetCatalogue(_QNGalleryScreen::kTabEmotes).size(), 1u);
            EXPECT_EQ(gallery->GetCopies(3003), 1);
        }
        if (name == "255 emotes, two given")
        {
            // 255 emotes are announced and two given: the set ends with the bytes and is not
            // filled up with zeros.
            EXPECT_EQ(gallery->GetEmoteSet(), (std::vector<int32_t>{4001, 4002})) << name;
        }
        if (name == "huge counts")
        {
            EXPECT_EQ(gallery->GetCatalogue(_QNGalleryScreen::kTabDice).size(), 1u);
        }
        // After each odd collection the screen still has to take a message, a refresh and the
        // close key. No result is compared; getting through these calls is the test.
        PostQuick(INT_MIN);
        gallery->RefreshPreview();
        ui.Key(kKeyClose);
        Run(0.3);
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }
}

}  // namespace
