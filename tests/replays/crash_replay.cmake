# A crash leaves its replay: the probe's planted fault aborts a game; the
# replay written from the signal handler must be named on stderr, be whole,
# and abort again at the same moment when played.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/record ${WORK}/replay)
foreach(file IN LISTS DATA)
  file(COPY ${file} DESTINATION ${WORK}/record)
  file(COPY ${file} DESTINATION ${WORK}/replay)
endforeach()
execute_process(COMMAND ${PROBE} record ${WORK}/record RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status MATCHES "Child aborted|Subprocess aborted")
  message(FATAL_ERROR "the probe did not abort (${status}): ${err}")
endif()
file(GLOB crash ${WORK}/record/kobi-crash-*.kobirec)
list(LENGTH crash count)
if(NOT count EQUAL 1 OR NOT err MATCHES "the replay of the session so far is in [^\n]*kobi-crash-[0-9]+-[0-9]+\\.kobirec")
  message(FATAL_ERROR "no crash replay (${crash}) or stderr does not name it: ${err}")
endif()
string(REGEX MATCH "aborts at clock [0-9.]+" recorded "${err}")
file(READ ${crash} text)
if(NOT text MATCHES "^KOBI replay\n" OR NOT text MATCHES "\nstart menu\n" OR NOT text MATCHES "\nend\n$")
  message(FATAL_ERROR "the crash replay is not whole: ${crash}")
endif()
execute_process(COMMAND ${PROBE} replay ${crash} ${WORK}/replay RESULT_VARIABLE status ERROR_VARIABLE err)
string(REGEX MATCH "aborts at clock [0-9.]+" replayed "${err}")
if(NOT status MATCHES "Child aborted|Subprocess aborted" OR NOT replayed STREQUAL recorded OR recorded STREQUAL "")
  message(FATAL_ERROR "the crash replay did not abort as the session did (${status}): '${recorded}' then '${replayed}': ${err}")
endif()
message(STATUS "the crash replay ${crash} ${replayed}, as the session did")

# A crash where its replay cannot be written (here a file size limit, as a
# full disk) says so, and leaves no file that looks like a replay.
file(REMOVE_RECURSE ${WORK}/full)
file(MAKE_DIRECTORY ${WORK}/full)
foreach(file IN LISTS DATA)
  file(COPY ${file} DESTINATION ${WORK}/full)
endforeach()
execute_process(COMMAND sh -c "trap '' XFSZ; ulimit -f 0; exec \"$0\" record \"$1\"" ${PROBE} ${WORK}/full
                RESULT_VARIABLE status ERROR_VARIABLE err)
file(GLOB crash ${WORK}/full/kobi-crash-*)
if(NOT status MATCHES "Child aborted|Subprocess aborted|134" OR NOT crash STREQUAL ""
   OR NOT err MATCHES "its replay could not be written in [^\n]*full: the file size limit is reached\n"
   OR err MATCHES "the replay of the session so far is in")
  message(FATAL_ERROR "a crash with no room for its replay (${status}): files '${crash}', stderr '${err}'")
endif()
message(STATUS "a crash with no room for its replay says so and leaves no file")
