#include "QNHelpScreen.h"

#include "QNBackground.h"
#include "QNHelp.h"

void _QNHelpScreen::BuildUI()
{
    // The advertisement state refreshes here with the advertising.
    auto* background = new _QNBackground();
    AddSubview(background);
    background->FillParent();
    _help = new _QNHelp();
    AddSubview(_help);
}
