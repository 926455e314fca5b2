/*
 * Builds the board's left panel for matches of each kind and checks its information button, clock,
 * description and player plates. MatchOf makes a match current and gives it two online players; a
 * test adjusts that match and then calls Build, since the panel reads it while being built. Later
 * changes reach the panel through events on the bus, through taps or as the clock runs on. Two
 * picture tests set four panels side by side, on a phone and on a tablet.
 */
#include "PanelScene.h"

#include "QNBoardLeftPanel.h"
#include "QNBoardStandard.h"
#include "QNCloud.h"
#include "QNDevicePair.h"
#include "QNGUIButton.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGameBusEvent.h"
#include "QNGameDescription.h"
#include "QNOnlinePlayer.h"
#include "QNPopover.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

class LeftPanel : public PanelScene
{
public:
    LeftPanel() = default;
    // Lets the tablet fixture below choose its screen; the default constructor keeps the scene's
    // own.
    LeftPanel(int width, int height, bool tablet, int scale) : PanelScene(width, height, tablet, scale) {}

protected:
    // A match of the kind between two online players, as the server would start it.
    _QNMatch& MatchOf(int mode, int kind, int length)
    {
        EXPECT_NE(CreateGame([] { return std::make_unique<_QNGame>(); }, mode, nullptr, false), nullptr);
        _QNMatch& match = Match();
        for (int side = 0; side < 2; ++side)
        {
            // The slot's old player is deleted before the new one is stored, since the match would
            // otherwise lose its last pointer to it.
            delete match._players[side];
            auto* player = new _QNOnlinePlayer;
            // The ids differ so that a plate can be matched to its side by its tag.
            player->SetId(side == 0 ? 501 : 502);
            player->SetName(side == 0 ? "Ann" : "Bob");
            match._players[side] = player;
        }
        match._localSide = 0;
        match.SetKind(kind);
        match._matchLength = length;
        return match;
    }

    // The panel is 270 wide on a tablet and 140 on a phone.
    _QNBoardLeftPanel* Build(bool mirrored = false) { return BuildPanel<_QNBoardLeftPanel>(TabletOrPhone(270.0f, 140.0f), mirrored); }

    // The labels of the information button's lines, top to bottom, with their values.
    static std::vector<std::string> InfoLines(const _QNBoardLeftPanel& panel)
    {
        // Walks three levels: the button holds columns, a column holds lines, and a line has its
        // label first and its value second. Anything that is not such a pair of text boxes is
        // skipped. The button must exist, so this is not for a panel built with a player missing.
        std::vector<std::string> lines;
        const _QNGUIButton* button = panel.GetInfoButton();
        for (int i = 0; i < button->GetSubviewCount(); ++i)
        {
            const _QNGUIComponent* column = button->GetSubview(i);
            for (int j = 0; j < column->GetSubviewCount(); ++j)
            {
                const _QNGUIComponent* line = column->GetSubview(j);
                auto* label = dynamic_cast<const _QNGUITextBox*>(line->GetSubview(0));
                auto* value = dynamic_cast<const _QNGUITextBox*>(line->GetSubview(1));
                if (label && value)
                    lines.push_back(std::string(label->GetText()) + "=" + value->GetText());
            }
        }
        return lines;
    }
    // A friendly match to infinity, then a money, a tournament and a challenge match to 5, side by
    // side, each with its panel built while it was the current match.
    void ShowFourKinds(float step)
    {
        Felt();
        const int kinds[4] = {0, 1, 2, 4};
        for (int i = 0; i < 4; ++i)
        {
            // The length 255 stands for a match without end and is shown as the infinity sign.
            _QNMatch& match = MatchOf(_QNGameMode::Online, kinds[i], i == 0 ? 255 : 5);
            match.GetDescription()._bet = 250;
            match.GetDescription()._roundNumber[0] = 2;
            match.GetDescription()._roundNumber[1] = 6;
            g_QNGameTime->paused = true;
            // A stopped clock at 754 seconds, 12:34, gives the same picture in each run.
            g_QNGameTime->clock = 754.0f;
            // The phone step of 142 leaves 2 between panels 140 wide. The tablet step of 300 puts
            // the fourth panel at 900, and its 270 end at 1170, within the screen's 1280.
            Build()->SetPosition(static_cast<float>(i) * step, 0);
        }
        // More than the 61 steps the clock needs to take up a new time.
        Steps(70);
    }
    static std::string KindPicture(const _QNBoardLeftPanel& panel)
    {
        // Takes for granted that the button's first layer is the image of the match kind; the cast
        // does not check it.
        auto* image = static_cast<_QNGUIImage*>(panel.GetInfoButton()->GetLayers().front().component);
        return image->GetImageName();
    }
};

