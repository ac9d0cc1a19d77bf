# The installed launcher's own option, --data-dir, and the options it passes
# to the game: a scratch installation, run without a display.
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot install into ${prefix}")
endif()
set(launcher ${prefix}/bin/kobi)
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=x11
    XDG_DATA_HOME=${WORK}/data-home XDG_CONFIG_HOME=${WORK}/config)

function(run expected_status expected_stderr)
  execute_process(COMMAND ${no_display} ${launcher} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err
                  OUTPUT_VARIABLE out TIMEOUT 30)
  if(NOT status EQUAL expected_status OR NOT err MATCHES "${expected_stderr}")
    message(FATAL_ERROR "kobi ${ARGN}: status ${status} (expected ${expected_status}), stderr: ${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# Help and the version need no data directory, and prepare none.
run(0 "^$" --help)
if(NOT out MATCHES "--data-dir DIR" OR EXISTS ${WORK}/data-home)
  message(FATAL_ERROR "kobi --help: ${out}")
endif()
run(0 "^$" --vers)
foreach(short -h -V)
  run(0 "^$" ${short})
  if(out STREQUAL "" OR EXISTS ${WORK}/data-home)
    message(FATAL_ERROR "kobi ${short}: '${out}', or it prepared a data directory")
  endif()
endforeach()
# A replay's link, from where the player is, needs none either.
run(0 "^$" --link ${SOURCE_DIR}/tests/replays/won-easy.kobirec)
if(NOT out MATCHES "#replay=[A-Za-z0-9_-]+\n$" OR EXISTS ${WORK}/data-home)
  message(FATAL_ERROR "kobi --link: '${out}', or it prepared a data directory")
endif()
# Bad command lines: status 2 and the usage, from the launcher or the game.
run(2 "option '--data-dir' requires an argument\nUsage: kobi" --mute --data-dir)
run(2 "needs a directory" --data-dir=)
run(2 "unrecognized option '--bogus'\nUsage: kobi" --bogus)
# A replay named from where the player is is found there, though the game runs
# in the data directory: this one is refused for what it holds, not as missing.
file(MAKE_DIRECTORY ${WORK}/here)
file(WRITE ${WORK}/here/bad.kobirec "not a replay\n")
foreach(spelling "--replay;bad.kobirec" "--replay=bad.kobirec")
  execute_process(COMMAND ${no_display} ${launcher} ${spelling} WORKING_DIRECTORY ${WORK}/here
                  RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 30)
  if(NOT status EQUAL 1 OR NOT err MATCHES "kobi: ${WORK}/here/bad.kobirec: not a KOBI replay")
    message(FATAL_ERROR "kobi ${spelling}: status ${status}, stderr: ${err}")
  endif()
endforeach()
# --data-dir (or its abbreviation) is prepared and used instead of the default;
# the game then finds no display.
file(REMOVE_RECURSE ${WORK}/data-home)
foreach(spelling "--data-dir;${WORK}/mine" "--data=${WORK}/mine")
  file(REMOVE_RECURSE ${WORK}/mine)
  run(1 "KOBI cannot open its window" --mute ${spelling} --scale integer)
  foreach(name kobi4.dat cat7.kbi tail11.kbi tail22.kbi)
    if(NOT EXISTS ${WORK}/mine/${name})
      message(FATAL_ERROR "kobi ${spelling}: ${name} was not copied into ${WORK}/mine")
    endif()
  endforeach()
endforeach()
if(EXISTS ${WORK}/data-home)
  message(FATAL_ERROR "kobi --data-dir still prepared the default data directory")
endif()

# Thousands of arguments are looked at once each and handed on in one go: a
# launcher that rebuilt its list for each one would take minutes here, far
# beyond run()'s limit. The last --data-dir holds, as in the game.
set(many "")
foreach(i RANGE 30000)
  list(APPEND many --mute)
endforeach()
file(REMOVE_RECURSE ${WORK}/many)
run(1 "KOBI cannot open its window" --data-dir ${WORK}/not-this ${many} "--data-dir" ${WORK}/many --mute)
if(NOT EXISTS ${WORK}/many/kobi4.dat OR EXISTS ${WORK}/not-this)
  message(FATAL_ERROR "kobi with many arguments: not prepared the last --data-dir")
endif()
