/*
 * Runs the specialised text boxes in one small scene and checks the text they show and the actions
 * they trigger. Animated and counting boxes are stepped through their own Update, while the
 * countdown advances through the timer manager that the fixture publishes in a global. Opened
 * links end in a launcher that records argument lists and starts no program. The hypertext fixture
 * builds on the first one and turns glyph indices into touch points, so its tests can tap a word
 * by position.
 */
#include "LinkOpener.h"
#include "QNBadge.h"
#include "QNCallback.h"
#include "QNGUIAnimatedTextBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUILinkTextBox.h"
#include "QNGUINumberTextBox.h"
#include "QNTimerBox.h"
#include "QNTimerManager.h"
#include "TextFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Null gets a visible text of its own, because building a std::string from a null pointer is
// undefined.
std::string Shown(const _QNGUITextBox* box)
{
    return box->GetText() ? box->GetText() : "(null)";
}

struct Family : ::testing::Test
{
    TextScene scene{400, 200, false, 1};
    _QNTimerManager timers;
    std::vector<std::vector<std::string>> launched;

    void SetUp() override
    {
        ASSERT_TRUE(scene.host.Ok()) << scene.host.Error();
        ASSERT_TRUE(scene.loaded);
        g_QNTimerManager = &timers;
        SetLinkLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override
    {
        // The launcher captured this fixture, so it is reset before the fixture is destroyed.
        SetLinkLauncher({});
        // Boxes go while the timer manager is still set, since a dying box cancels its running
        // countdown.
        scene.host.Root().RemoveAllSubviews(true);
        g_QNTimerManager = nullptr;
    }
    template <class Box>
    Box* Add(Box* box)
    {
        scene.host.Root().AddSubview(box);
        return box;
    }
    // Counts invocations of a plain callback.
    struct Counter
    {
        int calls = 0;
        void* last = nullptr;
        void Hit(void* argument)
        {
            ++calls;
            last = argument;
        }
    };
};

TEST_F(Family, AnimatedTextGrowsItsSuffixEveryStepAndFreezesWhenDisabled)
{
    auto* box = Add(new _QNGUIAnimatedTextBox());
    box->SetFont("1", 14);
    box->SetSize(200, 20);
    box->SetText("Waiting");
    box->SetSuffix("...");
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i)
    {
        box->Update(0.31f);
        seen.push_back(Shown(box));
    }
    // Three dots make four states: one, two, three, none, then one again.
    EXPECT_EQ(seen, (std::vector<std::string>{"Waiting.", "Waiting..", "Waiting...", "Waiting", "Waiting."}));
    box->SetEnabled(false);
    // One second would be three steps at the pace above, so unchanged text shows that the box is
    // frozen.
    box->Update(1.0f);
    EXPECT_EQ(Shown(box), "Waiting.");
}

TEST_F(Family, BadgeCapsItsCountAndKeepsItsMinimumWidth)
{
    auto* badge = Add(new _QNBadge());
    badge->SetCount(1234);
    EXPECT_EQ(badge->GetCount(), 999);
    EXPECT_EQ(Shown(badge), "999");
    EXPECT_GT(badge->GetWidth(), 21.0f);  // wider than the minimum: text width + 10
    badge->SetCount(5);
    EXPECT_EQ(Shown(badge), "5");
    EXPECT_EQ(badge->GetWidth(), 21.0f);
    EXPECT_EQ(badge->GetHeight(), 16.0f);
}

TEST_F(Family, NumberCountsTowardsItsTargetAndFillsOnlyCheckedFormats)
{
    auto* box = Add(new _QNGUINumberTextBox());
    EXPECT_EQ(Shown(box), "0");
    box->SetValue(100, true);
    box->Update(1.0f);
    EXPECT_NEAR(box->GetShownValue(), 30.3, 0.1);
    EXPECT_EQ(Shown(box), "30");
    // 30.3 after one second fits a steady climb of 3.3 s to 100; 1 + 2.35 = 3.35 s is just past
    // that.
    box->Update(2.35f);
    EXPECT_EQ(Shown(box), "100");
    box->SetValue(5, false);
    EXPECT_EQ(Shown(box), "5");
    // Of these formats only the one with a single %i is filled in; the others appear as written,
    // and the empty one gives the bare number.
    struct Case
    {
        const char* format;
        const char* shown;
    } cases[] = {{"%i coins", "5 coins"}, {"%s coins", "%s coins"}, {"%n", "%n"}, {"%i %i", "%i %i"}, {"", "5"}};
    for (const Case& c : cases)
    {
        box->SetFormat(c.format);
        box->SetValue(5, false);
        EXPECT_EQ(Shown(box), c.shown) << c.format;
    }
}

