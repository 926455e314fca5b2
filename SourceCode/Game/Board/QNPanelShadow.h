#pragma once

class _QNGUIComponent;

// The soft shadow a side panel casts along its edge next to the board (kLayoutLeft or kLayoutRight
// of the panel): darkest on that edge, clear 6 (phone) / 12 (tablet) units in.
void AddPanelShadow(_QNGUIComponent& panel, int edge);
