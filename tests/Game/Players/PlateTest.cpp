/*
 * Checks the larger player plates: which picture and banner a player gets, and how the phrase
 * bubble, the counter and the turn highlight behave over time. SetPlayer chooses between a
 * packaged picture, a moderation picture and a download from the loopback server of the photo
 * fixture. The bubble lives in the dialog layer, not in the plate, so its position and its removal
 * are tested separately. Timed effects are checked by playing frames and comparing scale,
 * brightness and animation counts.
 */
#include "PhotoScene.h"
#include "QNBoardStandard.h"
#include "QNCloud.h"
#include "QNContentCatalog.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNSelectPhoto.h"
#include "QNTurnTimer.h"

#include <string>

namespace {

// Plates with the packaged content catalog, whose item 4001 is our emote.
struct Plates : PhotoScene
{
    void SetUp() override
    {
        PhotoScene::SetUp();
        catalog.LoadItems();
        // A missing item ends the setup here and the test body is skipped, so no test meets a null
        // item 4001.
        ASSERT_NE(catalog.FindContent(4001), nullptr);
        g_QNContentCatalog = &catalog;
    }
    void TearDown() override
    {
        // Cleared before the base teardown, in the reverse order of SetUp.
        g_QNContentCatalog = nullptr;
        PhotoScene::TearDown();
    }

    template <typename Plate = _QNPlayerStandard>
    Plate* Make(float x = 20, float y = 40)
    {
        auto* plate = Add(new Plate);
        plate->SetPosition(x, y);
        return plate;
    }
    // The plate's photo is a button, which in turn holds the widget that knows the picture's name.
    static std::string Shown(_QNPlayerStandard* plate) { return plate->GetPhoto()->GetPhoto()->GetShownName(); }

    // Runs frames of 0.05 s until `seconds` have passed.
    void Run(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            Frame(0.05f);
    }

    _QNContentCatalog catalog;
};

}  // namespace

TEST_F(Plates, EachSideHasItsBannerAndBubbleCorner)
{
    _QNBasePlayer player;
    player.SetId(1);
    player.SetName("You");
    // The alignment is also the arrow of the bubble: a later test finds 12 on a bubble of side 1.
    struct Case {
        int side;
        const char* banner;
        int alignment;
    } cases[] = {{1, "frame_game_banner_red", 12}, {0, "frame_game_banner_blue", 9}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        _QNPlayerStandard* plate = Make();
        plate->SetPlayer(c.side, &player, 1, false);
        EXPECT_NE(plate->GetBanner()->GetImageName().find(c.banner), std::string::npos);
        EXPECT_EQ(plate->_bubbleAlignment, c.alignment);
        EXPECT_STREQ(plate->GetNameText()->GetText(), "You");
        EXPECT_EQ(plate->GetTouchArea(), nullptr);
    }
}

