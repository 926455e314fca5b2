# Installs the build into a fresh prefix, checks what landed there, and starts the installed game
# headless from a folder of its own, without VELMORA_* variables: it must find its packs itself.
# Usage: cmake -DBUILD=<build folder> -DWORK=<scratch folder> -P InstallRun.cmake
file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

foreach(name bin/velmora share/velmora/packlist~2x~ar169~phone.xml share/velmora/packlist~1x~ar43~tablet.xml
             share/velmora/sounds.xml share/velmora/window_icon.png share/applications/velmora.desktop)
  if(NOT EXISTS "${prefix}/${name}")
    message(FATAL_ERROR "${name} was not installed:\n${output}")
  endif()
endforeach()
# The icon at each size: a PNG whose header says that size.
foreach(size 48 128 256)
  set(icon "${prefix}/share/icons/hicolor/${size}x${size}/apps/velmora.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "no ${size} px icon at ${icon}")
  endif()
  file(READ "${icon}" header OFFSET 12 LIMIT 12 HEX)
  math(EXPR side "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REPLACE "0x" "" side "${side}")
  string(LENGTH "${side}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  if(NOT header STREQUAL "49484452${zeros}${side}${zeros}${side}")
    message(FATAL_ERROR "${icon} is not a ${size} x ${size} PNG (header ${header})")
  endif()
endforeach()
file(READ "${prefix}/share/applications/velmora.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=${prefix}/bin/velmora %u" "Icon=velmora"
    "MimeType=x-scheme-handler/velmora;")
  string(FIND "${entry}" "${line}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\":\n${entry}")
  endif()
endforeach()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${prefix}/share/applications/velmora.desktop"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "desktop-file-validate: ${output}")
  endif()
endif()

# The installed game, started from elsewhere with none of our variables.
file(MAKE_DIRECTORY "${WORK}/home")
set(ENV{HOME} "${WORK}/home")
foreach(variable VELMORA_ASSET_DIR VELMORA_DATA_DIR VELMORA_CACHE_DIR XDG_DATA_HOME XDG_CACHE_HOME)
  unset(ENV{${variable}})
endforeach()
set(ENV{ALSOFT_DRIVERS} "null")
execute_process(COMMAND "${prefix}/bin/velmora" --help
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
string(FIND "${output}" "packs   ${prefix}/share/velmora\n" at)
if(NOT result EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "the installed game does not look for its packs in ${prefix}/share/velmora:\n${output}${errors}")
endif()
execute_process(COMMAND "${prefix}/bin/velmora" --headless --frames 2 --screenshot "${WORK}/frame.png"
  WORKING_DIRECTORY "${WORK}/home" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
# A fresh start signs in automatically; there is no game server here, and the attempt says so.
string(REGEX REPLACE "velmora: WARNING: (!!! Connecting to server|\\[TCPClient\\] Connection lost: [^\n]*)\n" ""
  errors "${errors}")
if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT EXISTS "${WORK}/frame.png"
   OR NOT EXISTS "${WORK}/home/.local/share/velmora/config.bin")
  message(FATAL_ERROR "the installed game did not run headless with its packs (${result}):\n${output}${errors}")
endif()
# The same start without packs says so: the check above can fail.
set(ENV{VELMORA_ASSET_DIR} "${WORK}/empty")
execute_process(COMMAND "${prefix}/bin/velmora" --headless --frames 0
  WORKING_DIRECTORY "${WORK}/home" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
string(FIND "${errors}" "no packaged packs in ${WORK}/empty" at)
if(at LESS 0)
  message(FATAL_ERROR "a start without packs did not say so:\n${output}${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
