/*
 * Drives the two training pages of the lobby through taps and bus events and compares three places
 * a choice can land: the widget, the live `config` and the options file as a fresh _QNConfig reads
 * it. A test sets the options first and then opens the page, because the widgets take their first
 * state from the values found at that moment. The fixture adds the variant popover and scrolling
 * to TrainingScene, whose `game` records the screens asked for. s_statistics lives outside the
 * fixture, is filled by a plain function and emptied in TearDown.
 */
#include "TrainingScene.h"

#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNComboBox.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIListBox.h"
#include "QNGUIVBox.h"
#include "QNGreenButton.h"
#include "QNPopover.h"
#include "QNSpinner.h"
#include "QNTrainAILobbyPage.h"

#include <filesystem>

namespace {

// Counts the posts of one bus event.
struct Posts
{
    // The event's payload is ignored, so one Posts can count an event whatever it carries.
    void Note(void*) { ++count; }
    int count = 0;
};

// The statistics windows asked for, by kind and tab.
std::vector<std::pair<int, int>> s_statistics;
// Installed as a plain function pointer, so it has no fixture to write to and records into
// s_statistics. It makes no window and returns null.
_QNBaseScrollWindow* RecordStatistics(int kind, int tab)
{
    s_statistics.emplace_back(kind, tab);
    return nullptr;
}

class TrainingPages : public TrainingScene
{
public:
    void TearDown() override
    {
        // The factories are set through a static call and would outlast the test that set them, so
        // they are reset here even for tests that leave them alone.
        _QNGUIManager::SetStatisticsFactories(nullptr, nullptr);
        s_statistics.clear();
        TrainingScene::TearDown();
    }

    // The options as the file holds them now.
    std::unique_ptr<_QNConfig> Stored() const { return std::make_unique<_QNConfig>(); }
    // Lets a test delete the options file and see whether an action writes it again.
    std::filesystem::path ConfigFile() const { return GetDocumentsFile(_QNConfig::kFileName); }

    // Opens the page's variant list and taps the variant's row.
    void ChooseVariant(_QNBaseTrainLobbyPage* page, int variant)
    {
        // A failing ASSERT here leaves only this helper; the calling test goes on to its own
        // checks. The waits give the popover time to open before the row is looked for, and time
        // to act on the choice before the caller reads `config`.
        TapOn(page->GetVariantBox()->GetButton());
        Wait(0.5f);
        ASSERT_NE(manager->GetPopover(), nullptr);
        _QNGUIListBox* list = FindList(manager->GetPopover());
        ASSERT_NE(list, nullptr);
        // Rows carry the variant number as their tag, so the lookup does not depend on the order
        // of the list.
        _QNGUIComponent* row = list->FindSubviewByTag(variant);
        ASSERT_NE(row, nullptr);
        TapOn(row);
        Wait(0.5f);
    }
    // Depth-first search: a child that is a list wins over lists nested in later children. A null
    // parent ends the loop at once and gives null.
    static _QNGUIListBox* FindList(_QNGUIComponent* parent)
    {
        for (int i = 0; parent && i < parent->GetSubviewCount(); ++i)
        {
            _QNGUIComponent* child = parent->GetSubview(i);
            if (auto* list = dynamic_cast<_QNGUIListBox*>(child))
                return list;
            if (_QNGUIListBox* list = FindList(child))
                return list;
        }
        return nullptr;
    }
    // Scrolls the page so that the component is in view.
    void ScrollTo(_QNBaseTrainLobbyPage* page, const _QNGUIComponent* component)
    {
        _QNGUIVBox* scroll = page->GetScroll();
        // The current offset is added to the margin, so the target is reckoned from where the page
        // stands now: a margin of 300 at offset 100 gives 380, which leaves 20 above the
        // component.
        scroll->SetContentOffset(0.0f, component->GetMarginY() + scroll->GetOffsetY() - 20.0f);
        Frames(1);
    }
};

TEST_F(TrainingPages, StartGameCreatesTheGameOfThePageAndAsksForTheBoard)
{
    const struct
    {
        int page;
        int mode;
    } cases[] = {{_QNLobby::kComputer, 0}, {_QNLobby::kTwoPlayers, 1}};
    for (const auto& c : cases)
    {
        // `game` lives through both rounds and the whole vector is compared below, so the first
        // round's request must not remain in it.
        game.screens.clear();
        _QNBaseTrainLobbyPage* page = OpenPage(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        EXPECT_NE(page->GetParent(), nullptr) << c.page;
        TapOn(page->GetStartButton());
        ASSERT_NE(g_QNGame, nullptr) << c.page;
        EXPECT_EQ(g_QNGame->GetMode(), c.mode);
        EXPECT_EQ(game.screens, std::vector<int>{kScreenBoard}) << c.page;
        // The game has to go before the next round, or the null check there could pass on the old
        // one.
        DestroyGame();
        ui.Restart();
    }
}

TEST_F(TrainingPages, TheStatisticsButtonTellsTheBusAndOpensThePagesKind)
{
    _QNGUIManager::SetStatisticsFactories(&RecordStatistics, nullptr);
    Posts opening;
    bus.Subscribe(kEventStatisticsOpening, new _QNDefaultCallback<Posts>(&opening, &Posts::Note));
    for (int page : {_QNLobby::kComputer, _QNLobby::kTwoPlayers})
    {
        _QNBaseTrainLobbyPage* shown = OpenPage(page);
        ASSERT_NE(shown, nullptr);
        ScrollTo(shown, shown->GetStatisticsButton());
        TapOn(shown->GetStatisticsButton());
        ui.Restart();
    }
    EXPECT_EQ(opening.count, 2);
    // Kind 0 comes from the computer page and kind 1 from the two-player page, both on tab 0.
    const std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 0}};
    EXPECT_EQ(s_statistics, expected);
    // `opening` is a local, so its subscription has to end before it goes out of scope.
    bus.Unsubscribe(kEventStatisticsOpening, &opening);
}