TEST_F(Plates, PlayersWithoutServerPhotosShowStockPictures)
{
    // Levels 1 to 3 of the computer have pictures of their own and level 5 falls back to number 4.
    // Mode 1 gives number 4 even to id 2 at level 2, and so does id 1 against the computer.
    struct Case {
        const char* name;
        int id, level, mode;
        const char* picture;
    } cases[] = {
        {"the computer, level 1", 2, 1, 0, "art_avatar_6.jpg"},
        {"the computer, level 2", 2, 2, 0, "art_avatar_5.jpg"},
        {"the computer, level 3, online side played here", 2, 3, 7, "art_avatar_2.jpg"},
        {"a level without a picture", 2, 5, 0, "art_avatar_4.jpg"},
        {"the local player against the computer", 1, 2, 0, "art_avatar_4.jpg"},
        {"both players of one device", 2, 2, 1, "art_avatar_4.jpg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        _QNBasePlayer player;
        player.SetId(c.id);
        player.SetLevel(c.level);
        _QNPlayerStandard* plate = Make();
        plate->SetPlayer(1, &player, c.mode, false);
        EXPECT_EQ(Shown(plate), c.picture);
        EXPECT_EQ(plate->GetTouchArea(), nullptr);
    }
}

TEST_F(Plates, ModeratedOwnPhotosKeepTheirStockPicture)
{
    struct Case {
        // These two words stand where a photo name would be. They select a packaged picture, so no
        // request may be made.
        const char* photo;
        const char* picture;
    } cases[] = {{"blocked", "art_avatar_blocked.jpg"}, {"censored", "art_avatar_censored.jpg"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.photo);
        _QNOnlinePlayer me;
        me.SetId(77);
        me.SetPhoto(c.photo);
        _QNPlayerStandard* plate = Make();
        plate->SetPlayer(0, &me, 3, true);
        EXPECT_EQ(Shown(plate), c.picture);
        EXPECT_FALSE(plate->GetPhoto()->GetPhoto()->IsDownloading());
        EXPECT_EQ(http.GetLiveQueryCount(), 0u);
        EXPECT_TRUE(plate->GetPhoto()->_enabled) << "the own photo opens the picker";
        EXPECT_EQ(plate->GetTouchArea(), nullptr);
    }
}

TEST_F(Plates, AnotherOnlinePlayerShowsTheServerPhotoUnderATapArea)
{
    ServePhoto("friend123456.jpg", 30, 160, 90);
    _QNOnlinePlayer other;
    // The id needs more than 32 bits, but the tag keeps only the lower half: 0x100000007 gives 7.
    other.SetId(0x100000007LL);
    other.SetName("Mate");
    // The name comes without an extension; the plate adds ".jpg" before it asks the server.
    other.SetPhoto("friend123456");
    other.SetColor(2);
    _QNPlayerStandard* plate = Make();
    plate->SetPlayer(1, &other, 3, false);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown(plate), "friend123456.jpg");
    // Another player's photo must not open the picker; the touch area above it takes the taps
    // instead.
    EXPECT_FALSE(plate->GetPhoto()->_enabled);
    _QNGUIComponent* area = plate->GetTouchArea();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->_tag, 7) << "the low 32 bits of the id";
    EXPECT_FLOAT_EQ(area->GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(area->GetX(), 36.0f);
    const _QNColor& colour = plate->GetNameText()->GetOwnColor();
    EXPECT_EQ(colour.r, 124);
    EXPECT_EQ(colour.g, 252);
    // A second player reuses the area with the new id.
    _QNOnlinePlayer next;
    next.SetId(9);
    plate->SetPlayer(1, &next, 3, false);
    // The same pointer shows that no second area was laid over the first.
    EXPECT_EQ(plate->GetTouchArea(), area);
    EXPECT_EQ(area->_tag, 9);
    EXPECT_EQ(Shown(plate), _QNPhoto::kDefaultAvatar) << "no photo name: the default avatar";
}

TEST_F(Plates, ASecondPhraseKeepsTheBubbleThreeSecondsFromItself)
{
    _QNBasePlayer player;
    player.SetId(2);
    _QNPlayerStandard* plate = Make();
    plate->SetPlayer(1, &player, 0, false);
    plate->ShowPhrase(nullptr);
    EXPECT_EQ(plate->GetBubble(), nullptr) << "a null phrase without a bubble does nothing";

    // The plate is already among these children. The bubble adds one, and the end of the test
    // expects one less than this because both are gone.
    const int layerChildren = gui.GetLayer(kLayerDialog)->GetSubviewCount();
    plate->ShowPhrase("Hello");
    EXPECT_EQ(gui.GetLayer(kLayerDialog)->GetSubviewCount(), layerChildren + 1);
    _QNCloud* bubble = plate->GetBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->GetParent(), gui.GetLayer(kLayerDialog));
    EXPECT_EQ(bubble->GetArrow(), 12);
    Run(2.0f);
    EXPECT_TRUE(bubble->_visible);
    EXPECT_NEAR(bubble->GetScaleX(), 1.0f, 0.02f);
    // Comes two seconds into the first phrase, so the shrink planned for that one must be
    // cancelled, not only delayed by a new text.
    plate->ShowPhrase("Again");
    EXPECT_STREQ(static_cast<_QNGUITextBox*>(bubble->GetContent())->GetText(), "Again");
    Run(2.9f);  // 4.9 s: the first phrase's shrink would be over by now
    EXPECT_TRUE(bubble->_visible);
    EXPECT_NEAR(bubble->GetScaleX(), 1.0f, 0.02f);
    Run(0.3f);  // 0.2 s after the hold: shrunk and hidden
    EXPECT_FALSE(bubble->_visible);

    // A null phrase shrinks a shown bubble, which stays visible at scale 0.
    plate->ShowPhrase("Once more");
    Run(1.0f);
    // Differs from the end of the hold, which also hides the bubble.
    plate->ShowPhrase(nullptr);
    Run(0.3f);
    EXPECT_TRUE(bubble->_visible);
    EXPECT_NEAR(bubble->GetScaleX(), 0.0f, 1e-3f);

    // The bubble is not a child of the plate, so the plate has to remove it when it is deleted.
    plate->RemoveFromParent();
    delete plate;
    EXPECT_EQ(gui.GetLayer(kLayerDialog)->GetSubviewCount(), layerChildren - 1) << "the bubble goes with the plate";
}

