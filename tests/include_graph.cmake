# tools/include-graph refuses what the map does not allow: copies of the
# sources with one bad include planted in each, and a small tree whose
# folders include each other in a ring.
file(REMOVE_RECURSE ${WORK})

function(run_tool tree)
  execute_process(COMMAND ${SOURCE}/tools/include-graph ${tree} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  set(status ${status} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# A copy of the sources and the map with each line given added to the file
# before it (file, line, file, line...): the tool must fail on it and say
# `expected`.
file(COPY ${SOURCE}/ DESTINATION ${WORK}/sources FILES_MATCHING PATTERN "*.cpp" PATTERN "*.h" PATTERN "*.c"
     PATTERN "DEVELOPERS.md" PATTERN "build*" EXCLUDE PATTERN ".git" EXCLUDE PATTERN "node_modules" EXCLUDE
     PATTERN "obj-*" EXCLUDE)
run_tool(${WORK}/sources)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the unchanged copy fails, so the cases below prove nothing:\n${out}")
endif()
function(expect_refused name expected)
  set(tree ${WORK}/${name})
  file(COPY ${WORK}/sources/ DESTINATION ${tree})
  set(planted ${ARGN})
  while(planted)
    list(POP_FRONT planted file line)
    get_filename_component(folder ${tree}/${file} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(APPEND ${tree}/${file} "${line}\n")
  endwhile()
  run_tool(${tree})
  if(status EQUAL 0 OR NOT out MATCHES "${expected}")
    message(FATAL_ERROR "${name}: status ${status}, wanted a failure saying '${expected}':\n${out}")
  endif()
  file(REMOVE_RECURSE ${tree})
endfunction()

expect_refused(down-the-table "not in the map: game -> sdl \\(1 include\\)" game/board.h "#include \"sdl/options.h\"")
expect_refused(up-but-not-named "not in the map: display -> game" display/display.h "#include \"game/session.h\"")
expect_refused(sdl-outside-sdl "not in the map: web -> <SDL>" web/web_platform.cpp "#include <SDL.h>")
expect_refused(sdl-in-the-tests "not in the map: tests -> <SDL>" tests/host_test.cpp "#include <SDL.h>")
expect_refused(own-tests-beyond-their-folder "not in the map: platform/tests -> sdl"
               platform/tests/scaler_test.cpp "#include \"sdl/options.h\"")
expect_refused(no-row "newfolder/ has sources but no row" newfolder/thing.cpp "#include \"platform/platform.h\"")
# Folders that may include anything can still make a ring, which only the
# ring's own check sees.
expect_refused(ring-of-anything "folders include each other: (tests -> tools -> tests|tools -> tests -> tools)"
               tools/planted.h "#include \"tests/support/file_bytes.h\""
               tests/support/planted.h "#include \"tools/planted.h\"")

# Three folders in a ring, each allowed by its row: the map's order and the
# ring are both refused.
set(ring ${WORK}/ring)
file(WRITE ${ring}/DEVELOPERS.md "## The map\n\n| Folder | What | May include |\n|---|---|---|\n"
     "| `a/` | one | `c/` |\n| `b/` | two | `a/` |\n| `c/` | three | `b/` |\n")
file(WRITE ${ring}/a/a.h "#include \"c/c.h\"\n")
file(WRITE ${ring}/b/b.h "#include \"a/a.h\"\n")
file(WRITE ${ring}/c/c.h "#include \"b/b.h\"\n")
run_tool(${ring})
if(status EQUAL 0 OR NOT out MATCHES "folders include each other: ([abc]) -> [abc] -> [abc] -> ([abc])"
   OR NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2 OR NOT out MATCHES "the map lets a/ include c/, which is not above it")
  message(FATAL_ERROR "ring: status ${status}:\n${out}")
endif()