TEST_F(TrainingPages, OldEnglishAndTavlaHideTheCubeAndKeepItsStoredChoice)
{
    config._trainingVariant = 1;
    config._useCube = true;
    _QNBaseTrainLobbyPage* page = OpenPage(_QNLobby::kComputer);
    ASSERT_NE(page, nullptr);
    _QNCheckBox* cube = page->GetCubeBox();
    EXPECT_EQ(cube->_tag, _QNBaseTrainLobbyPage::kCubeTag);
    EXPECT_TRUE(cube->_visible);
    EXPECT_TRUE(cube->IsChecked());
    EXPECT_EQ(page->GetVariantBox()->GetItemCount(), 5u);

    // The page starts on variant 1 with the cube shown, so each step flips the visibility: 3 hides
    // it, 0 shows it, 4 hides it, 2 shows it. The stored choice has to survive all four.
    const struct
    {
        int variant;
        bool cubeShown;
    } steps[] = {{3, false}, {0, true}, {4, false}, {2, true}};
    for (const auto& step : steps)
    {
        ChooseVariant(page, step.variant);
        EXPECT_EQ(config._trainingVariant, step.variant);
        EXPECT_EQ(cube->_visible, step.cubeShown) << step.variant;
        EXPECT_TRUE(config._useCube) << step.variant;
        EXPECT_EQ(Stored()->_trainingVariant, step.variant);  // saved at once
    }

    // Unchecking the cube is saved at once too.
    TapOn(cube);
    // The last step left variant 2 chosen, so the cube is visible and still checked, and one tap
    // clears it.
    EXPECT_FALSE(config._useCube);
    EXPECT_FALSE(Stored()->_useCube);
}

TEST_F(TrainingPages, LengthBoxesActAsRadioButtonsAndAnUnofferedLengthChecksNone)
{
    config._matchLength = 7;
    _QNBaseTrainLobbyPage* page = OpenPage(_QNLobby::kTwoPlayers);
    ASSERT_NE(page, nullptr);
    for (int tag = 0; tag < _QNBaseTrainLobbyPage::kLengthCount; ++tag)
        EXPECT_FALSE(page->GetLengthBox(tag)->IsChecked()) << tag;

    TapOn(page->GetLengthBox(2));
    // A box's tag is its place in the row, not the length: tag 0 stands for 1, tag 2 for 5 and tag
    // 4 for 15.
    EXPECT_EQ(config._matchLength, 5);
    EXPECT_EQ(Stored()->_matchLength, 5);
    TapOn(page->GetLengthBox(4));
    EXPECT_EQ(config._matchLength, 15);
    for (int tag = 0; tag < _QNBaseTrainLobbyPage::kLengthCount; ++tag)
        EXPECT_EQ(page->GetLengthBox(tag)->IsChecked(), tag == 4) << tag;

    // The checked box refuses: it stays checked and nothing is stored or saved.
    std::filesystem::remove(ConfigFile());
    // With the file gone, a save would create it again, so its absence afterwards shows that the
    // tap wrote nothing.
    TapOn(page->GetLengthBox(4));
    EXPECT_TRUE(page->GetLengthBox(4)->IsChecked());
    EXPECT_EQ(config._matchLength, 15);
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));

    // A length stored elsewhere shows the next time the page is shown.
    config._matchLength = 1;
    page->OnShow();
    for (int tag = 0; tag < _QNBaseTrainLobbyPage::kLengthCount; ++tag)
        EXPECT_EQ(page->GetLengthBox(tag)->IsChecked(), tag == 0) << tag;
}

