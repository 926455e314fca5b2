/*
 * Builds the right board panel over matches of different modes and local players, then checks its
 * rows, spacing, option flips, fading and pictures. The fixture seats the players by hand and puts
 * recording probes on the event bus, so a tap can be followed from the check box to the stored
 * option and on to the post the board would receive. A match has to be in place before the panel
 * is built, since the rows are expected to follow the match of that moment. Panels go to the
 * screen layer, which disposes of them at teardown unless a test takes one out itself.
 */
#include "PanelScene.h"

#include "QNBoardRightPanel.h"
#include "QNCheckBox.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNEventId.h"
#include "QNGUIVBox.h"
#include "QNMyPlayer.h"
#include "QNOnlinePlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using T = _QNBoardRightPanel::Toggle;

// Bus posts of the toggles that change the picture.
struct ToggleProbe : _QNCallback
{
    // Borrowed from the fixture and shared by its probes, so posts of different events land in one
    // list in the order they came.
    std::vector<int>* ids;
    int id;
    ToggleProbe(std::vector<int>* into, int which) : ids(into), id(which) {}
    void Invoke(void*) override { ids->push_back(id); }
    // The shared list doubles as the identity of the probes: TearDown passes the same address to
    // Unsubscribe, so the fixture keeps no probe pointers.
    void* GetTarget() const override { return ids; }
};

class RightPanel : public PanelScene
{
public:
    RightPanel() = default;
    RightPanel(int width, int height, bool tablet, int scale) : PanelScene(width, height, tablet, scale) {}

protected:
    void SetUp() override
    {
        PanelScene::SetUp();
        for (int id : {kEventTipsToggled, kEventInvertCheckersToggled, kEventFieldsNumerationToggled,
                       kEventShowCustomBoardToggled})
            g_QNEventBus->Subscribe(id, new ToggleProbe(&posted, id));
    }
    void TearDown() override
    {
        // Goes before the base teardown and before the list dies with the fixture, as the probes
        // write into it.
        for (int id : {kEventTipsToggled, kEventInvertCheckersToggled, kEventFieldsNumerationToggled,
                       kEventShowCustomBoardToggled})
            g_QNEventBus->Unsubscribe(id, &posted);
        PanelScene::TearDown();
    }

    // A match whose local player is `local` (taken), in the mode.
    void MatchWith(int mode, _QNBasePlayer* local)
    {
        ASSERT_NE(CreateGame([] { return std::make_unique<_QNGame>(); }, mode, nullptr, false), nullptr);
        // The seat holds a raw pointer, so the player put there by CreateGame is deleted before
        // the new one replaces it.
        delete Match()._players[0];
        Match()._players[0] = local;
        // An opponent the mode has already created stays; an empty seat gets a named online
        // player.
        if (Match()._players[1] == nullptr)
        {
            auto* other = new _QNOnlinePlayer;
            other->SetId(12);
            other->SetName("Bob");
            Match()._players[1] = other;
        }
        Match()._localSide = 0;
    }

    _QNBoardRightPanel* Build(bool mirrored = false) { return BuildPanel<_QNBoardRightPanel>(TabletOrPhone(270.0f, 200.0f), mirrored); }

    // The toggles present, top to bottom.
    static std::vector<int> Rows(const _QNBoardRightPanel& panel)
    {
        // The margin comes first in the pair, so sorting orders the rows by height on the panel
        // and the toggle number merely breaks ties. Toggles the panel did not create are skipped.
        std::vector<std::pair<float, int>> rows;
        for (int t = 0; t < T::kToggleCount; ++t)
            if (const _QNCheckBox* box = panel.GetToggle(t))
                rows.emplace_back(box->GetMarginY(), t);
        std::sort(rows.begin(), rows.end());
        std::vector<int> order;
        for (const auto& row : rows)
            order.push_back(row.second);
        return order;
    }

    static _QNOnlinePlayer* OnlinePlayer()
    {
        auto* player = new _QNOnlinePlayer;
        player->SetId(11);
        player->SetName("Ann");
        return player;
    }

    std::vector<int> posted;
};

