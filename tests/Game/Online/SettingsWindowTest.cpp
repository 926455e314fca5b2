/*
 * Opens the online game settings over chosen lists of offered and enabled variants, taps their
 * boxes and up buttons, and checks the rows, the stored options and the options file. A tap that
 * changes the enabled list is expected to store it and post one change event, while the bet lock
 * is saved without that event. The tests compare the event count before and after a tap, since the
 * counter keeps running from SetUp on.
 */
#include "OnlineScene.h"

#include "QNCheckBox.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The online game settings, opened from the quick page's settings button.
class SettingsWindow : public OnlineScene
{
protected:
    void SetUp() override
    {
        OnlineScene::SetUp();
        // The counter lives in a std::map, whose elements stay in place when others are added, so
        // the pointer holds for the whole test.
        announced = &Count(kEventQuickGameChoicesChanged);
        page = OpenQuickPage();
        ASSERT_NE(page, nullptr);
        SendLobbyState({1, 5});
    }

    // The window over the offered and enabled lists given.
    _QNInternetPrefsWindow* Open(std::vector<int> offered, std::vector<int> enabled)
    {
        // An open window would keep rows made from the older lists. After this call a window or
        // row from an earlier Open must not be used again.
        Manager().DestroyWindow(kWindowInternetPrefs);
        ui.config._quickGameVariants = std::move(offered);
        ui.config._enabledVariants = std::move(enabled);
        ui.TapOn(page->GetSettingsButton());
        Run(0.6);
        return dynamic_cast<_QNInternetPrefsWindow*>(Manager().FindWindow(kWindowInternetPrefs));
    }
    // The rows as they show: variant and checked.
    static std::vector<std::pair<int, bool>> Rows(const _QNInternetPrefsWindow& window)
    {
        std::vector<std::pair<int, bool>> rows;
        for (_QNGUIComponent* row : window.GetRows())
            rows.emplace_back(window.VariantOf(row), window.GetCheckBox(row)->IsChecked());
        return rows;
    }
    // Null when the variant has no row. Toggle passes the result straight on, so it may be called
    // only for an offered variant.
    _QNGUIComponent* RowOf(const _QNInternetPrefsWindow& window, int variant)
    {
        for (_QNGUIComponent* row : window.GetRows())
            if (window.VariantOf(row) == variant)
                return row;
        return nullptr;
    }
    void Toggle(_QNInternetPrefsWindow& window, int variant)
    {
        ui.TapOn(window.GetCheckBox(RowOf(window, variant))->GetBox());
        Run(0.1);
    }
    Bytes SavedOptions() const
    {
        // Reads the file as it is at this moment; the result is empty if it cannot be opened.
        std::ifstream in(_folder + "/config.bin", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    _QNQuickLobbyPage* page = nullptr;
    BusCount* announced = nullptr;
};

TEST_F(SettingsWindow, RowsShowThePreferredVariantsFirst)
{
    _QNInternetPrefsWindow* window = Open({0, 1, 5}, {5, 1});
    ASSERT_NE(window, nullptr);
    // The enabled variants come first in their stored order 5, 1; the offered but unchecked 0
    // follows.
    EXPECT_EQ(Rows(*window), (std::vector<std::pair<int, bool>>{{5, true}, {1, true}, {0, false}}));
    const std::vector<_QNGUIComponent*> rows = window->GetRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(window->GetUpButton(rows[i])->_visible, i != 0) << "the first row has no up button";
        // Rows stack without gaps: row 2 starts at twice the row height.
        EXPECT_FLOAT_EQ(rows[i]->GetMarginY(), static_cast<float>(i) * rows[0]->GetHeight());
    }
    EXPECT_STREQ(static_cast<_QNGUITextBox*>(window->GetCheckBox(rows[0])->GetLabel())->GetText(), "Nardegammon");
    // Every offered variant has its row, however many the server offers.
    window = Open({6, 4, 3, 2, 1, 0, 5}, {});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetRows().size(), 7u);
}

