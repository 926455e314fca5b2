/*
 * Runs the launch screen against scripted downloads and checks its path through numbered states:
 * progress, failure, retry, and the switch to the menu. Tests change the script's fields, post the
 * matching bus event and then read the screen, as the event is what makes it look at the values
 * again. Delays are pinned by waiting just short of them and then just past. The second fixture
 * does the same for the rotating tips, with the random draw replaced by a fixed one.
 */
#include "MenuScene.h"

#include "QNEventId.h"

#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"
#include "QNLaunchScreen.h"
#include "QNLoadingView.h"
#include "QNFormat.h"
#include "QNTips.h"

#include <map>
#include <set>
#include <string>

namespace {

// The downloads as a script: what they report and what the screen asked of them.
struct ScriptedDownloads : _QNDownloads
{
    bool complete = false;
    long long done = 0, total = 0;
    int retries = 0;
    bool internet = true;
    int starts = 0;
    // One entry per Retry call, holding its `fresh` argument: false when the screen retries by
    // itself, true when the player asks.
    std::vector<bool> retriesAsked;
    bool IsComplete() const override { return complete; }
    long long GetDone() const override { return done; }
    long long GetTotal() const override { return total; }
    int GetRetries() const override { return retries; }
    void Start() override { ++starts; }
    void Retry(bool fresh) override { retriesAsked.push_back(fresh); }
    bool IsInternetAvailable() const override { return internet; }
};

// A localisation table of our own, looked up by key.
std::map<std::string, std::string> g_texts;
// The pointer belongs to the string in the map and holds only until that entry is changed; a
// missing key gives null.
const char* Lookup(const char* key)
{
    const auto it = g_texts.find(key);
    return it == g_texts.end() ? nullptr : it->second.c_str();
}

class LaunchTest : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        // Both replacements have to be in place before the launch screen is created. The fixed
        // draw keeps its tips the same in each run.
        _QNLaunchScreen::SetDownloads(&downloads);
        _QNTips::SetDraw(&DrawFirst);
    }
    void TearDown() override
    {
        // `downloads` is a member of this fixture, so the screen's pointer to it is withdrawn
        // before it is destroyed.
        _QNLaunchScreen::SetDownloads(nullptr);
        _QNTips::SetDraw(nullptr);
        MenuScene::TearDown();
    }
    static int DrawFirst(int) { return 0; }

    // Returns null when the current screen is not the launch screen, which is why callers assert
    // on the result.
    _QNLaunchScreen* StartLaunch()
    {
        manager->SwitchScreen(kScreenLaunch);
        Frames(1);
        return dynamic_cast<_QNLaunchScreen*>(manager->GetScreen());
    }
    std::string Status(_QNLaunchScreen* screen)
    {
        const char* text = screen->GetStatusText()->GetText();
        return text ? text : "";
    }

    ScriptedDownloads downloads;
};

TEST_F(LaunchTest, CompletePacksGoToTheMenuATenthOfASecondLater)
{
    downloads.complete = true;
    // The first screen shows at once: status 1, then at once 6, with nothing to download.
    manager->SwitchScreen(kScreenLaunch);
    auto* screen = dynamic_cast<_QNLaunchScreen*>(manager->GetScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetStatus(), 6);
    EXPECT_EQ(downloads.starts, 0);
    Wait(0.05f, 0.01f);
    // A second report within the wait starts the wait again: one switch only.
    bus.Post(kEventNothingToDownload, nullptr);
    // This is 0.13 seconds after the first report but 0.08 after the second, so a wait that had
    // not started again would already have switched. The next 0.03 bring it to 0.11.
    Wait(0.08f, 0.01f);
    EXPECT_EQ(manager->_pendingKind, kScreenNone);
    Wait(0.03f, 0.01f);
    EXPECT_EQ(manager->_pendingKind, kScreenMenu);
    // Leaving the launch screen shows a plain black cover.
    ASSERT_NE(manager->GetLoadingView(), nullptr);
    // The loop ends at the first null subview, so every child of the cover is checked.
    for (int i = 0; _QNGUIComponent* child = manager->GetLoadingView()->GetSubview(i); ++i)
        EXPECT_FALSE(child->_visible) << i;
    Wait(1.0f);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
}

