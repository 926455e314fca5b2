#pragma once

class _QNGUITextBox;

// Shows the text on one line in `width`: as it is when it fits, else cut with an ellipsis. The box
// takes that width. Server names in lists go through here, so none runs over its neighbours.
void ShowShortened(_QNGUITextBox* box, const char* text, float width);
