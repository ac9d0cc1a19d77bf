# The game's command line as a player meets it: a bad one is refused with
# status 2 and the usage on stderr before any window opens (no display is
# given, so a window would fail with status 1), and every option of --help is
# in the manual page and the README.
foreach(bad "--bogus" "--size;10x10" "--scale;blurry" "extra")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=SDL_VIDEODRIVER ${KOBI} ${bad}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^kobi: [^\n]+\nUsage: kobi ")
    message(FATAL_ERROR "kobi ${bad}: status ${status}, stdout '${out}', stderr '${err}'")
  endif()
endforeach()

# What was typed comes back with no byte a terminal would act on.
string(ASCII 27 escape)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                        ${KOBI} "--${escape}]2;owned"
                RESULT_VARIABLE status ERROR_VARIABLE err)
string(FIND "${err}" "${escape}" raw)
if(NOT status EQUAL 2 OR NOT raw EQUAL -1 OR NOT err MATCHES "^kobi: unrecognized option '--\\\\x1b]2;owned'\n")
  message(FATAL_ERROR "an option with an escape sequence: status ${status}, stderr '${err}'")
endif()

# A file named on the command line comes back escaped in every message.
foreach(option --record --replay --link)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                          ${KOBI} ${option} "/nonexistent/${escape}]2;owned.kobirec"
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  string(FIND "${err}" "${escape}" raw)
  if(NOT status EQUAL 1 OR NOT raw EQUAL -1 OR NOT err MATCHES "/nonexistent/\\\\x1b]2;owned.kobirec")
    message(FATAL_ERROR "kobi ${option} on a name with an escape sequence: status ${status}, stderr '${err}'")
  endif()
endforeach()

# A recording that could not be kept, or a replay that cannot be played, is
# refused before any window opens: status 1 and the file named.
foreach(bad "--record;/nonexistent/session.kobirec;No such file" "--replay;/nonexistent/a.kobirec;no such file")
  list(GET bad 1 file)
  list(GET bad 2 says)
  list(SUBLIST bad 0 2 args)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=SDL_VIDEODRIVER ${KOBI} ${args}
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err MATCHES "^kobi: [^\n]*${file}[^\n]*${says}")
    message(FATAL_ERROR "kobi ${args}: status ${status}, stderr '${err}'")
  endif()
endforeach()

# kobi --link: a replay's link on stdout, and a file that is not a replay
# refused with its name.
execute_process(COMMAND ${KOBI} --link ${GOLDEN}/won-easy.kobirec RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "#replay=[A-Za-z0-9_-]+\n$" OR NOT err STREQUAL "")
  message(FATAL_ERROR "kobi --link ${GOLDEN}/won-easy.kobirec: status ${status}, stdout '${out}', stderr '${err}'")
endif()
execute_process(COMMAND ${KOBI} --link ${MANUAL} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kobi: [^\n]*kobi.6: not a KOBI replay")
  message(FATAL_ERROR "kobi --link ${MANUAL}: status ${status}, stdout '${out}', stderr '${err}'")
endif()

# --verify plays a replay with no display at all and says what it holds on
# stdout, status 0 for a won game only; a damaged file is named on stderr.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(READ ${GOLDEN}/won-easy.kobirec won)
string(REPLACE "\nend\n" "\n17\nend\n" damaged "${won}")
file(WRITE ${WORK}/damaged.kobirec "${damaged}")
foreach(case "won-easy;0;^won Easy Game in [0-9]+ s, name Ann, [0-9-]+; 16 clicks, [0-9]+ keys, shortest gap between two [0-9]+ ms\n$"
             "lost-medium;1;^lost Intermediate Game after [0-9]+ s, [0-9-]+; 2 clicks, 1 key, shortest gap"
             "scores-reset-colours;1;^no game, ")
  list(GET case 0 name)
  list(GET case 1 expected_status)
  list(GET case 2 says)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
                          ${KOBI} --verify ${GOLDEN}/${name}.kobirec --data-dir ${DATA}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL expected_status OR NOT out MATCHES "${says}" OR NOT err STREQUAL "")
    message(FATAL_ERROR "kobi --verify ${name}: status ${status}, stdout '${out}', stderr '${err}'")
  endif()
endforeach()
execute_process(COMMAND ${KOBI} --verify ${WORK}/damaged.kobirec RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "^kobi: [^\n]*damaged.kobirec: line [0-9]+: more lines than")
  message(FATAL_ERROR "kobi --verify on a damaged file: status ${status}, stdout '${out}', stderr '${err}'")
endif()

execute_process(COMMAND ${KOBI} --help RESULT_VARIABLE status OUTPUT_VARIABLE usage ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "kobi --help: status ${status}, stderr '${err}'")
endif()
execute_process(COMMAND ${KOBI} --version RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^kobi [0-9.]+\n$")
  message(FATAL_ERROR "kobi --version: status ${status}, '${version}'")
endif()
# The short spellings of GNU programs.
foreach(short -h -V)
  execute_process(COMMAND ${KOBI} ${short} RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(short STREQUAL "-h")
    set(expected "${usage}")
  else()
    set(expected "${version}")
  endif()
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "kobi ${short}: status ${status}, '${out}'")
  endif()
endforeach()

file(READ ${MANUAL} manual)
file(READ ${README} readme)
string(REGEX MATCHALL "\n  --[a-z-]+" options "${usage}")
list(LENGTH options count)
if(count LESS 9)
  message(FATAL_ERROR "kobi --help lists ${count} options:\n${usage}")
endif()
foreach(option IN LISTS options)
  string(STRIP "${option}" option)
  string(REPLACE "-" "\\\\-" roff "${option}")
  if(NOT manual MATCHES "${roff}")
    message(FATAL_ERROR "${MANUAL} does not describe ${option}")
  endif()
  if(NOT readme MATCHES "`${option}[ `]")
    message(FATAL_ERROR "${README} does not describe ${option}")
  endif()
endforeach()
