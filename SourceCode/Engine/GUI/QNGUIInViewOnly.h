#pragma once

class _QNGUIComponent;

// For long lists (a thousand rows in a scrolling panel): an update of the list updates its
// children in view (not culled) and those whose own place is to be settled, and of the rest only a
// few in turn, so that a still list is all up to date within a few frames. Moving the list without
// resizing it lays no child out again. Off again when the list is destroyed.
void SetUpdateInViewOnly(_QNGUIComponent* list, bool on);
