# The real game in a real X server: each scenario starts the built `kobi` in
# its own Xvfb, drives it with xdotool and checks its Print Screen shots and
# its settings file. Needs Xvfb, xdotool and Python 3 (standard library only).
if(KOBI_SDL AND KOBI_TESTS)
  find_package(Python3 COMPONENTS Interpreter)
  find_program(KOBI_XVFB Xvfb)
  find_program(KOBI_XDOTOOL xdotool)
  if(Python3_Interpreter_FOUND AND KOBI_XVFB AND KOBI_XDOTOOL)
    foreach(scenario menu colours games low-score save lost-display message-exits stdio second-copy
                   sound-device fullscreen pointer window-shows-page window hostile-limits
                   replay-round-trip replay-refused best-time-replay best-time-killed record-refused
                   replay-leaves-nothing unused-libraries)
      add_test(NAME kobi_e2e_${scenario}
               COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/run_e2e.py
                       --kobi $<TARGET_FILE:kobi> --data ${KOBI_DATA_FILES} ${scenario})
      set_tests_properties(kobi_e2e_${scenario} PROPERTIES TIMEOUT 90 LABELS e2e)
    endforeach()
    # Speech: --speak=text on stdout, a speech-dispatcher of the test's own
    # receiving the text, the fallback to text when none answers, a stdout
    # and speech servers that stall, and a replay said.
    foreach(scenario text by-ear dispatcher fallback stalled-pipe silent-server server-falls-silent replay)
      add_test(NAME kobi_e2e_speech_${scenario}
               COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/speech_e2e.py
                       --kobi $<TARGET_FILE:kobi> --data ${KOBI_DATA_FILES} ${scenario})
      set_tests_properties(kobi_e2e_speech_${scenario} PROPERTIES TIMEOUT 200 LABELS e2e
                           SKIP_REGULAR_EXPRESSION "SKIPPED: ")
    endforeach()
    # The gamepad's tests again with SDL on a real X server, where the wait
    # sleeps on the X connection, which a controller's input never reaches.
    add_test(NAME kobi_e2e_gamepad_on_x11
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.py
                     $<TARGET_FILE:kobi_sdl_tests> --gtest_filter=SdlGamepadTest.*)
    set_tests_properties(kobi_e2e_gamepad_on_x11 PROPERTIES TIMEOUT 90 LABELS e2e
                         ENVIRONMENT "SDL_AUDIODRIVER=dummy")
    # The mouse buttons from SDL's events, which the dummy driver never gives.
    add_test(NAME kobi_e2e_mouse_on_x11
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.py
                     $<TARGET_FILE:kobi_sdl_tests> --gtest_filter=SdlMouseOnX11Test.*)
    set_tests_properties(kobi_e2e_mouse_on_x11 PROPERTIES TIMEOUT 90 LABELS e2e
                         ENVIRONMENT "SDL_AUDIODRIVER=dummy" FAIL_REGULAR_EXPRESSION "SKIPPED")
  elseif(DEFINED ENV{CI})
    message(FATAL_ERROR "The end-to-end tests need Python 3, Xvfb and xdotool")
  else()
    message(WARNING "Python 3, Xvfb or xdotool missing: the end-to-end tests are left out")
  endif()
endif()

# The installed game on a Wayland compositor: a headless sway of the test's
# own, run as an unprivileged user, keys by wtype and pictures by grim.
if(KOBI_SDL AND KOBI_TESTS)
  find_program(KOBI_SWAY sway)
  find_program(KOBI_WTYPE wtype)
  find_program(KOBI_GRIM grim)
  if(Python3_Interpreter_FOUND AND KOBI_SWAY AND KOBI_WTYPE AND KOBI_GRIM)
    add_test(NAME kobi_e2e_wayland
             COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/wayland_e2e.py
                     --cmake ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR})
    set_tests_properties(kobi_e2e_wayland PROPERTIES TIMEOUT 90 LABELS e2e SKIP_REGULAR_EXPRESSION "SKIPPED: ")
  elseif(DEFINED ENV{CI})
    message(FATAL_ERROR "The Wayland end-to-end test needs Python 3, sway, wtype and grim")
  else()
    message(WARNING "Python 3, sway, wtype or grim missing: the Wayland end-to-end test is left out")
  endif()
endif()

# The real game with no desktop to open its window on.
if(KOBI_SDL AND KOBI_TESTS)
  add_test(NAME kobi_e2e_no_window
           COMMAND ${CMAKE_COMMAND} -DKOBI=$<TARGET_FILE:kobi> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/no-window
                   -P ${CMAKE_CURRENT_LIST_DIR}/no_window.cmake)
  set_tests_properties(kobi_e2e_no_window PROPERTIES TIMEOUT 90 LABELS e2e
                       SKIP_REGULAR_EXPRESSION "KOBI-CHECK-SKIPPED")
endif()
