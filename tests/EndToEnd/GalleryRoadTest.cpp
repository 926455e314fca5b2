// The gallery in the whole program, in this process, as a player takes it by mouse: signed in on the
// fake game server, the menu's profile panel and its "Gallery" ask the server for the collection,
// whose answer opens the gallery; the amber dice are equipped and the sleepy emote takes the second
// slot of the emote set, each change saved at the server at once; Escape closes the panel and then
// leads back to the menu.

#include "AppDelegate.h"
#include "GalleryDesk.h"
#include "QNGUIManager.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITable.h"
#include "QNGalleryScreen.h"
#include "QNGreenButton.h"
#include "QNMenuProfile.h"
#include "QNMenuScreen.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "RoadGameServer.h"
#include "TrainingRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kPlayer = 42;
constexpr int32_t kAmberDice = 3005;
constexpr int32_t kSleepy = 4008;
constexpr int kSlot = 1;

// What the server keeps for the player: every shipped item, some of them owned, a full set on.
GalleryDesk::Collection Ann()
{
    GalleryDesk::Collection mine;
    mine.catalogue = {{1001, 0}, {1002, 1}, {1003, 3}, {2001, 2}, {2002, 1}, {3001, 0}, {3002, 0},
                      {3003, 1}, {3004, 2}, {3005, 3}, {4001, 0}, {4002, 0}, {4003, 0}, {4004, 1},
                      {4005, 1}, {4006, 1}, {4007, 2}, {4008, 2}};
    mine.owned = {1001, 2001, 3001, 3005, 3005, 4001, 4002, 4003, 4004, 4005, 4006, 4008};
    mine.dice = 3001;
    mine.board = 2001;
    mine.checkers = 1001;
    mine.emotes = {4001, 4002, 4003, 4004, 4005, 4006};
    return mine;
}

class GalleryRoad : public ServedRoad
{
public:
    GalleryRoad(AppDelegate& app, std::string shots, FakeGameServer& server, GalleryDesk& desk)
        : ServedRoad(app, std::move(shots), server), _desk(desk)
    {
    }

    // The signed-in player's record as the road left it: dice, checkers, board, then the emote set.
    std::vector<int> record;

private:
    static _QNGalleryScreen* Gallery() { return dynamic_cast<_QNGalleryScreen*>(g_QNGUIManager->GetScreen()); }
    // Whether the gallery is shown and its panel is open on the tab (any tab when -1).
    static bool PanelOpen(int32_t tab = -1)
    {
        const _QNGalleryScreen* gallery = Gallery();
        return gallery && gallery->IsPanelOpen() && (tab < 0 || gallery->GetTab() == tab);
    }

    // The shown item button of the collection table that stands for the item (its tag is the id).
    static _QNGUIComponent* ItemButton(int32_t id)
    {
        return FindTop<_QNGUIButton>([id](_QNGUIButton* button) { return button->_tag == id && button->TakesPartInInput(); });
    }

    // The frame of a slot of the emote-set row: it holds the slot's inner component.
    static _QNGUIComponent* EmoteSlot(int slot)
    {
        return FindTop<_QNGUIStretchedImage>([slot](_QNGUIStretchedImage* frame) {
            return frame->_tag == slot && frame->TakesPartInInput() &&
                   frame->FindSubviewByTag(_QNGalleryScreen::kSlotInnerTag) != nullptr;
        });
    }

    // Drags the collection table up until the component stands clear of the screen's bottom.
    bool Reveal(_QNGUIComponent* component, const std::string& what)
    {
        for (int attempt = 0; component && attempt < 6; ++attempt)
        {
            float x = 0, y = 0;
            Centre(component, x, y);
            const float bottom = _QNGUIComponent::ScreenHeight() - 40.0f;
            if (y < bottom)
                return true;
            float tx = 0, ty = 0;
            Centre(Gallery()->GetTable(), tx, ty);
            // In the table's left margin, where no card takes the touch; held still before the
            // release, so the table keeps no speed.
            tx = Gallery()->GetTable()->GetBounds()[0] + 4.0f;
            Drag(tx, ty, tx, ty - std::min(y - bottom + 20.0f, 120.0f), 20, 20);
            Frames(30);
        }
        return component ? Fail("could not scroll to " + what) : Fail("no " + what + " in the table");
    }

    size_t Saves() const { return _desk.Saves(kPlayer).size(); }

