#pragma once

// The desktop's clipboard (SDL's, which needs the window's video subsystem): false, logged, when
// the text could not be put there, e.g. in a headless run.
bool CopyTextToClipboard(const char* text);
