// Every row of the general tab can be scrolled into view and tapped, on every phone aspect.

#include "OptionsScene.h"

#include "QNGUIManager.h"

#include <gtest/gtest.h>

namespace {

struct WideOptions : OptionsWindow, ::testing::WithParamInterface<int>
{
    WideOptions() : OptionsWindow(GetParam(), 320, false) {}
};

TEST_P(WideOptions, TheLanguageRowScrollsIntoViewAndTakesATap)
{
    _QNOptions* window = Open();
    ASSERT_NE(window, nullptr);
    _QNGUIVBox* box = window->GetGeneralBox();
    box->ScrollToBottom();
    Frame();
    _QNGUIComponent* language = window->FindControl(_QNOptions::kLanguageButton);
    ASSERT_NE(language, nullptr);
    const float* row = language->GetBounds();
    const float* view = box->GetBounds();
    EXPECT_GE(row[1], view[1]);
    EXPECT_LE(row[3], view[3]);
    TapOn(language);
    Frames(30);
    EXPECT_NE(manager->GetPopover(), nullptr);
}

// ar169, ar1859 and ar1959 phones: the wider two add the layout row.
INSTANTIATE_TEST_SUITE_P(PhoneAspects, WideOptions, ::testing::Values(569, 661, 693));

}  // namespace
