#pragma once
// The game's picture on its window (_NET_WM_ICON on X11), so the task bar and the window switcher
// show it from the first start, run from the build or installed, with or without the desktop entry.

#include <string>

struct SDL_Window;

// The icon the build renders from our own art, beside the packaged assets.
std::string WindowIconPath();
// Sets the PNG at the path as the window's icon; false (logged) when it cannot be read, and the
// window keeps what it had.
bool SetWindowIcon(SDL_Window* window, const std::string& path);
