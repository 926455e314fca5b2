/*
 * Runs the base tab first, then hides the tab buttons and Preview.
 */
#include "QNPreviewStatistics.h"

#include "QNGUIButton.h"

void _QNPreviewStatistics::ShowLastMatchTab()
{
    _QNBaseStatistics::ShowLastMatchTab();
    _lastMatchButton->_visible = false;
    _statisticsButton->_visible = false;
    _previewButton->_visible = false;
}
