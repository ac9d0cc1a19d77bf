# The installed game's --data-dir, the data directory it prepares, and the
# options that need none: a scratch installation, run without a display.
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot install into ${prefix}")
endif()
set(game ${prefix}/bin/kobi)
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=x11
    XDG_DATA_HOME=${WORK}/data-home XDG_CONFIG_HOME=${WORK}/config)

function(run expected_status expected_stderr)
  execute_process(COMMAND ${no_display} ${game} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err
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
# Bad command lines: status 2 and the usage.
run(2 "option '--data-dir' requires an argument\nUsage: kobi" --mute --data-dir)
run(2 "needs a directory" --data-dir=)
run(2 "unrecognized option '--bogus'\nUsage: kobi" --bogus)
# A replay named from where the player is is found there, though the game runs
# in the data directory: this one is refused for what it holds, not as missing.
file(MAKE_DIRECTORY ${WORK}/here)
file(WRITE ${WORK}/here/bad.kobirec "not a replay\n")
foreach(spelling "--replay;bad.kobirec" "--replay=bad.kobirec")
  execute_process(COMMAND ${no_display} ${game} ${spelling} WORKING_DIRECTORY ${WORK}/here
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

# Thousands of arguments are taken in one go; the last --data-dir holds.
set(many "")
foreach(i RANGE 30000)
  list(APPEND many --mute)
endforeach()
file(REMOVE_RECURSE ${WORK}/many)
run(1 "KOBI cannot open its window" --data-dir ${WORK}/not-this ${many} "--data-dir" ${WORK}/many --mute)
if(NOT EXISTS ${WORK}/many/kobi4.dat OR EXISTS ${WORK}/not-this)
  message(FATAL_ERROR "kobi with many arguments: not prepared the last --data-dir")
endif()

# Without --data-dir the installed game plays in $XDG_DATA_HOME/kobi. The
# tree may be moved and the game reached through a link from elsewhere: it
# finds its shipped files from where it really lies. A file the player has
# is kept.
file(REMOVE_RECURSE ${WORK}/data-home ${WORK}/moved ${WORK}/links)
file(RENAME ${prefix} ${WORK}/moved)
file(MAKE_DIRECTORY ${WORK}/links ${WORK}/data-home/kobi)
file(CREATE_LINK ${WORK}/moved/bin/kobi ${WORK}/links/kobi SYMBOLIC)
file(WRITE ${WORK}/data-home/kobi/kobi4.dat "the player's own")
set(game ${WORK}/links/kobi)
run(1 "KOBI cannot open its window" --mute)
file(READ ${WORK}/data-home/kobi/kobi4.dat kept)
if(NOT kept STREQUAL "the player's own" OR NOT EXISTS ${WORK}/data-home/kobi/cat7.kbi)
  message(FATAL_ERROR "kobi through a link: the player's settings were replaced, or the pictures not copied")
endif()
# A data directory that cannot be made is said, and the game does not start.
file(REMOVE_RECURSE ${WORK}/data-home)
file(WRITE ${WORK}/data-home "a file in the way")
run(1 "^kobi: cannot create or write the data directory ${WORK}/data-home/kobi\n$" --mute)