TEST_F(LaunchTest, ProgressShowsMegabytesAndTheBarPart)
{
    g_texts = {{"DownloadResourceText1", "Checking"}, {"DownloadResourceText2", "%.1f of %.1f MB"}};
    SetTextLookup(&Lookup);
    _QNLaunchScreen* screen = StartLaunch();
    ASSERT_NE(screen, nullptr);
    Wait(0.7f);
    EXPECT_EQ(downloads.starts, 1);
    EXPECT_EQ(Status(screen), "Checking");
    EXPECT_FALSE(screen->GetProgressFrame()->_visible);

    downloads.done = 1572864;
    downloads.total = 3145728;
    bus.Post(kEventDownloadProgress, nullptr);
    EXPECT_EQ(screen->GetStatus(), 2);
    // 1572864 bytes divided by 1048576 is 1.5, and 3145728 is 3.0, which also makes the bar's part
    // one half.
    EXPECT_EQ(Status(screen), "1.5 of 3.0 MB");
    EXPECT_TRUE(screen->GetProgressFrame()->_visible);
    const float* rect = screen->GetBar()->GetTextureRect();
    // The texture is cut to the same part as the bar's width, so the picture is revealed and not
    // squeezed.
    EXPECT_FLOAT_EQ(rect[2] - rect[0], 0.5f * 1.0f);
    EXPECT_FLOAT_EQ(screen->GetBar()->GetWidth(), 0.5f * screen->GetBarContainer()->GetWidth());
    EXPECT_FLOAT_EQ(screen->GetBar()->GetHeight(), screen->GetBarContainer()->GetHeight());

    // A total of 0 changes the text only.
    downloads.done = 10;
    downloads.total = 0;
    bus.Post(kEventDownloadProgress, nullptr);
    EXPECT_EQ(Status(screen), "0.0 of 0.0 MB");
    // The width is still the half from the report before; a total of 0 must not reach the
    // division.
    EXPECT_FLOAT_EQ(screen->GetBar()->GetWidth(), 0.5f * screen->GetBarContainer()->GetWidth());

    // A template that does not match its values is shown unfilled, never passed to printf.
    g_texts["DownloadResourceText2"] = "%s of %n";
    bus.Post(kEventDownloadProgress, nullptr);
    EXPECT_EQ(Status(screen), "%s of %n");
    SetTextLookup(nullptr);
}

TEST_F(LaunchTest, FailuresRetryOnceByThemselvesThenAskThePlayer)
{
    _QNLaunchScreen* screen = StartLaunch();
    ASSERT_NE(screen, nullptr);
    Wait(0.7f);
    // Return does nothing while the retry button is hidden.
    Key(kKeyReturn);
    EXPECT_TRUE(downloads.retriesAsked.empty());

    // With internet, 0 or 1 retries so far give status 3 and an automatic retry; 2 give status 5
    // and the button. Without internet the button comes at once with status 4, whatever the count.
    // The "no internet" case must stay last, because the Return check below needs its button.
    struct Case
    {
        const char* what;
        bool internet;
        int retries;
        int status;
        bool button;
    } cases[] = {
        {"first failure", true, 0, 3, false},
        {"failure after one retry", true, 1, 3, false},
        {"failure after two retries", true, 2, 5, true},
        {"no internet", false, 0, 4, true},
    };
    for (const Case& c : cases)
    {
        // The screen is shared by all cases, so what the one before left behind is cleared first.
        screen->GetRetryButton()->_visible = false;
        downloads.retriesAsked.clear();
        downloads.internet = c.internet;
        downloads.retries = c.retries;
        bus.Post(kEventDownloadFailed, nullptr);
        EXPECT_EQ(screen->GetStatus(), c.status) << c.what;
        EXPECT_EQ(screen->GetRetryButton()->_visible, c.button) << c.what;
        EXPECT_FALSE(screen->GetProgressFrame()->_visible) << c.what;
        // Nothing at 2.9 seconds and a retry by 3.1 pins the delay at about 3 seconds.
        Wait(2.9f);
        EXPECT_TRUE(downloads.retriesAsked.empty()) << c.what;
        Wait(0.2f);
        if (c.button)
            EXPECT_TRUE(downloads.retriesAsked.empty()) << c.what;
        else
        {
            EXPECT_EQ(downloads.retriesAsked, std::vector<bool>{false}) << c.what;
            EXPECT_EQ(screen->GetStatus(), 1) << c.what;
        }
    }
    // With the button shown, Return taps it: a fresh start.
    downloads.retriesAsked.clear();
    Key(kKeyReturn);
    EXPECT_EQ(downloads.retriesAsked, std::vector<bool>{true});
    EXPECT_EQ(screen->GetStatus(), 1);
    EXPECT_FALSE(screen->GetRetryButton()->_visible);
    // The first Return hid the button, so the second one must not ask for another retry.
    Key(kKeyReturn);
    EXPECT_EQ(downloads.retriesAsked.size(), 1u);
}

