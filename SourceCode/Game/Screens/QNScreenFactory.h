#pragma once

// Gives the GUI manager the screens of the game: the menu and the launch screen.
void RegisterGameScreens();
