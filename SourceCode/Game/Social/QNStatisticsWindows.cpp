/*
 * Creates the statistics windows and registers their makers, so the GUI manager can open them
 * through function pointers. Each maker runs BuildUI before it hands over a match record.
 */
#include "QNStatisticsWindows.h"

#include "QNGUIManager.h"
#include "QNInternetStatistics.h"
#include "QNLocalStatistics.h"
#include "QNPreviewStatistics.h"
#include "QNResetStatistics.h"

void RegisterStatisticsWindows()
{
    _QNGUIManager::SetStatisticsFactories(&MakeStatisticsWindow, &MakePreviewStatisticsWindow);
    _QNBaseWindow::SetWindowFactory(kWindowResetStatistics, &_QNResetStatistics::Create);
}

// Kind 4 opens the local window as kind 0 and shares its last match, 0. Kind 1 takes match 1, and
// every other kind except 2 takes match 3.
_QNBaseScrollWindow* MakeStatisticsWindow(int kind, int tab)
{
    _QNBaseStatistics* window = nullptr;
    if (kind == 3)
        window = new _QNInternetStatistics(tab);
    else
        window = new _QNLocalStatistics(kind == 4 ? 0 : kind, tab);
    window->BuildUI();
    // A nearby match (kind 2) keeps no record: its window never shows another match's.
    if (kind != 2)
        window->SetLastMatchFromStore(kind == 0 || kind == 4 ? 0 : (kind == 1 ? 1 : 3));
    return window;
}

_QNBaseScrollWindow* MakePreviewStatisticsWindow(_QNMatchStatistics* record)
{
    auto* window = new _QNPreviewStatistics();
    window->BuildUI();
    window->SetLastMatch(record);
    return window;
}
