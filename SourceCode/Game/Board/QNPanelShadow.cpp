/*
 * Lays a narrow strip with a black gradient over one side edge of a panel, at the panel's height.
 */
#include "QNPanelShadow.h"

#include "QNDevicePair.h"
#include "QNGUIComponent.h"

void AddPanelShadow(_QNGUIComponent& panel, int edge)
{
    const bool left = edge == kLayoutLeft;
    auto* shadow = new _QNGUIComponent;
    shadow->SetSize(TabletOrPhone(12.0f, 6.0f), panel.GetHeight());
    shadow->SetAlignment((left ? kLayoutLeft : kLayoutRight) | kLayoutTop | kLayoutBottom, 0, 0);
    // Corners: top-left, bottom-left, top-right, bottom-right.
    const float dark = 120.0f;
    const float near = left ? dark : 0.0f;
    const float far = left ? 0.0f : dark;
    // For kLayoutLeft near is 120 and far 0: both left corners are dark and the strip clears
    // toward the right.
    const float colours[16] = {0, 0, 0, near, 0, 0, 0, near, 0, 0, 0, far, 0, 0, 0, far};
    shadow->SetCornerColors(colours);
    panel.AddSubview(shadow);
}