TEST_F(Family, CountdownShowsItsModesAndFinishesOnce)
{
    auto* box = Add(new _QNTimerBox());
    // 90061 s is 1 day, 1 hour, 1 minute and 1 second. Mode 0 drops the day and shows the rest;
    // mode 1 shows minutes and seconds, so 3660 s, which is 61 minutes, reads 01:00; mode 2 puts
    // words into the format, here days and hours, or seconds alone.
    struct Case
    {
        float seconds;
        int mode;
        const char* format;
        const char* shown;
    } cases[] = {
        {90061, 0, nullptr, "01:01:01"},
        {3599, 1, nullptr, "59:59"},
        {3660, 1, nullptr, "01:00"},
        {90061, 2, "Ends in %s", "Ends in 1 days 1 hours"},
        {45, 2, "%s left", "45 seconds left"},
        {45, 2, "%d %s", "%d %s"},  // a format from a pack that does not match: shown as written
    };
    for (const Case& c : cases)
    {
        box->StartCountdown(c.seconds, c.mode, c.format);
        EXPECT_EQ(Shown(box), c.shown) << c.seconds << " mode " << c.mode;
    }
    Counter counter;
    box->SetFinishCallback(new _QNDefaultCallback<Counter>(&counter, &Counter::Hit));
    box->StartCountdown(2.5f, 1, nullptr);
    EXPECT_EQ(Shown(box), "00:02");
    // The half second is cut from the display but still counts: at 2.02 s of 2.5 s there is time
    // left, and the third tick, at 3.03 s, finishes.
    for (int i = 0; i < 2; ++i)
        timers.Update(1.01f);
    EXPECT_EQ(counter.calls, 0);
    timers.Update(1.01f);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.last, box);
    EXPECT_EQ(Shown(box), "00:00");
    for (int i = 0; i < 3; ++i)
        timers.Update(1.01f);
    EXPECT_EQ(counter.calls, 1);
    // Nothing starts for zero seconds; a box dying with a running countdown cancels it.
    box->StartCountdown(0, 1, nullptr);
    EXPECT_EQ(Shown(box), "00:00");
    box->StartCountdown(10, 1, nullptr);
    box->RemoveFromParent();
    delete box;
    timers.Update(1.01f);
}

TEST_F(Family, LinkTextBoxOpensMailForAnAddressAndTheBrowserForAWebLink)
{
    auto* link = Add(new _QNGUILinkTextBox());
    _QNInputManager::Touch touch;
    // An empty argv means nothing may be launched: the file link is refused, though the touch
    // itself is still handled.
    struct Case
    {
        const char* link;
        std::vector<std::string> argv;
    } cases[] = {
        {"support@velmora.example", {"xdg-open", "mailto:support@velmora.example"}},
        {"https://velmora.example/rules", {"xdg-open", "https://velmora.example/rules"}},
        {"https://velmora.example/@news", {"xdg-open", "https://velmora.example/@news"}},  // no mail for a URL with "@"
        {"file:///etc/passwd", {}},
    };
    for (const Case& c : cases)
    {
        launched.clear();
        link->SetLink(c.link);
        link->OnTouchDown(&touch);
        EXPECT_EQ(link->GetState(), 1);
        EXPECT_TRUE(link->OnTouchUpInside(&touch));
        EXPECT_EQ(link->GetState(), 0);
        if (c.argv.empty())
            EXPECT_TRUE(launched.empty()) << c.link;
        else
            EXPECT_EQ(launched, std::vector<std::vector<std::string>>{c.argv}) << c.link;
    }
}