TEST_F(SettingsWindow, TheLastVariantAndNardeWithoutBackgammonStayChecked)
{
    struct Case
    {
        std::vector<int> offered, enabled;
        int tapped;
        std::vector<int> after;  // the enabled list once tapped
    };
    // Order matters in the results. Tapping 0 with {1} enabled appends 0 and then 5, giving {1, 0,
    // 5}; tapping 0 again removes both and leaves {1}. With {0, 5} the same tap would leave
    // nothing, so the list stays as it was.
    const Case cases[] = {
        {{1, 5}, {1}, 1, {1}},              // the only one: stays
        {{1, 5}, {1}, 5, {1, 5}},           // checking Nardegammon
        {{1, 5}, {1, 5}, 1, {5}},           // then either may go
        {{0, 1, 5}, {1}, 0, {1, 0, 5}},     // Narde brings Nardegammon
        {{0, 1, 5}, {0, 5}, 0, {0, 5}},     // Narde stays without Backgammon
        {{0, 1, 5}, {0, 5}, 5, {0}},        // Nardegammon goes alone
        {{0, 1, 5}, {1, 0, 5}, 0, {1}},     // Narde takes Nardegammon along
        {{0, 1, 5}, {0, 5, 1}, 1, {0, 5}},  // Backgammon may go while two stay
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.enabled) + " tap " + std::to_string(c.tapped));
        _QNInternetPrefsWindow* window = Open(c.offered, c.enabled);
        ASSERT_NE(window, nullptr);
        const int before = announced->count;
        Toggle(*window, c.tapped);
        EXPECT_EQ(ui.config._enabledVariants, c.after);
        // A refused tap must be silent: the event is expected only where the list differs from the
        // one before.
        EXPECT_EQ(announced->count - before, c.after == c.enabled ? 0 : 1);
        // The boxes must agree with the stored list, also after a refused tap. Comparing the count
        // with 1 also fails a checked variant that was stored twice.
        for (const auto& [variant, checked] : Rows(*window))
            EXPECT_EQ(checked, std::count(c.after.begin(), c.after.end(), variant) == 1) << variant;
    }
}

TEST_F(SettingsWindow, MovingUpStoresTheOrderAndSavesIt)
{
    _QNInternetPrefsWindow* window = Open({1, 5, 3}, {1, 5});
    ASSERT_NE(window, nullptr);
    const int before = announced->count;
    ui.TapOn(window->GetUpButton(RowOf(*window, 5)));
    Run(0.6);
    EXPECT_EQ(ui.config._enabledVariants, (std::vector<int>{5, 1}));
    // The rows began as 1, 5, 3; the move puts 5 on top and leaves the others in order.
    EXPECT_EQ(Rows(*window), (std::vector<std::pair<int, bool>>{{5, true}, {1, true}, {3, false}}));
    EXPECT_FALSE(window->GetUpButton(RowOf(*window, 5))->_visible);
    EXPECT_EQ(announced->count - before, 1);
    const Bytes saved = SavedOptions();
    // The length 2 and then the variants 5 and 1, looked for anywhere in the file.
    const Bytes field{0x02, 0x05, 0x01};
    EXPECT_NE(std::search(saved.begin(), saved.end(), field.begin(), field.end()), saved.end());
    // A new config object reads the file itself, so this proves the order was saved and not just
    // held in memory.
    _QNConfig reloaded;
    EXPECT_EQ(reloaded._enabledVariants, (std::vector<int>{5, 1}));

    // A variant not checked moves but is not stored.
    ui.TapOn(window->GetUpButton(RowOf(*window, 3)));
    Run(0.6);
    // One tap took 3 from the third row to the first: the up button moves a row to the top, not
    // one place up.
    EXPECT_EQ(Rows(*window).front().first, 3);
    EXPECT_EQ(ui.config._enabledVariants, (std::vector<int>{5, 1}));
}

TEST_F(SettingsWindow, TheBetLockIsSavedWithoutAnnouncingTheVariants)
{
    _QNInternetPrefsWindow* window = Open({1, 5}, {1});
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->GetBetLockBox()->IsChecked());
    const int before = announced->count;
    ui.TapOn(window->GetBetLockBox()->GetBox());
    Run(0.1);
    EXPECT_TRUE(ui.config._betLock);
    EXPECT_EQ(announced->count, before);
    // The temporary config is read from the file, independent of the one the window changed.
    EXPECT_TRUE(_QNConfig()._betLock) << "in the file at once";
    // The back button closes it.
    ui.TapOn(window->GetBackButton());
    Run(1.0);
    EXPECT_EQ(Manager().FindWindow(kWindowInternetPrefs), nullptr);
}

}  // namespace
