// The chest the server awards (packet 183) opened on the menu: taps and shakes advance the show,
// the cards are laid out, reported (184) and collected, and a hostile record stays bounded.

#include "RewardsScene.h"

#include "QNEventId.h"
#include "QNGUIDynamicImage.h"
#include "QNGUIDynamicObject.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"
#include "QNMenuProfile.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <random>

namespace {

// Plays the chest alert by sending packet 183 bodies and simulated taps and shakes, then reads its
// state, its card views and the packets it writes back. The chest drops, opens, reveals its cards
// one by one, lays them out and reports them, and only then may the cards fly off. What a tap does
// depends on the current state, so the tests wait for a state before tapping. The chest pointer
// comes from the GUI manager, so closing is checked by asking the manager for its alert. A second
// fixture adds the menu profile, which starts the card flight by itself.
class ChestTest : public RewardsScene
{
};

// Packs each value as four bytes, lowest first, so 2 becomes 02 00 00 00. The cast to unsigned
// makes the shifts of a negative value fill with zeros.
Bytes IntsBody(const std::vector<int32_t>& values)
{
    Bytes bytes;
    for (int32_t value : values)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    return bytes;
}

TEST_F(ChestTest, TapsAndShakesPlayTheShowAndTheLastTapReportsTheCards)
{
    // 3999 is in the chest and 77 is not, so the check after the report can tell removing the
    // revealed items from emptying the whole set.
    ui.config._seenItems = {3999, 77};
    BusCount& collected = Count(kEventPlayerDataChanged);
    _QNChest* chest = ChestFromServer(ChestBody({{3999, 1}, {-250, 0}}));
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetState(), _QNChest::kDropping);
    EXPECT_EQ(chest->GetCardsLeft(), 2u);
    Run(0.5);
    // A tap during the drop is remembered: the chest opens the moment the drop ends.
    TapChest();
    EXPECT_TRUE(chest->IsTapPending());
    EXPECT_EQ(chest->GetState(), _QNChest::kDropping);
    ASSERT_TRUE(RunUntil(chest, _QNChest::kOpening));
    EXPECT_FALSE(chest->IsTapPending());
    ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
    ASSERT_NE(chest->GetBadge(), nullptr);
    ASSERT_NE(chest->GetChestImage()->FindObject("chest_anim_9.png"), nullptr);
    EXPECT_TRUE(chest->GetChestImage()->FindObject("chest_anim_9.png")->_visible);

    // A shake takes the first card out; the gold card shows its amount on the gold picture.
    ui.Key(kKeyShake);
    EXPECT_EQ(chest->GetState(), _QNChest::kRevealing);
    ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
    TapChest();
    Run(1.0);
    _QNChestCard* gold = chest->GetCurrentCard();
    ASSERT_NE(gold, nullptr);
    EXPECT_FALSE(gold->IsFlying());
    EXPECT_EQ(gold->GetPicture()->GetImageName(), "card_gold.jpg");
    ASSERT_NE(gold->GetAmount(), nullptr);
    // A negative id stands for gold and its magnitude is the amount, so -250 reads 250.
    EXPECT_STREQ(gold->GetAmount()->GetText(), "250");
    EXPECT_TRUE(gold->GetAmount()->_visible);
    EXPECT_EQ(chest->GetShownCards().size(), 1u);
    // No pack has a card for 3999: its back stands in.
    EXPECT_EQ(chest->GetShownCards()[0]->GetPicture()->GetImageName(), "card_default.jpg");

    ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
    TapChest();  // closes
    ASSERT_TRUE(RunUntil(chest, _QNChest::kLaidOut));
    EXPECT_FALSE(chest->GetChestImage()->_visible);
    ASSERT_NE(chest->GetYouGot(), nullptr);
    EXPECT_STREQ(chest->GetYouGot()->GetText(), "YouGot");
    // Takes the packets written so far, so that the next WrittenOf sees just what the last tap
    // sends.
    Written();
    EXPECT_EQ(collected.count, 0);