TEST_F(LeftPanel, TheInformationButtonShowsTheKindStakeRoundAndLength)
{
    // The rows differ in when the length is shown. A friendly match names it even at 1, while a
    // money match leaves it out at 1 and adds it at 5. Kind 9 has no case of its own: it gets the
    // gold picture and no lines at all.
    struct Case
    {
        int kind, length;
        const char* picture;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 3, "art_rate_friend_game", {"Match to=3"}},
        {0, 1, "art_rate_friend_game", {"Match to=1"}},
        {0, 255, "art_rate_friend_game", {"Match to=\u221E"}},
        {1, 1, "art_rate_gold", {"Stake=\u27F2150"}},
        {1, 5, "art_rate_gold", {"Stake=\u27F2150", "Match to=5"}},
        {2, 3, "art_rate_cup", {"Round=2/5", "Match to=3"}},
        {3, 1, "art_rate_gold", {"Stake=\u27F2150"}},
        {4, 1, "art_rate_week_callenge", {"Stake=\u27F2150"}},
        {5, 1, "art_rate_gold", {"Stake=\u27F2150"}},
        {9, 1, "art_rate_gold", {}},
    };
    for (const Case& c : cases)
    {
        _QNMatch& match = MatchOf(_QNGameMode::Online, c.kind, c.length);
        match.GetDescription()._bet = 150;
        match.GetDescription()._roundNumber[0] = 2;
        match.GetDescription()._roundNumber[1] = 5;
        _QNBoardLeftPanel* panel = Build();
        // The picture name may hold more than the part given in the table, so it is searched and
        // not compared.
        EXPECT_NE(KindPicture(*panel).find(c.picture), std::string::npos) << c.kind;
        EXPECT_EQ(InfoLines(*panel), c.lines) << "kind " << c.kind << " length " << c.length;
        // The height stays 34 with no line, one or two, and the width is limited to 120 so that
        // the button fits the 140 of a phone panel.
        EXPECT_EQ(panel->GetInfoButton()->GetHeight(), 34);
        EXPECT_LE(panel->GetInfoButton()->GetWidth(), 120);
    }
}

TEST_F(LeftPanel, AnAcceptedDoubleRebuildsTheStakeWithAPulse)
{
    _QNMatch& match = MatchOf(_QNGameMode::Online, 1, 3);
    match.GetDescription()._bet = 100;
    _QNBoardLeftPanel* panel = Build();
    // The new stake is set before the event is posted, because the panel reads the match while it
    // handles the event.
    match.GetDescription()._bet = 200;
    g_QNEventBus->Post(kBusDoubleAnswered, nullptr);
    EXPECT_EQ(InfoLines(*panel), (std::vector<std::string>{"Stake=\u27F2200", "Match to=3"}));
    // Looked up after the post, since the rebuilt button may no longer hold the earlier value. The
    // path leads through the column and its first line, the stake, to the value behind the label.
    const auto* value = panel->GetInfoButton()->GetSubview(1)->GetSubview(0)->GetSubview(1);
    EXPECT_EQ(value->_animationCount, 1);
    Steps(40);
    // The pulse ends by itself and has to leave the value at its normal size.
    EXPECT_EQ(value->_animationCount, 0);
    EXPECT_FLOAT_EQ(value->GetScaleX(), 1.0f);
}

TEST_F(LeftPanel, WithAPlayerMissingOnlyTheFrameIsBuilt)
{
    _QNMatch& match = MatchOf(_QNGameMode::Online, 1, 3);
    delete match._players[1];
    // The slot is emptied after the delete, because a null player is how the panel can tell that
    // one is missing.
    match._players[1] = nullptr;
    _QNBoardLeftPanel* panel = Build();
    EXPECT_NE(panel->GetFirstPlate(), nullptr);
    EXPECT_NE(panel->GetSecondPlate(), nullptr);
    EXPECT_EQ(panel->GetInfoButton(), nullptr);
    EXPECT_EQ(panel->GetClock(), nullptr);
    EXPECT_FALSE(panel->IsClockRunning());
    EXPECT_TRUE(panel->GetContainer()->_visible);
    // A double answered now has no stake line to renew and must not bring the button into being.
    g_QNEventBus->Post(kBusDoubleAnswered, nullptr);
    EXPECT_EQ(panel->GetInfoButton(), nullptr);
}