    bool Walk() override
    {
        UseTheTestServer();

        Comment("signed in on the test's server");
        if (!WaitSignedIn())
            return false;
        Frames(60);

        Comment("the profile panel's Gallery asks for the collection; the answer opens the gallery");
        auto* panel = dynamic_cast<_QNMenuProfile*>(g_QNGUIManager->GetMenuProfile());
        if (!panel)
            return Fail("no profile panel on the menu");
        if (!Tap(panel->GetTab(), "the profile tab") ||
            !WaitUntil([panel] { return panel->GetState() == _QNMenuProfile::kExpanded; }, "the panel to open"))
            return false;
        Frames(30);
        if (!Tap(panel->GetGalleryButton(), "Gallery") ||
            !WaitUntil([this] { return _desk.Requests(kPlayer) == 1; }, "the collection request") ||
            !WaitScreen(kScreenGallery) ||
            !WaitUntil([] { return Gallery() && Gallery()->GetDiceId() == 3001 && !Gallery()->GetCatalogue(0).empty(); },
                       "the collection on the gallery"))
            return false;
        Frames(60);
        if (!Shot("gallery"))
            return false;

        Comment("the dice area opens the dice; the amber dice go on and are saved");
        if (!Tap(Gallery()->GetArea(_QNGalleryScreen::kTabDice), "the dice area") ||
            !WaitUntil([] { return PanelOpen(_QNGalleryScreen::kTabDice); }, "the dice panel"))
            return false;
        Frames(30);
        if (!Tap(ItemButton(kAmberDice), "the amber dice") ||
            !WaitUntil([this] { return Saves() == 1; }, "the save of the dice"))
            return false;
        Frames(90);

        Comment("the emote area; the sleepy emote is picked and put on the second slot");
        if (!Gallery() || Gallery()->IsPanelOpen())
            return Fail("equipping the dice did not leave the gallery's preview");
        if (!Tap(Gallery()->GetArea(_QNGalleryScreen::kTabEmotes), "the emote area") ||
            !WaitUntil([] { return PanelOpen(_QNGalleryScreen::kTabEmotes); }, "the emote panel"))
            return false;
        Frames(30);
        if (!Shot("gallery_emotes") || !Reveal(ItemButton(kSleepy), "the sleepy emote") ||
            !Tap(ItemButton(kSleepy), "the sleepy emote") ||
            !WaitUntil([] { return PanelOpen() && Gallery()->IsChoosingSlot(); }, "the choice of a slot"))
            return false;
        Frames(30);
        if (!Shot("gallery_choice") || !Tap(EmoteSlot(kSlot), "the second slot") ||
            !WaitUntil([this] { return Saves() == 2; }, "the save of the emote set"))
            return false;
        Frames(30);

        Comment("Escape closes the panel, and again leads back to the menu");
        Key("escape");
        if (!WaitUntil([] { return Gallery() && !Gallery()->IsPanelOpen(); }, "the panel to close"))
            return false;
        Frames(30);
        Key("escape");
        if (!WaitScreen(kScreenMenu))
            return false;
        Frames(30);
        if (const _QNMyPlayer* me = g_QNNetworkClient ? g_QNNetworkClient->_session : nullptr)
        {
            for (int i = 0; i < 3; ++i)
                record.push_back(me->GetLoginValue(i));
            for (int i = 0; i < 6; ++i)
                record.push_back(me->GetCounter(i));
        }
        return true;
    }

    // The test's game server: sign-in as 42 "Ann", the gallery's packets at the desk.
    void Answer(const Bytes& frame, int32_t type) override
    {
        if (type == 1)
        {
            _server.Send(2, LoginSuccessBody(1, kPlayer, "Ann"));
            return;
        }
        const Bytes body(frame.size() > 12 ? frame.begin() + 12 : frame.end(), frame.end());
        _desk.Take(kPlayer, type, body, [this](int32_t answer, const RecordBody& reply) { _server.Send(answer, reply); });
    }

    GalleryDesk& _desk;
};

TEST(GalleryRoad, ADieAndAnEmoteSlotChangedByMouseAreSavedAtTheServer)
{
    const std::string home = FreshHome("gallery");
    FakeGameServer server;
    GalleryDesk desk;
    desk.Of(kPlayer) = Ann();
    AppDelegate app;
    GalleryRoad road(app, home, server, desk);
    EXPECT_EQ(RunInProcess(app, road, home, 1), 0) << road.Failure();
    ASSERT_TRUE(road.Failure().empty()) << road.Failure();

    EXPECT_EQ(desk.Requests(kPlayer), 1);
    const std::vector<GalleryDesk::Save>& saves = desk.Saves(kPlayer);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_TRUE(saves[0].wellFormed);
    EXPECT_EQ(saves[0].dice, kAmberDice);
    EXPECT_EQ(saves[0].board, 2001);
    EXPECT_EQ(saves[0].checkers, 1001);
    EXPECT_EQ(saves[0].emotes, (std::vector<int32_t>{4001, 4002, 4003, 4004, 4005, 4006}));
    EXPECT_TRUE(saves[1].wellFormed);
    EXPECT_EQ(saves[1].dice, kAmberDice);
    EXPECT_EQ(saves[1].emotes, (std::vector<int32_t>{4001, kSleepy, 4003, 4004, 4005, 4006}));

    const GalleryDesk::Collection& now = desk.Of(kPlayer);
    EXPECT_EQ(now.dice, kAmberDice);
    EXPECT_EQ(now.emotes, saves[1].emotes);
    // The signed-in player's record took the same ids: dice, checkers, board, then the set.
    EXPECT_EQ(road.record, (std::vector<int>{kAmberDice, 1001, 2001, 4001, kSleepy, 4003, 4004, 4005, 4006}));
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

}  // namespace
