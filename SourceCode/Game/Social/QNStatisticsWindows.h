#pragma once

class _QNBaseScrollWindow;
class _QNMatchStatistics;

// Gives the GUI manager the statistics windows and the window factory the reset window (type 9).
void RegisterStatisticsWindows();
// The manager's makers: kind 3 the online window, any other a local one (4 counts as 0), each with
// the store's last match of that kind; the preview window with the watched match's record.
_QNBaseScrollWindow* MakeStatisticsWindow(int kind, int tab);
_QNBaseScrollWindow* MakePreviewStatisticsWindow(_QNMatchStatistics* record);
