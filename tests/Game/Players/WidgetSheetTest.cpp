/*
 * Lays out the player plates, badges, turn timers, chat buttons and match counter on one screen
 * and compares the drawn result with a reference picture. SetUp loads the resources, texts and
 * catalog that Build relies on, Build creates the game and the widgets and runs 90 frames, and the
 * test then compares the picture. The phone and the tablet share this code and differ only in the
 * size, device class and scale they pass to the constructor.
 */
#include "PlayersScene.h"
#include "QNBasePlayer.h"
#include "QNBoardStandard.h"
#include "QNChatButton.h"
#include "QNContentCatalog.h"
#include "QNGame.h"
#include "QNLocalization.h"
#include "QNMatch.h"
#include "QNMatchCounter.h"
#include "QNPlayerBadge.h"
#include "QNResourceManager.h"
#include "QNTurnTimer.h"

#include <cmath>
#include <memory>

namespace {

// Every player widget on one screen, as the board screen, the notifications and the menus show
// them, with the packaged English texts. Positions are the widgets' visible top-left corners on the
// phone screen, stretched to the tablet's.
struct WidgetSheet : PlayersScene
{
    WidgetSheet(int width, int height, bool tablet, int scale) : PlayersScene(width, height, tablet, scale) {}

    // The folders are made before the resource manager and the localization, and TearDown releases
    // them after both, so the file layer is there for as long as they are.
    void SetUp() override
    {
        PlayersScene::SetUp();
        folders = std::make_unique<TestFolders>();
        g_QNResourceManager = new _QNResourceManager();
        g_QNResourceManager->LoadPackLists();
        g_QNLocalization = new _QNLocalization(0);
        g_QNLocalization->Load();
        catalog.LoadItems();
        ASSERT_NE(catalog.FindContent(4001), nullptr);
        g_QNContentCatalog = &catalog;
    }
    void TearDown() override
    {
        // The catalog is a member, so only the global pointer is cleared; the localization and the
        // resource manager were created with new and are deleted, after the scene has been torn
        // down.
        g_QNContentCatalog = nullptr;
        DestroyGame();
        PlayersScene::TearDown();
        delete g_QNLocalization;
        g_QNLocalization = nullptr;
        delete g_QNResourceManager;
        g_QNResourceManager = nullptr;
        folders.reset();
    }

    template <typename Widget>
    Widget* Place(Widget* widget, float x, float y, float scale = 1.0f)
    {
        // The factor is 1 on the phone and 1024 / 569, about 1.8, on the tablet. It serves for y
        // as well, so the layout keeps its proportions. With a width of 100 and a scale of 0.6, a
        // corner wanted at 300 gives position 280: the widget shrinks by 20 on each side.
        const float k = static_cast<float>(screen[0]) / 569.0f;
        Add(widget);
        // Scaling keeps the centre: the corner moves in by the part scaled away.
        widget->SetPosition(std::round(x * k - widget->GetWidth() * (1.0f - scale) * 0.5f),
                            std::round(y * k - widget->GetHeight() * (1.0f - scale) * 0.5f));
        widget->SetScale(scale);
        return widget;
    }

    void Build()
    {
        // A failed ASSERT here leaves only Build; the calling test still goes on to its picture
        // comparison.
        ASSERT_TRUE(g_QNLocalization->IsLoaded());
        ASSERT_STREQ(g_QNLocalization->GetText("WinnerAward"), "Winner!");
        ASSERT_NE(CreateGame(0), nullptr);
        _QNMatch* match = g_QNGame->GetMatch();
        match->_matchLength = 255;
        match->_scores[0] = 2;
        match->_scores[1] = 1;
        g_QNGameTime = nullptr;  // the widgets run on the engine clock here

        you.SetId(1);
        you.SetName("You");
        computer.SetId(2);
        computer.SetLevel(2);
        computer.SetName("Apprentice");
        const float plateScale = tablet() ? 0.66f : 0.6f;

        auto* mover = Place(new _QNBoardStandard, 4, 4, plateScale);
        mover->SetPlayer(0, &you, 0, false);
        mover->SetCounter(3, false);
        mover->AddTurnTimer();
        mover->GetTurnTimer()->_visible = true;
        mover->GetTurnTimer()->Setup(false, 14.2f, 20, 0, 0);
        mover->GetTurnTimer()->Start();
        mover->SetActive(true);

        auto* winner = Place(new _QNPlayerStandard, 300, 175, plateScale);
        winner->SetPlayer(1, &computer, 0, false);
        winner->SetCounter(5, false);
        winner->ShowWinner();
        winner->ShowPhrase("Good game!");

        auto* score = Place(new _QNPlayerBadge, 260, 8);
        score->SetPlayer(0, &you, 0);
        score->SetCounter(4);
        auto* emote = Place(new _QNPlayerBadge, 130, 8);
        emote->SetPlayer(1, &computer, 0);
        Frame();
        emote->ShowEmote(4001);

        auto* moveTimer = Place(new _QNTurnTimer(true), 330, 8);
        // The 1.5 s of frames at the end bring 7.6 down to 6.1 s, shown as 7.
        moveTimer->Setup(true, 7.6f, 20, 60, 60);
        moveTimer->Start();
        auto* reserveTimer = Place(new _QNTurnTimer(true), 440, 8);
        // With no move time left this timer goes straight to its reserve.
        reserveTimer->Setup(true, 0, 20, 42.5f, 60);
        reserveTimer->Start();

        Place(new _QNChatButton, 440, 150);
        Place(new _QNChatButton, 500, 150)->SetActive(true);
        Place(new _QNMatchCounter, 440, 240);

        Frames(90, 1.0f / 60.0f);
    }

    std::unique_ptr<TestFolders> folders;
    _QNContentCatalog catalog;
    // Members and not locals of Build, because the widgets are given their addresses and are still
    // on the screen when the picture is compared.
    _QNBasePlayer you, computer;
};

struct PhoneSheet : WidgetSheet
{
    PhoneSheet() : WidgetSheet(569, 320, false, 2) {}
};

struct TabletSheet : WidgetSheet
{
    TabletSheet() : WidgetSheet(1024, 768, true, 1) {}
};

}  // namespace

TEST_F(PhoneSheet, PlayerWidgets)
{
    Build();
    EXPECT_TRUE(host->Matches("Game/Players", "widget_sheet_phone_2x", 3, 200));
}

TEST_F(TabletSheet, PlayerWidgets)
{
    Build();
    EXPECT_TRUE(host->Matches("Game/Players", "widget_sheet_tablet_1x", 3, 200));
}
