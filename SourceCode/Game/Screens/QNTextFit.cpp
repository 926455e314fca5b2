/*
 * Fits a text into a text box by cutting it in the box's own font.
 */
#include "QNTextFit.h"

#include "QNGUITextBox.h"

#include <algorithm>

void ShowShortened(_QNGUITextBox* box, const char* text, float width)
{
    // Room left over by a caller's layout can be zero or negative.
    width = std::max(width, 1.0f);
    box->SetSize(width, box->GetHeight());
    QNOwnedText shortened = _QNGUITextBox::TruncateText(text, box->GetFont(), box->GetFontSize(), kLineBreakGlyph, false,
                                                        "...", width, 9999.0f, 0.0f, 0.0f);
    box->SetText(shortened ? shortened.get() : "");
}
