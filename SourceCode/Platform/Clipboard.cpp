/*
 * Hands text to SDL's clipboard, checking first for a null text and an uninitialised video
 * subsystem.
 */
#include "Clipboard.h"

#include "QNLog.h"

#include <SDL.h>

bool CopyTextToClipboard(const char* text)
{
    if (text == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_SetClipboardText(text) != 0)
    {
        _QNLog::Instance().Write(_QNLog::Warning, "The text could not be put on the clipboard");
        return false;
    }
    return true;
}