TEST_F(LaunchTest, OtherSwitchesShowThePandaAndTheCaption)
{
    // Without automatic login the menu comes up first, so this switch is not the one at the start
    // of the game.
    config._autoLogin = false;
    StartMenu();
    manager->SwitchScreen(kScreenLaunch);
    Frames(1);
    ASSERT_NE(manager->GetLoadingView(), nullptr);
    int shown = 0;
    for (int i = 0; _QNGUIComponent* child = manager->GetLoadingView()->GetSubview(i); ++i)
        shown += child->_visible ? 1 : 0;
    // Exactly two children show, the panda and the caption; when leaving the launch screen it is
    // none.
    EXPECT_EQ(shown, 2);
}

class TipsTest : public MenuScene
{
public:
    void TearDown() override
    {
        _QNTips::SetDraw(nullptr);
        MenuScene::TearDown();
    }
    static int s_draw;
    // Gives a repeatable index below `size`, which must not be 0. Sizes 17, 16, 15 and 14 in turn
    // give 0, 7, 14 and 7, as 21 % 14 is 7.
    static int DrawScripted(int size) { return (s_draw++ * 7) % size; }
    static std::string Shown(_QNTips& tips)
    {
        const char* text = tips.GetText()->GetText();
        return text ? text : "";
    }
};
int TipsTest::s_draw = 0;

TEST_F(TipsTest, TipZeroFirstThenEveryTipOnceEveryTwentySeconds)
{
    _QNTips::SetDraw(&DrawScripted);
    auto* tips = new _QNTips();
    tips->SetSize(300, 60);
    ui.gui->Append(tips, kLayerScreen);
    EXPECT_EQ(Shown(*tips), "Tip0");
    // Without Start the first tip stays.
    Wait(45.0f, 0.25f);
    EXPECT_EQ(Shown(*tips), "Tip0");

    tips->Start();
    // 19.5 seconds stay short of the first change and the 0.75 below pass it at 20.25; each
    // further 20 seconds then holds exactly one change.
    Wait(19.5f, 0.25f);
    EXPECT_EQ(Shown(*tips), "Tip0");
    std::set<std::string> seen;
    for (int change = 1; change <= _QNTips::kTipCount; ++change)
    {
        Wait(change == 1 ? 0.75f : 20.0f, 0.25f);
        const std::string tip = Shown(*tips);
        EXPECT_NE(tip, "Tip0");
        // The insert fails on a tip already seen, so all 17 changes must bring different ones,
        // none of them Tip0.
        EXPECT_TRUE(seen.insert(tip).second) << "repeated " << tip;
    }
    EXPECT_EQ(seen.size(), 17u);
    EXPECT_TRUE(tips->GetPool().empty());
    // The 18th change refills the pool and takes one of it.
    Wait(20.0f, 0.25f);
    EXPECT_NE(Shown(*tips), "Tip0");
    // A refilled pool of 17 less the tip just taken leaves 16.
    EXPECT_EQ(tips->GetPool().size(), 16u);
}

}  // namespace
