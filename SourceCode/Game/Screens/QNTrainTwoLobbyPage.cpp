/*
 * Extends the common training page with a button that opens the search for nearby players. The
 * base rows are built first, because the new button takes its position from the statistics button.
 */
#include "QNTrainTwoLobbyPage.h"

#include "QNBaseWindow.h"
#include "QNGUIManager.h"
#include "QNGUIVBox.h"
#include "QNGameMode.h"
#include "QNGreenButton.h"
#include "QNScreensCommon.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>

using screens::ByDevice;

_QNTrainTwoLobbyPage::_QNTrainTwoLobbyPage() : _QNBaseTrainLobbyPage(_QNGameMode::Hotseat, 1)
{
}

void _QNTrainTwoLobbyPage::Build()
{
    BuildRows("HotseatGame");
    // The nearby player search stands under the statistics button.
    _searchButton = new _QNGreenButton(kGreenMenu | kGreenLookDisabled);
    _searchButton->SetText(screens::Text("PlayerSearch"), 1, 1);
    _searchButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNTrainTwoLobbyPage>(this, &_QNTrainTwoLobbyPage::OnSearchTapped));
    const _QNGreenButton* statistics = GetStatisticsButton();
    // With the statistics button at 300, 40 high and a gap of 10, the search button lands at 350.
    const float y = statistics->GetMarginY() + statistics->GetHeight() + ByDevice(10.0f, 20.0f);
    _searchButton->SetPosition(std::floor((_scroll->GetUsableWidth() - _searchButton->GetWidth()) / 2.0f), y);
    _scroll->AddSubview(_searchButton);
    // The rows fixed the content's size: it grows by the new button.
    const float bottom = y + _searchButton->GetHeight() + ByDevice(10.0f, 20.0f);
    // The content only ever grows here: without the new height the button could lie beyond the
    // scrollable area, and a content already taller is kept.
    _scroll->SetContentSize(_scroll->GetWidth(), std::max(_scroll->GetContentHeight(), bottom));
}

bool _QNTrainTwoLobbyPage::OnSearchTapped(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->OpenWindow(kWindowBluetoothTable, nullptr);
    return true;
}
