/*
 * Sizes a counter's text box to its number: the constructor picks phone or tablet metrics and the
 * frame, and SetCount caps, measures and resizes.
 */
#include "QNBadge.h"

#include "DeviceClass.h"
#include "QNFormat.h"

#include <algorithm>
#include <cmath>

_QNBadge::_QNBadge()
{
    const bool tablet = DeviceClassFlags & kDeviceClassTablet;
    _frameMargins[0] = _frameMargins[1] = 0.0f;
    SetFont("2", tablet ? 22 : 12);
    _minimumSize[0] = tablet ? 42.0f : 21.0f;
    _minimumSize[1] = tablet ? 31.0f : 16.0f;
    _QNStretchedImageDescription frame;
    frame.kind = _QNStretchedImageDescription::kHorizontal;
    frame.SetImage("green_badge.png");
    frame.leftWidth = tablet ? 16.0f : 9.0f;
    frame.middleWidth = tablet ? 9.0f : 3.0f;
    frame.rightWidth = tablet ? 16.0f : 9.0f;
    frame.height = _minimumSize[1];
    SetBackground(frame);
    SetHorizontalAlignment(1);
    SetVerticalAlignment(1);
    SetColor(255, 255, 255, 255);
    // Comes last because SetCount measures with the font and minimum size set above.
    SetCount(0);
}

void _QNBadge::SetCount(int count)
{
    _count = std::min(count, 999);
    QNOwnedText text = FormatInt(_count, "%i");
    _QNTextMetrics metrics;
    MeasureText(metrics, text.get(), _font, _currentFontSize, kLineBreakWord, true, 9999.0f, 9999.0f, 0.0f, 0.0f);
    // On a phone half is trunc(10.5) = 10: text 8 wide keeps the minimum 21, text 15 wide gives
    // 25.
    float half = std::trunc(_minimumSize[0] * 0.5f);
    float width = metrics.width > half ? metrics.width + half : _minimumSize[0];
    SetText(text.get());
    SetSize(width, _minimumSize[1]);
}