const std::vector<int> kCommonRows = {T::kAutoShake, T::kAutoBearoff,     T::kOneTouchMove,   T::kEndTurnByClick,
                                      T::kTips,      T::kPips,            T::kInvertCheckers, T::kFieldsNumeration};

// Extras are expected below the common rows, in the order given; the vectors are compared element
// by element, so a swapped row fails too.
std::vector<int> With(std::initializer_list<int> extra)
{
    std::vector<int> rows = kCommonRows;
    rows.insert(rows.end(), extra);
    return rows;
}

TEST_F(RightPanel, RowsFollowTheMatchAndTheLocalPlayer)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    EXPECT_EQ(Rows(*Build()), kCommonRows);

    // A signed-in account against the computer: its record is exactly an online player.
    MatchWith(_QNGameMode::Computer, OnlinePlayer());
    EXPECT_EQ(Rows(*Build()), With({T::kShowCustomBoard}));

    MatchWith(_QNGameMode::Online, OnlinePlayer());
    EXPECT_EQ(Rows(*Build()), With({T::kEmotionsUnmuted, T::kShowCustomBoard}));
    MatchWith(_QNGameMode::OnlineComputer, OnlinePlayer());
    EXPECT_EQ(Rows(*Build()), With({T::kEmotionsUnmuted, T::kShowCustomBoard}));

    // A subclass of the online player is not the plain record.
    auto* mine = new _QNMyPlayer;
    MatchWith(_QNGameMode::Online, mine);
    EXPECT_EQ(Rows(*Build()), kCommonRows);

    // With no current match the panel must still build, and falls back to the common rows.
    DestroyGame();
    EXPECT_EQ(Rows(*Build()), kCommonRows);
}

TEST_F(RightPanel, RowsAreGroupedWithGapsUnderTheTitle)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    const _QNBoardRightPanel* panel = Build();
    auto top = [&](int t) { return panel->GetToggle(t)->GetMarginY(); };
    auto bottom = [&](int t) { return top(t) + panel->GetToggle(t)->GetHeight(); };
    // Title 25 high, divider 2 below it and 6 high, then a gap of 5 before the first group.
    EXPECT_FLOAT_EQ(top(T::kAutoShake), 25 + 2 + 6 + 5);
    EXPECT_FLOAT_EQ(top(T::kAutoBearoff), bottom(T::kAutoShake));
    // Rows of one group touch, while a new group starts 10 lower; the first group starts at 25 + 2
    // + 6 + 5 = 38.
    EXPECT_FLOAT_EQ(top(T::kTips), bottom(T::kEndTurnByClick) + 10);
    EXPECT_FLOAT_EQ(top(T::kFieldsNumeration), bottom(T::kInvertCheckers));
    EXPECT_FLOAT_EQ(panel->GetToggle(T::kTips)->GetMarginX(), 15);
}

TEST_F(RightPanel, TogglesFlipTheirOptionInMemoryAndTellTheBoard)
{
    // Known text stands in the options file from the start, so the comparison at the end shows
    // that flipping toggles leaves the file alone.
    const std::string config = documents.File("config.bin");
    documents.Write("config.bin", std::string("velmora options as saved"));
    // An online match with a plain online player gives the panel all ten toggles of the table
    // below.
    MatchWith(_QNGameMode::Online, OnlinePlayer());
    _QNBoardRightPanel* panel = Build();

    struct Case
    {
        int toggle;
        int event;  // 0: none
    } cases[] = {{T::kAutoShake, 0},
                 {T::kAutoBearoff, 0},
                 {T::kOneTouchMove, 0},
                 {T::kEndTurnByClick, 0},
                 {T::kTips, kEventTipsToggled},
                 {T::kPips, 0},  // no board screen: only the option
                 {T::kInvertCheckers, kEventInvertCheckersToggled},
                 {T::kFieldsNumeration, kEventFieldsNumerationToggled},
                 {T::kEmotionsUnmuted, 0},
                 {T::kShowCustomBoard, kEventShowCustomBoardToggled}};
    for (const Case& c : cases)
    {
        const bool before = _QNBoardRightPanel::GetOption(c.toggle);
        _QNCheckBox* box = panel->GetToggle(c.toggle);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->IsChecked(), before) << c.toggle;
        // Cleared before the first tap, which also drops the post left by the previous case's
        // second tap.
        posted.clear();
        Tap(box);
        EXPECT_EQ(_QNBoardRightPanel::GetOption(c.toggle), !before) << c.toggle;
        EXPECT_EQ(box->IsChecked(), !before) << c.toggle;
        EXPECT_EQ(posted, c.event ? std::vector<int>{c.event} : std::vector<int>{}) << c.toggle;
        // The second tap puts the option back, so a case leaves nothing changed for the next.
        Tap(box);
        EXPECT_EQ(_QNBoardRightPanel::GetOption(c.toggle), before) << c.toggle;
    }
    // Any value but 0 counts as on; a flip stores 1 or 0.
    g_QNConfig->_invertCheckers = 5;
    // Starting from 5, the first tap gives 0 and the second 1: the old 5 is not restored.
    Tap(panel->GetToggle(T::kInvertCheckers));
    EXPECT_EQ(g_QNConfig->_invertCheckers, 0);
    Tap(panel->GetToggle(T::kInvertCheckers));
    EXPECT_EQ(g_QNConfig->_invertCheckers, 1);

    std::ifstream file(config, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "velmora options as saved");
}

