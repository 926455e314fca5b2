#pragma once

#include "QNLocalStatistics.h"

// The statistics of a match that was only watched: its last-match tab alone, without tab buttons
// and without Preview.
class _QNPreviewStatistics : public _QNLocalStatistics
{
public:
    _QNPreviewStatistics() : _QNLocalStatistics(1, kLastMatchTab) {}

    void ShowLastMatchTab() override;
};