TEST_F(TrainingPages, TheComputersLevelIsARadioPairShownAsStoredAtBuild)
{
    config._aiLevel = 1;
    // The level boxes belong to the computer's page class, hence the cast from the common base.
    auto* page = dynamic_cast<_QNTrainAILobbyPage*>(OpenPage(_QNLobby::kComputer));
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->GetLevelBox(0)->IsChecked());
    EXPECT_TRUE(page->GetLevelBox(1)->IsChecked());
    ScrollTo(page, page->GetLevelBox(0));
    TapOn(page->GetLevelBox(0));
    EXPECT_EQ(config._aiLevel, 0);
    EXPECT_EQ(Stored()->_aiLevel, 0);
    EXPECT_TRUE(page->GetLevelBox(0)->IsChecked());
    EXPECT_FALSE(page->GetLevelBox(1)->IsChecked());

    // A level changed elsewhere is not shown again until the lobby is rebuilt.
    config._aiLevel = 1;
    page->OnShow();
    // `config` now says 1 while box 0 stays checked: OnShow refreshes the length boxes but not
    // this pair.
    EXPECT_TRUE(page->GetLevelBox(0)->IsChecked());
}

TEST_F(TrainingPages, TheStyleSpinnerShowsSixBoardsOrTheWoodenOneAndStoresTheChoice)
{
    // Both options are set on purpose: the wooden board wins over stored skin 4, leaving one tile
    // at index 0.
    config._woodenBoardByDefault = true;
    config._boardSkin = 4;
    _QNBaseTrainLobbyPage* page = OpenPage(_QNLobby::kComputer);
    ASSERT_NE(page, nullptr);
    _QNSpinner* spinner = page->GetStyleSpinner();
    ASSERT_EQ(spinner->GetStrip()->GetSubviewCount(), 1);
    auto* tile = dynamic_cast<_QNGUIImage*>(spinner->GetStrip()->GetSubview(0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetImageName(), "image_board_1.png");
    EXPECT_EQ(spinner->GetSelectedIndex(), 0);

    // The option toggled elsewhere rebuilds the spinner with all six, on the stored board.
    config._woodenBoardByDefault = false;
    bus.Post(kEventWoodenBoardToggled, nullptr);
    ASSERT_EQ(spinner->GetStrip()->GetSubviewCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<_QNGUIImage*>(spinner->GetStrip()->GetSubview(i))->GetImageName(),
                  "image_board_" + std::to_string(i + 1) + ".png");
    // Skins count from 1 and spinner indexes from 0, so stored skin 4 is index 3. The tap below
    // moves to index 4 and stores 5.
    EXPECT_EQ(spinner->GetSelectedIndex(), 3);

    Frames(1);
    TapOn(spinner->GetNextArea());
    Wait(0.5f);
    EXPECT_EQ(spinner->GetSelectedIndex(), 4);
    EXPECT_EQ(config._boardSkin, 5);
    EXPECT_EQ(Stored()->_boardSkin, 5);

    // Shown again, the spinner follows the stored board without animating.
    config._boardSkin = 2;
    page->OnShow();
    // Read straight after OnShow with no frame between, so a move that was still animating would
    // not pass. Skin 2 is index 1.
    EXPECT_EQ(spinner->GetSelectedIndex(), 1);

    config._woodenBoardByDefault = true;
    bus.Post(kEventWoodenBoardToggled, nullptr);
    EXPECT_EQ(spinner->GetStrip()->GetSubviewCount(), 1);
}

}  // namespace