TEST_F(Plates, TheBubblePointsInsideThePhotoTowardsTheScreensMiddle)
{
    _QNBasePlayer player;
    player.SetId(2);
    _QNPlayerStandard* plate = Make(20, 40);
    plate->SetPlayer(0, &player, 0, false);
    plate->ShowPhrase("Hi");
    Frame();
    // Only differences from this first position are compared, so the bubble's own size does not
    // matter.
    const float left = plate->GetBubble()->GetMarginX(), top = plate->GetBubble()->GetMarginY();
    // The bubble follows the photo. Right of the screen's middle the arrow turns to the photo's
    // other edge: 20 % inside it instead of 80 %.
    plate->SetPosition(400, 40);
    Frame();
    // The plate moves by 380, while the arrow goes from 80 % to 20 % of the photo's 83 units, that
    // is 49.8 back: 330.2 in all.
    EXPECT_NEAR(plate->GetBubble()->GetMarginX() - left, 380.0f - 83.0f * 0.6f, 0.01f);
    EXPECT_NEAR(plate->GetBubble()->GetMarginY(), top, 0.01f);
    plate->SetPosition(400, 100);
    Frame();
    // Moving from y 40 to 100 shifts the bubble by the full 60, because the vertical edge has not
    // changed yet.
    EXPECT_NEAR(plate->GetBubble()->GetMarginY() - top, 60.0f, 0.01f) << "the photo's top is still above the middle";
    plate->SetPosition(400, 150);
    Frame();
    // At y 150 the vertical edge changes too: 110 less 49.8 gives 60.2, hardly more than before,
    // so the narrow tolerance matters.
    EXPECT_NEAR(plate->GetBubble()->GetMarginY() - top, 110.0f - 83.0f * 0.6f, 0.01f) << "now below it";
}

TEST_F(Plates, EmotesStandInTheBubble)
{
    _QNBasePlayer player;
    player.SetId(2);
    _QNPlayerStandard* plate = Make();
    plate->SetPlayer(1, &player, 0, false);
    // No item, and an item that is no emote (the first die).
    for (int id : {4999, 3001})
        EXPECT_EQ(plate->ShowEmote(id), nullptr) << id;
    // A refused emote must not leave an empty bubble behind.
    EXPECT_EQ(plate->GetBubble(), nullptr);
    _QNGUIComponent* holder = plate->ShowEmote(4001);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(plate->GetBubble()->GetContent(), holder);
    EXPECT_FLOAT_EQ(holder->GetWidth(), 70.0f);
    EXPECT_FLOAT_EQ(holder->GetHeight(), 100.0f);
    EXPECT_EQ(holder->GetLayoutFlags(), kLayoutLeft | kLayoutBottom);
    // Its bottom stands 8.5 above the bubble's bottom edge.
    ASSERT_NE(holder->GetParent(), nullptr);
    // The distance is the parent's height less the holder's lower edge, its y plus its height.
    EXPECT_FLOAT_EQ(holder->GetParent()->GetHeight() - (holder->GetY() + holder->GetHeight()), 8.5f);
    EXPECT_FLOAT_EQ(holder->GetX(), 0.0f);
    // The bubble fitted itself to the holder before the holder grew.
    EXPECT_LT(plate->GetBubble()->GetHeight(), 100.0f);
}

