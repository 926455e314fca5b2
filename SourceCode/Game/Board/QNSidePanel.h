#pragma once

class _QNGUIComponent;

// What the two side panels of the board screen share.

// The wooden backdrop stretched over the panel and, above it, the content container (enabled,
// filling the panel), which is returned.
_QNGUIComponent* AddPanelBackdrop(_QNGUIComponent& panel);
// The soft shadow a side panel casts along its edge next to the board (kLayoutLeft or kLayoutRight
// of the panel): darkest on that edge, clear 6 (phone) / 12 (tablet) units in.
void AddPanelShadow(_QNGUIComponent& panel, int edge);
// Shows or hides the content container, fading over 0.35 s when `fade` is set; nothing when the
// state stays as it is.
void ShowPanelContent(_QNGUIComponent& container, bool& shown, bool show, bool fade);
