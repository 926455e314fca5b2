#pragma once

// Gives the GUI manager the screens of the game: the menu, the board screen and the launch screen.
// The hook re-arms the engine's second start-up phase once the launch screen has every pack.
void RegisterGameScreens(void (*rearmStartup)() = nullptr);

// Runs the hook given at registration.
void RearmStartup();