    TapChest();
    EXPECT_EQ(chest->GetState(), _QNChest::kReported);
    // One report: the count 2, then the ids in the order they were revealed, without their kinds.
    // 3999 is 0x0F9F and goes out as 9F 0F 00 00; -250 is 0xFFFFFF06 and goes out as 06 FF FF FF.
    EXPECT_EQ(WrittenOf(_QNChest::kPacketReport),
              (std::vector<Bytes>{{0x02, 0, 0, 0, 0x9F, 0x0F, 0, 0, 0x06, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(collected.count, 1);
    EXPECT_EQ(ui.config._seenItems, (std::set<int>{77})) << "the revealed item is new again";
    EXPECT_TRUE(std::filesystem::exists(_folder + "/config.bin"));
    // Nobody collects the cards: the chest goes 3.0 s after the last tap.
    Run(2.9);
    // Still up at 2.9 s and gone at 3.5 s. Both checks compare the pointer without following it,
    // which matters once the alert has closed.
    EXPECT_EQ(Manager().GetAlert(), chest);
    Run(0.6);
    EXPECT_EQ(Manager().GetAlert(), nullptr);
    ExpectSessionLives();
}

TEST_F(ChestTest, SixteenCardsAreLaidOutFourByFourUnderYouGot)
{
    std::vector<ChestCardRecord> cards;
    for (int i = 0; i < 16; ++i)
        cards.push_back({3001 + i % 2, i % 4});
    _QNChest* chest = ChestFromServer(ChestBody(cards));
    ASSERT_NE(chest, nullptr);
    PlayToLayout(chest);
    // Gives the cards time to settle before their scale, alpha and bounds are read.
    Run(3.0);
    EXPECT_EQ(chest->GetLayoutColumns(), 4);
    EXPECT_FLOAT_EQ(chest->GetLayoutScale(), 0.9375f);
    const std::vector<_QNChestCard*>& shown = chest->GetShownCards();
    ASSERT_EQ(shown.size(), 16u);
    // Rows of four, left to right, each card at the layout's scale and fully shown.
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        EXPECT_FLOAT_EQ(shown[i]->GetScaleX(), 0.9375f);
        EXPECT_FLOAT_EQ(shown[i]->GetAlpha(), 255.0f);
        if (i % 4 != 0)
        {
            // Bounds run left, top, right, bottom. The 1 unit of slack lets neighbours touch or
            // overlap by a rounding error, while the tops within a row must agree.
            EXPECT_GT(shown[i]->GetBounds()[0], shown[i - 1]->GetBounds()[2] - 1) << i;
            EXPECT_FLOAT_EQ(shown[i]->GetBounds()[1], shown[i - 1]->GetBounds()[1]) << i;
        }
        else if (i > 0)
        {
            // Here i is 4, 8 or 12, and the card four places back starts the row above.
            EXPECT_GT(shown[i]->GetBounds()[1], shown[i - 4]->GetBounds()[1]) << i;
        }
    }
    const float* title = chest->GetYouGot()->GetBounds();
    EXPECT_NEAR((title[1] + title[3]) / 2, shown[0]->GetBounds()[1] - 50.0f, 1.0f);
    EXPECT_NEAR((title[0] + title[2]) / 2, static_cast<float>(ui.width) / 2, 1.0f);
}

TEST_F(ChestTest, AnEmptyChestClosesOnTheFirstTapAndReportsNoCards)
{
    _QNChest* chest = ChestFromServer(ChestBody({}));
    ASSERT_NE(chest, nullptr);
    ASSERT_TRUE(RunUntil(chest, _QNChest::kReady));
    TapChest();
    ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
    // Nothing inside: the coins and gems of the model are hidden.
    for (const char* contents : {"chest_anim_9.png", "chest_anim_18.png"})
    {
        const _QNGUIDynamicObject* object = chest->GetChestImage()->FindObject(contents);
        ASSERT_NE(object, nullptr) << contents;
        EXPECT_FALSE(object->_visible) << contents;
    }
    // With no card left to take out, a tap on the open chest closes it.
    TapChest();
    ASSERT_TRUE(RunUntil(chest, _QNChest::kLaidOut));
    EXPECT_TRUE(chest->GetShownCards().empty());
    Written();
    TapChest();
    // The report still goes out, holding nothing but its four-byte count of zero.
    EXPECT_EQ(WrittenOf(_QNChest::kPacketReport), (std::vector<Bytes>{{0, 0, 0, 0}}));
}

TEST_F(ChestTest, TheCardsFlyToTheProfileOnlyAfterTheReport)
{
    _QNChest* chest = ChestFromServer(ChestBody({{3001, 2}, {-40, 3}, {3002, 0}}));
    ASSERT_NE(chest, nullptr);
    PlayToLayout(chest);
    // The same flight is asked for three times: ignored before the report, started after it, and
    // without effect on the state while it is under way.
    chest->FlyCardsTo(20, 20);
    EXPECT_EQ(chest->GetState(), _QNChest::kLaidOut) << "not before the report";
    TapChest();
    ASSERT_EQ(chest->GetState(), _QNChest::kReported);
    chest->FlyCardsTo(20, 20);
    EXPECT_EQ(chest->GetState(), _QNChest::kCollecting);
    chest->FlyCardsTo(20, 20);
    EXPECT_EQ(chest->GetState(), _QNChest::kCollecting);
    // Two item cards fly, 0.15 s apart, 1.2 s each; the gold card fades.
    Run(1.0);
    // Card 0 flies from 0 to 1.2 s and card 2 from 0.15 to 1.35 s. So card 2 is in the air at 1.0
    // s, card 0 has landed at 1.25 s, and the chest is gone at 1.55 s.
    EXPECT_TRUE(chest->GetShownCards()[2]->IsFlying());
    Run(0.25);
    EXPECT_FALSE(chest->GetShownCards()[0]->IsFlying());
    EXPECT_NEAR(chest->GetShownCards()[0]->GetBounds()[0] + chest->GetShownCards()[0]->GetWidth() / 2, 20.0f, 1.5f);
    Run(0.3);
    EXPECT_EQ(Manager().GetAlert(), nullptr) << "closed (2 - 1) x 0.15 + 1.2 s after";
}

TEST_F(ChestTest, AChestAlertWithoutARecordIsAPlainAlertThatATapTakesAway)
{
    Manager().SwitchScreen(kScreenMenu);
    Run(1.0);
    // Carries the chest flag but no card record, so there is nothing to play. The manager is
    // handed the model, and the test does not delete it.
    auto* model = new _QNBaseAlertObject();
    model->AddFlags(kAlertChest);
    Manager().EnqueueAlert(model);
    auto* chest = dynamic_cast<_QNChest*>(Manager().GetAlert());
    ASSERT_NE(chest, nullptr);
    EXPECT_EQ(chest->GetState(), _QNChest::kNoShow);
    EXPECT_EQ(chest->GetChestImage(), nullptr);
    Run(1.0);
    TapChest();
    Run(1.0);
    EXPECT_EQ(Manager().GetAlert(), nullptr);
}

TEST_F(ChestTest, HostileRecordsStayBoundedAndTheReportMatchesWhatWasShown)
{
    std::vector<ChestCardRecord> many;
    for (int i = 0; i < 300; ++i)
        many.push_back({-(i + 1), i % 5});
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Forty bytes
    // hold the four-byte count and at most seven whole five-byte cards (36 / 5), within the limit
    // of 8 below.
    std::mt19937 random(183);
    RecordBody noise;
    for (int i = 0; i < 40; ++i)
        noise.Byte(static_cast<int>(random() & 0xFF));
    struct Case
    {
        const char* name;
        RecordBody body;
        std::size_t fewest, most;  // cards taken
        bool played;  // 255 cards played through would outlast the fake server's silence
    };
    // A card is taken only if both its id and its kind arrived: "cut short" claims five but holds
    // two whole cards and a lone id, so two are taken. A negative count gives none, and 300 cards
    // are cut to 255.
    const Case cases[] = {
        {"cut short", RecordBody().Int(5).Int(3001).Byte(1).Int(3002).Byte(0).Int(9), 2, 2, true},
        {"count 2^31-1", RecordBody().Int(INT_MAX).Int(3001).Byte(1), 1, 1, true},
        {"negative count", RecordBody().Int(-4).Int(3001).Byte(1), 0, 0, true},
        {"300 cards", ChestBody(many), 255, 255, false},
        {"ids INT_MIN and past the pictures", ChestBody({{INT_MIN, 2}, {INT_MAX, 200}, {9999, 1}}), 3, 3, true},
        {"random bytes", noise, 0, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        _QNChest* chest = ChestFromServer(c.body);
        ASSERT_NE(chest, nullptr);
        EXPECT_GE(chest->GetCardsLeft(), c.fewest);
        EXPECT_LE(chest->GetCardsLeft(), c.most);
        if (!c.played)
        {
            // Only the count is checked for these cases. The alert is cleared so that the next
            // case finds its own chest in GetAlert().
            Manager().ClearAlerts();
            Run(0.2);
            continue;
        }
        // Read before playing, because revealing the cards brings the number down to zero.
        const std::size_t cards = chest->GetCardsLeft();
        PlayToLayout(chest);
        EXPECT_EQ(chest->GetShownCards().size(), cards);
        Written();
        TapChest();
        const std::vector<Bytes> report = WrittenOf(_QNChest::kPacketReport);
        ASSERT_EQ(report.size(), 1u);
        ASSERT_GE(report[0].size(), 4u);
        // Four bytes for the count and four for each id, so three cards make 16 bytes.
        EXPECT_EQ(report[0].size(), 4 + 4 * cards);
        EXPECT_EQ(Bytes(report[0].begin(), report[0].begin() + 4), IntsBody({static_cast<int32_t>(cards)}));
        // Picks the one case whose name starts with "ids". Its first id is INT_MIN, whose
        // magnitude 2147483648 is one more than an int32_t can hold, so the amount cannot come
        // from a plain 32-bit negation.
        if (std::string(c.name).rfind("ids", 0) == 0)
        {
            EXPECT_STREQ(chest->GetShownCards()[0]->GetAmount()->GetText(), "2147483648");
            EXPECT_EQ(chest->GetShownCards()[1]->GetPicture()->GetImageName(), "card_default.jpg");
        }
        Manager().ClearAlerts();
        Run(0.2);
    }
    ExpectSessionLives();
}

}  // namespace

namespace {

// The menu profile the root registers collects the cards: after the report it names the gallery
// icon, the item cards fly there and the chest closes when the last one arrives.
class ChestProfileTest : public RewardsScene
{
protected:
    void SetUp() override
    {
        RewardsScene::SetUp();
        // Both hooks are set before ChestFromServer first switches to the menu, so the profile is
        // available when the chest is reported.
        _QNGUIManager::SetMenuProfileFactory(&_QNMenuProfile::Create);
        _QNMenuProfile::SetChestTarget(&_QNChest::CollectCards);
    }
    void TearDown() override
    {
        // The hooks are static and outlive the fixture, so they are cleared here or the next test
        // would inherit them.
        _QNMenuProfile::SetChestTarget(nullptr);
        _QNGUIManager::SetMenuProfileFactory(nullptr);
        RewardsScene::TearDown();
    }
};

TEST_F(ChestProfileTest, TheMenuProfileCollectsTheItemCards)
{
    _QNChest* chest = ChestFromServer(ChestBody({{3001, 1}, {-100, 0}}));
    ASSERT_NE(chest, nullptr);
    auto* profile = dynamic_cast<_QNMenuProfile*>(Manager().GetMenuProfile());
    ASSERT_NE(profile, nullptr);
    PlayToLayout(chest);
    TapChest();
    ASSERT_EQ(chest->GetState(), _QNChest::kReported);
    // The test never calls FlyCardsTo; the profile does so through the target set in SetUp. The
    // 2.9 s limit stays below the 3.0 s after which an uncollected chest leaves.
    ASSERT_TRUE(RunUntil(chest, _QNChest::kCollecting, 2.9));
    const float* icon = profile->GetGalleryIcon()->GetBounds();
    const float* end = chest->GetShownCards()[0]->GetEndPoint();
    EXPECT_NEAR(end[0], (icon[0] + icon[2]) / 2, 1.0f);
    EXPECT_NEAR(end[1], (icon[1] + icon[3]) / 2, 1.0f);
    EXPECT_FALSE(chest->GetShownCards()[1]->IsFlying()) << "gold fades where it lies";
    // A single item card has no stagger and needs 1.2 s, so 1.5 s covers its flight.
    Run(1.5);
    EXPECT_EQ(Manager().GetAlert(), nullptr);
}

}  // namespace
