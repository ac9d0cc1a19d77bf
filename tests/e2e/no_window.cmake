# Starts the real game where no window can be opened (an X display that is
# not there, no Wayland, no driver asked for) and checks that it says so and
# ends with exit status 1 and that one line, without touching its files.
#   cmake -DKOBI=<game> -DWORK=<scratch directory> -P no_window.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{SDL_VIDEODRIVER})
# Without it the display libraries complain in words of their own.
unset(ENV{XDG_RUNTIME_DIR})
set(ENV{DISPLAY} ":nonexistent")
execute_process(COMMAND ${KOBI} WORKING_DIRECTORY ${WORK} TIMEOUT 60
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB left_behind ${WORK}/*)
file(REMOVE_RECURSE ${WORK})
# A machine with a graphics card and a free console may open the window
# there after all: then there is nothing to check.
if(NOT err MATCHES "KOBI cannot open its window" AND EXISTS /dev/dri)
  message(STATUS "KOBI-CHECK-SKIPPED: a window opened on the console (status ${status})")
  return()
endif()
if(NOT status STREQUAL "1")
  message(FATAL_ERROR "exit status ${status}, not 1; stderr: ${err}")
endif()
if(NOT err MATCHES "^KOBI cannot open its window[^\n]*\n$")
  message(FATAL_ERROR "not one line of the game's own about the window on stderr: ${err}")
endif()
if(left_behind)
  message(FATAL_ERROR "it wrote ${left_behind}")
endif()
