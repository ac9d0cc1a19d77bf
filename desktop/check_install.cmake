# Installs the build into a new, empty prefix and checks that a desktop
# gets everything it needs from it: the game, its files, the desktop entry
# pointing at the game, the icon in every size, the metainfo and the
# manual page; then starts the entry's command without a desktop, which
# must still set up the player's data directory before the game gives up.
#
# cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DICON_SIZES=... -DBINDIR=...
#       -DDATADIR=... -DDATA_SUBDIR=... -DMANDIR=... -DDOCDIR=...
#       -P check_install.cmake

cmake_minimum_required(VERSION 3.20)

set(problems "")
macro(problem text)
  string(APPEND problems "\n  ${text}")
endmacro()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed (${status}):\n${errors}")
endif()

set(game "${PREFIX}/${BINDIR}/kobi")
set(desktop_file "${PREFIX}/${DATADIR}/applications/${APP_ID}.desktop")
set(expected
  "${game}"
  "${PREFIX}/${DATADIR}/${DATA_SUBDIR}/kobi4.dat"
  "${PREFIX}/${DATADIR}/${DATA_SUBDIR}/cat7.kbi"
  "${PREFIX}/${DATADIR}/${DATA_SUBDIR}/tail11.kbi"
  "${PREFIX}/${DATADIR}/${DATA_SUBDIR}/tail22.kbi"
  "${desktop_file}"
  "${PREFIX}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml"
  "${PREFIX}/${MANDIR}/man6/kobi.6"
  "${PREFIX}/${DOCDIR}/kobi-screenshot.png")
foreach(size IN LISTS ICON_SIZES)
  list(APPEND expected "${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS "${file}")
    problem("missing: ${file}")
  endif()
endforeach()
if(EXISTS "${game}")
  execute_process(COMMAND test -x "${game}" RESULT_VARIABLE not_executable)
  if(not_executable)
    problem("not executable: ${game}")
  endif()
endif()

# The entry: the game by its installed path, and the id everywhere.
if(EXISTS "${desktop_file}")
  file(STRINGS "${desktop_file}" lines)
  foreach(key_value "Exec=${game}" "TryExec=${game}" "Icon=${APP_ID}" "StartupWMClass=${APP_ID}"
                    "Categories=Game;LogicGame;" "Type=Application")
    if(NOT key_value IN_LIST lines)
      problem("${desktop_file} lacks the line ${key_value}")
    endif()
  endforeach()
endif()

# Each icon is a square RGBA PNG of its size: the IHDR chunk holds width,
# height, bit depth and colour type from byte 16 on.
foreach(size IN LISTS ICON_SIZES)
  set(icon "${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
  if(EXISTS "${icon}")
    file(READ "${icon}" header LIMIT 26 HEX)
    math(EXPR side_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${side_hex}" 2 -1 side_hex)
    string(LENGTH "${side_hex}" digits)
    while(digits LESS 8)
      string(PREPEND side_hex "0")
      math(EXPR digits "${digits} + 1")
    endwhile()
    string(TOLOWER "89504e470d0a1a0a0000000d49484452${side_hex}${side_hex}0806" wanted)
    if(NOT header STREQUAL wanted)
      problem("${icon} is not a ${size} x ${size} RGBA PNG (header ${header})")
    endif()
  endif()
endforeach()

# The entry's command without a desktop: the game prepares the data
# directory, the game finds no display and says so. SDL is held to X11,
# which then cannot be reached, so that no other video driver can start.
if(EXISTS "${game}")
  set(data_home "${PREFIX}-data-home")
  file(REMOVE_RECURSE "${data_home}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=x11
            "XDG_DATA_HOME=${data_home}" "XDG_CONFIG_HOME=${data_home}/config" "${game}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said TIMEOUT 30)
  if(NOT status EQUAL 1 OR NOT said MATCHES "KOBI cannot open its window")
    problem("the game without a desktop ended with ${status}, saying: ${said}")
  endif()
  foreach(name kobi4.dat cat7.kbi tail11.kbi tail22.kbi)
    if(NOT EXISTS "${data_home}/kobi/${name}")
      problem("the game did not copy ${name} into ${data_home}/kobi")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${data_home}")
endif()

if(problems)
  message(FATAL_ERROR "The installation in ${PREFIX} is not complete:${problems}")
endif()
message(STATUS "The installation in ${PREFIX} is complete")