TEST_F(LeftPanel, TheClockShowsGameTimeOrTheTimeOfDay)
{
    MatchOf(_QNGameMode::Online, 0, 3);
    _QNBoardLeftPanel* panel = Build();
    g_QNGameTime->paused = true;
    // 3725.9 seconds are one hour, two minutes and 5.9 seconds. The clock drops the hour and the
    // fraction and shows 02:05.
    g_QNGameTime->clock = 3725.9f;
    // One step more than the 60 of a second, so the once-a-second refresh has surely run.
    Steps(61);
    EXPECT_STREQ(panel->GetClock()->GetText(), "\u23F3 02:05");

    // A tap switches between game time and time of day, and the text changes at once, without a
    // step. The sign in front tells the two apart.
    Tap(panel->GetClock());
    const std::time_t now = static_cast<std::time_t>(CurrentTime());
    std::tm local{};
    localtime_r(&now, &local);
    char expected[32];
    std::snprintf(expected, sizeof expected, "\u23F0 %.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_STREQ(panel->GetClock()->GetText(), expected);
    Tap(panel->GetClock());
    EXPECT_STREQ(panel->GetClock()->GetText(), "\u23F3 02:05");

    // Each second it follows the clock, until the match ends.
    g_QNGameTime->clock = 59.0f;
    Steps(61);
    EXPECT_STREQ(panel->GetClock()->GetText(), "\u23F3 00:59");
    g_QNEventBus->Post(kBusMatchEnded, nullptr);
    EXPECT_FALSE(panel->IsClockRunning());
    g_QNGameTime->clock = 70.0f;
    // Two further seconds pass with the clock at 70, so a refresh that was still running would
    // show 01:10.
    Steps(121);
    EXPECT_STREQ(panel->GetClock()->GetText(), "\u23F3 00:59");
}

TEST_F(LeftPanel, TheDescriptionIsFilledCheckedAndKeepsServerTextsPlain)
{
    _QNMatch& match = MatchOf(_QNGameMode::Online, 2, 3);
    match._variant = _QNVariant::Backgammon;
    match._revenge = 0;
    _QNGameDescription& d = match.GetDescription();
    // The name looks like the markup of a link. It has to appear letter by letter, braces and all,
    // and must not turn into something that can be tapped.
    d._tournamentName = "{https://example.com}Free coins#";
    d._roundNumber[0] = 1;
    d._roundNumber[1] = 4;
    // A value of 0 is written as a dash, while the prize of 7 is written as a number.
    d._tournamentValues[0] = 0;
    d._tournamentValues[1] = 7;
    EXPECT_TRUE(match.IsPlayingTournament());
    const std::string text = _QNBoardLeftPanel::DescriptionText();
    EXPECT_EQ(text, "Backgammon, match to 3 points.\nTempo: normal. Rematch: No.\n"
                    "Tournament \"{https://example.com}Free coins#\", round 1 of 4. Places: -, prize: 7.");

    _QNBoardLeftPanel* panel = Build();
    Tap(panel->GetInfoButton());
    // The text sits two levels down: the popover holds a cloud, and the cloud holds the text box.
    // Each step is asserted because the next one uses its pointer.
    _QNPopover* popover = manager->GetPopover();
    ASSERT_NE(popover, nullptr);
    auto* cloud = dynamic_cast<_QNCloud*>(popover->GetContent());
    ASSERT_NE(cloud, nullptr);
    auto* box = dynamic_cast<_QNGUIHyperTextBox*>(cloud->GetContent());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->_tag, _QNBoardLeftPanel::kInfoTag);
    EXPECT_TRUE(box->GetLinks().empty());
    // The box has to give back exactly the text of the static function, which shows that nothing
    // was taken out as markup on the way.
    EXPECT_EQ(std::string(box->GetText()), text);
    EXPECT_FALSE(box->_enabled);
    EXPECT_LE(box->GetWidth(), 260);

    // A downloaded template whose conversions do not fit is shown unfilled, not passed to printf.
    TestTexts::Table()["FullMatchDescription1"] = "%s %n %s";
    // The eight characters compared are the whole template; what follows it in the description is
    // left open.
    EXPECT_EQ(_QNBoardLeftPanel::DescriptionText().substr(0, 8), "%s %n %s");
}

TEST_F(LeftPanel, PlatesShowTheSidesWithTheirBubblesTowardsTheBoard)
{
    MatchOf(_QNGameMode::Online, 0, 3);
    _QNBoardLeftPanel* panel = Build();
    EXPECT_EQ(panel->GetFirstPlate()->_bubbleAlignment, 9);
    EXPECT_EQ(panel->GetSecondPlate()->_bubbleAlignment, 3);
    // 501 is the id of side 0, the local one, so the first plate belongs to the local player.
    EXPECT_EQ(panel->GetFirstPlate()->_tag, 501);
    EXPECT_GT(panel->GetFirstPlate()->GetBounds()[1], panel->GetSecondPlate()->GetBounds()[1]);
    // A second panel for the same match, mirrored; both plates must turn their bubbles to the
    // other side.
    _QNBoardLeftPanel* mirrored = Build(true);
    EXPECT_EQ(mirrored->GetFirstPlate()->_bubbleAlignment, 12);
    EXPECT_EQ(mirrored->GetSecondPlate()->_bubbleAlignment, 6);
}

TEST_F(LeftPanel, LooksOfAFriendlyAMoneyATournamentAndAChallengeMatchOnAPhone)
{
    ShowFourKinds(142);
    EXPECT_TRUE(Looks("left_panel_phone"));
}

// Inherits the match and panel helpers and changes just the screen, to 1280 by 768, wide enough
// for the four panels.
struct TabletLeftPanel : LeftPanel
{
    TabletLeftPanel() : LeftPanel(1280, 768, true, 1) {}
};

TEST_F(TabletLeftPanel, LooksOfAFriendlyAMoneyATournamentAndAChallengeMatchOnATablet)
{
    ShowFourKinds(300);
    EXPECT_TRUE(Looks("left_panel_tablet"));
}

}  // namespace
