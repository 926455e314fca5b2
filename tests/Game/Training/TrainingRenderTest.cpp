#include "../ShownTexts.h"
#include "TrainingScene.h"

#include "QNFormat.h"
#include "QNComboBox.h"
#include "QNGUIVBox.h"
#include "QNPopover.h"

#include <map>
#include <string>

namespace {

// The two training pages drawn headless, top and scrolled to the end, compared with references
// looked at by eye.
class TrainingRender : public TrainingScene
{
public:
    explicit TrainingRender(bool tablet) : TrainingScene(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        TrainingScene::SetUp();
        SetTextLookup(&LookupEnglish);
    }
    void TearDown() override
    {
        SetTextLookup(nullptr);
        TrainingScene::TearDown();
    }

    // The picture, and the texts of the English table reading on what they are drawn on.
    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Training", name + "_" + _device, 8, 400);
        if (!picture)
            return picture;
        return ReadsWell(*ui.gui, ui.host.Render());
    }

    void DrawAll()
    {
        config._trainingVariant = 1;
        config._matchLength = 5;
        config._boardSkin = 2;
        config._aiLevel = 0;
        _QNBaseTrainLobbyPage* computer = OpenPage(_QNLobby::kComputer);
        ASSERT_NE(computer, nullptr);
        Wait(0.5f);
        EXPECT_TRUE(Shows("computer"));
        // The variants open over the page: on their own panel, each row readable.
        ui.TapOn(computer->GetVariantBox());
        Wait(0.5f);
        ASSERT_NE(manager->GetPopover(), nullptr);
        EXPECT_TRUE(Shows("computer_variants"));
        manager->HidePopover();
        Wait(0.5f);
        _QNGUIVBox* scroll = computer->GetScroll();
        scroll->SetContentOffset(0.0f, scroll->GetContentHeight() - scroll->GetHeight());
        Wait(0.5f);
        EXPECT_TRUE(Shows("computer_end"));

        // Tavla hides the cube; the two-player page has no level.
        config._trainingVariant = 4;
        ui.Restart();
        _QNBaseTrainLobbyPage* two = OpenPage(_QNLobby::kTwoPlayers);
        ASSERT_NE(two, nullptr);
        scroll = two->GetScroll();
        scroll->SetContentOffset(0.0f, scroll->GetContentHeight() - scroll->GetHeight());
        Wait(0.5f);
        EXPECT_TRUE(Shows("two_players_end"));
    }

private:
    std::string _device;
};

class PhoneRender : public TrainingRender
{
public:
    PhoneRender() : TrainingRender(false) {}
};

class TabletRender : public TrainingRender
{
public:
    TabletRender() : TrainingRender(true) {}
};

TEST_F(PhoneRender, TrainingPages)
{
    DrawAll();
}

TEST_F(TabletRender, TrainingPages)
{
    DrawAll();
}

}  // namespace
