#pragma once

class _QNGUIButton;

// The top panel of the full-screen pages (lobby, bulletin board): its picture for the device's
// aspect class, and its tab buttons: a shine with an icon shown on the selected tab only, and a
// caption with the tab's icon left of it.

const char* TopPanelPicture();

// Makes the button a tab of the panel's size for the device, touchable, its look unselected; the
// caller places it.
void FillTopPanelTab(_QNGUIButton* tab, const char* caption, const char* icon);
// The selected tab shows its shine, a white caption and is scaled to 1.2; the icon is replaced.
void SetTopPanelTabLook(_QNGUIButton* tab, bool selected, const char* icon);
