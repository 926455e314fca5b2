/*
 * Refreshes the advertisement when one exists, then lays the help view over a background filling
 * the screen.
 */
#include "QNHelpScreen.h"

#include "QNAdvertisement.h"
#include "QNBackground.h"
#include "QNHelp.h"

void _QNHelpScreen::BuildUI()
{
    if (g_QNAdvertisement != nullptr)
        g_QNAdvertisement->Refresh();
    auto* background = new _QNBackground();
    AddSubview(background);
    background->FillParent();
    _help = new _QNHelp();
    AddSubview(_help);
}
