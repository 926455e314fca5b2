# Runs at install time: the desktop entry names the installed program by its absolute path, so the
# entry starts the game from any prefix, on the PATH or not.
# Needs VELMORA_DESKTOP_SOURCE (the entry with @VELMORA_PROGRAM@) and VELMORA_DESKTOP_WORK (a folder).
file(READ "${VELMORA_DESKTOP_SOURCE}" entry)
string(REPLACE "@VELMORA_PROGRAM@" "${CMAKE_INSTALL_PREFIX}/bin/velmora" entry "${entry}")
file(WRITE "${VELMORA_DESKTOP_WORK}/velmora.desktop" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${VELMORA_DESKTOP_WORK}/velmora.desktop")