struct HyperText : Family
{
    _QNGUIHyperTextBox* box = nullptr;
    Counter counter;
    void SetUp() override
    {
        Family::SetUp();
        box = Add(new _QNGUIHyperTextBox());
        box->SetFont("1", 20);
        box->SetSize(380, 30);
        box->SetPosition(10, 10);
        box->SetLinkCallback(new _QNDefaultCallback<Counter>(&counter, &Counter::Hit));
        // The braces, the targets and each closing # drop out of the plain text, so glyph indices
        // count in "See rules or mail or site."
        box->SetText("See {#rules}rules# or {a@b.co}mail# or {https://x.org}site#.");
        scene.host.Frame();
    }
    // The local point at the middle of a plain-text glyph's left half.
    std::pair<float, float> PointAt(int glyphIndex)
    {
        _QNTextMetrics m;
        std::string plain = box->GetText();
        // The width of the text before the glyph gives its left edge; with nothing before it x
        // stays 0. The size 20 used to measure has to match SetFont in SetUp, or the points miss
        // their glyphs.
        QNOwnedText head = Utf8Substring(plain.c_str(), 0, glyphIndex);
        float x = 0;
        if (head)
        {
            _QNGUITextBox::MeasureText(m, head.get(), box->GetFont(), 20, 2, false, 9999, 9999, 0, 0);
            x = m.width;
        }
        return {x + 2.0f, 10.0f};
    }
    bool Tap(int glyphIndex)
    {
        auto [x, y] = PointAt(glyphIndex);
        _QNInputManager::Touch touch;
        // Touches use scene coordinates, and the box sits at (10, 10).
        touch.startX = touch.x = x + 10;
        touch.startY = touch.y = y + 10;
        if (!box->OnTouchDown(&touch))
            return false;
        return box->OnTouchUpInside(&touch);
    }
};

TEST_F(HyperText, ShowsThePlainTextWithOneOverlayPerLink)
{
    EXPECT_EQ(Shown(box), "See rules or mail or site.");
    ASSERT_EQ(box->GetLinks().size(), 3u);
    EXPECT_EQ(box->GetLinks()[0].target, "#rules");
    EXPECT_EQ(box->GetLinks()[0].shownStart, 4);
    EXPECT_EQ(box->GetLinks()[0].shownLength, 5);
    EXPECT_EQ(box->GetLinks()[2].shownStart, 21);
    EXPECT_EQ(box->GetSubviewCount(), 3);
    EXPECT_EQ(box->GetQuads().size(), 26u - 5 - 4 - 4);  // link glyphs and blanks are not the box's
    QNOwnedText plain = _QNGUIHyperTextBox::GetPlainText("{x}open", box->GetFont());
    EXPECT_STREQ(plain.get(), "{x}open");  // no closing "#": the markup stays
    EXPECT_EQ(_QNGUIHyperTextBox::GetPlainText(nullptr, box->GetFont()), nullptr);
}

TEST_F(HyperText, TapsGoToTheCallbackTheMailComposerOrTheBrowser)
{
    // Glyph 5 lies in rules, 14 in mail and 22 in site; the # target goes to the callback and adds
    // no launch.
    EXPECT_TRUE(Tap(5));
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.last, box);
    EXPECT_TRUE(Tap(14));
    EXPECT_TRUE(Tap(22));
    EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", "mailto:a@b.co"}, {"xdg-open", "https://x.org"}}));
    EXPECT_FALSE(Tap(1));  // plain text
    EXPECT_EQ(box->GetPressedLink(), nullptr);
}

TEST_F(HyperText, FindLinkAtLeavesTheGlyphAfterALinkOut)
{
    auto [x, y] = PointAt(8);  // the last glyph of "rules"
    EXPECT_EQ(box->FindLinkAt(x, y), 0);
    auto [nx, ny] = PointAt(9);  // its right half leads to the blank after it
    // nx is 2 past the end of "rules", so nx - 3 is still 1 inside the final s. That right half
    // already counts as the next glyph, the blank, and so gives no link.
    EXPECT_EQ(box->FindLinkAt(nx - 3.0f, ny), -1);
    // A touch that starts on a link and moves off it releases it; lifting then does nothing.
    _QNInputManager::Touch touch;
    touch.startX = touch.x = PointAt(5).first + 10;
    touch.startY = touch.y = 20;
    ASSERT_TRUE(box->OnTouchDown(&touch));
    // Only the current point moves, onto the first e of See; the start stays on the link.
    touch.x = PointAt(1).first + 10;
    box->OnTouchMovedInside(&touch);
    EXPECT_EQ(box->GetPressedLink(), nullptr);
    EXPECT_FALSE(box->OnTouchUpInside(&touch));
    EXPECT_EQ(counter.calls, 0);
}

}  // namespace
