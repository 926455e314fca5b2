#pragma once

class _QNGUIComponent;

// Placement helpers: each puts the component on top of the anchor's parent's children, gives it
// the anchor's layout flags and places it next to the anchor, `dx` away across and `dy` down (or
// the other way round for the Above and Below forms), measured as the flags measure positions.
// The Centered forms also centre it on the anchor along the side. Nothing happens without a
// component, an anchor or an anchor's parent.
void PlaceLeftOf(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);
void PlaceLeftOfCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);
void PlaceRightOf(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);
void PlaceRightOfCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);
void PlaceBelow(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);
void PlaceBelowCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);
void PlaceAbove(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);
void PlaceAboveCentered(_QNGUIComponent* component, _QNGUIComponent* anchor, float dx, float dy);

// A short bounce: the component jumps to scale 1.05 and springs back to 1 over 0.5 s.
void PlayBounce(_QNGUIComponent* component);