TEST_F(Plates, TheCounterShowsAndPops)
{
    _QNPlayerStandard* plate = Make();
    _QNGUITextBox* counter = plate->GetCounterText();
    EXPECT_FALSE(counter->_visible);
    // Zero is a value to show; only -1 hides the counter.
    plate->SetCounter(0, false);
    EXPECT_TRUE(counter->_visible);
    EXPECT_STREQ(counter->GetText(), "0");
    float largest = 0.0f;
    // 30 frames of 0.02 s give 0.6 s, and the scale must not exceed 1 in any of them without the
    // pop.
    for (int i = 0; i < 30; ++i)
    {
        Frame(0.02f);
        largest = std::max(largest, counter->GetScaleX());
    }
    EXPECT_FLOAT_EQ(largest, 1.0f);
    plate->SetCounter(3, true);
    for (int i = 0; i < 30; ++i)
    {
        Frame(0.02f);
        largest = std::max(largest, counter->GetScaleX());
    }
    // The pop starts from a large scale and must be back at exactly 1 within the same 0.6 s.
    EXPECT_GT(largest, 3.5f);
    EXPECT_FLOAT_EQ(counter->GetScaleX(), 1.0f);
    plate->SetCounter(-1, false);
    EXPECT_FALSE(counter->_visible);
}

TEST_F(Plates, TheSideToMoveIsHighlightedOnce)
{
    auto* plate = Make<_QNBoardStandard>();
    // A scale other than 1 shows that the highlight works relative to the plate's own scale and
    // returns to it.
    plate->SetScale(0.6f);
    const std::size_t before = animations.GetRunningCount() + animations.GetPendingCount();
    plate->SetActive(true);
    const std::size_t started = animations.GetRunningCount() + animations.GetPendingCount() - before;
    EXPECT_EQ(started, 2u) << "the settle and the pulse";
    // The plate jumps at once to 1.05 times its scale, 0.6 to 0.63, and then settles back.
    EXPECT_NEAR(plate->GetScaleX(), 0.63f, 1e-4f);
    plate->SetActive(true);
    // Activating an active plate must start nothing, or pulses would pile up.
    EXPECT_EQ(animations.GetRunningCount() + animations.GetPendingCount() - before, started);
    Run(1.0f);
    EXPECT_NEAR(plate->GetScaleX(), 0.6f, 0.01f);
    EXPECT_GT(plate->GetBrightness(), 0.0f) << "the endless pulse";
    plate->SetActive(false);
    // The endless pulse has to be gone after one frame, with brightness and scale back at their
    // starting values.
    Frame();
    EXPECT_FLOAT_EQ(plate->GetBrightness(), 0.0f);
    EXPECT_FLOAT_EQ(plate->GetScaleX(), 0.6f);

    // With a turn timer the photo dims and the plate flashes once.
    plate->AddTurnTimer();
    _QNTurnTimer* timer = plate->GetTurnTimer();
    // A second call keeps the existing timer.
    plate->AddTurnTimer();
    EXPECT_EQ(plate->GetTurnTimer(), timer);
    EXPECT_FALSE(timer->_visible);
    EXPECT_FLOAT_EQ(timer->GetScaleX(), 1.3f);
    plate->SetActive(true);
    // The dimming is set directly, without a frame, and is undone in the same way when the turn
    // ends.
    EXPECT_FLOAT_EQ(plate->GetPhoto()->GetBrightness(), -0.5f);
    EXPECT_FLOAT_EQ(plate->GetPhoto()->GetSaturation(), -0.5f);
    Run(1.0f);
    EXPECT_FLOAT_EQ(plate->GetBrightness(), 0.0f) << "one flash only";
    plate->SetActive(false);
    EXPECT_FLOAT_EQ(plate->GetPhoto()->GetBrightness(), 0.0f);
    EXPECT_FLOAT_EQ(plate->GetPhoto()->GetSaturation(), 0.0f);
}