TEST_F(RightPanel, TheEmotesBoxFollowsAMuteElsewhere)
{
    MatchWith(_QNGameMode::Online, OnlinePlayer());
    _QNBoardRightPanel* panel = Build();
    _QNCheckBox* box = panel->GetToggle(T::kEmotionsUnmuted);
    // Set behind the panel's back to the opposite of the box, so the two can agree again only if
    // the panel reacts to the post.
    g_QNConfig->_emotionsUnmuted = !box->IsChecked();
    g_QNEventBus->Post(kEventEmotionsUnmuted, nullptr);
    EXPECT_EQ(box->IsChecked(), g_QNConfig->_emotionsUnmuted);
    // Gone with the panel: a later post reaches nobody.
    panel->RemoveFromParent();
    // Taken off its layer first, otherwise teardown would delete it a second time.
    delete panel;
    g_QNEventBus->Post(kEventEmotionsUnmuted, nullptr);
}

TEST_F(RightPanel, ContentShowsAndHides)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    // Built by hand because BuildPanel shows the content at once, and the hidden state after
    // BuildUI is checked here.
    auto* panel = new _QNBoardRightPanel;
    panel->SetSize(200, 320);
    panel->BuildUI();
    Show(panel);
    EXPECT_FALSE(panel->GetContainer()->_visible);
    panel->ShowContent(true, true);
    EXPECT_TRUE(panel->GetContainer()->_visible);
    Steps(30);
    EXPECT_EQ(panel->GetContainer()->GetAlpha(), 255);
    panel->ShowContent(false, true);
    // An animated hide keeps the container visible until the fade has run; the unanimated calls
    // below take effect without a frame passing.
    EXPECT_TRUE(panel->GetContainer()->_visible);
    Steps(30);
    EXPECT_FALSE(panel->GetContainer()->_visible);
    panel->ShowContent(true, false);
    panel->ShowContent(false, false);
    EXPECT_FALSE(panel->GetContainer()->_visible);
}

TEST_F(RightPanel, LooksAgainstTheComputerAndOnlineOnAPhone)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    // 369 = 569 - 200 puts this panel at the right edge; the mirrored one stays at the left, so
    // one picture covers both.
    Build()->SetPosition(369, 0);
    MatchWith(_QNGameMode::Online, OnlinePlayer());
    Build(true);
    Steps(20);
    EXPECT_TRUE(Looks("right_panel_phone"));
}

struct TabletRightPanel : RightPanel
{
    TabletRightPanel() : RightPanel(1024, 768, true, 1) {}
};

TEST_F(TabletRightPanel, LooksAgainstTheComputerAndOnlineOnATablet)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
    // 754 = 1024 - 270, the right edge with the wider tablet panel.
    Build()->SetPosition(754, 0);
    MatchWith(_QNGameMode::Online, OnlinePlayer());
    Build(true);
    Steps(20);
    EXPECT_TRUE(Looks("right_panel_tablet"));
}

}  // namespace
