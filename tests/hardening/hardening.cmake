# The soak of random play and the faults at save time, as ordinary tests;
# with clang and KOBI_FUZZ, the fuzz targets for the files the game reads.
# tests/hardening/run builds these again under the sanitizers.

if(KOBI_TESTS)
  # Saves the settings over and over, for the test that kills it mid-save.
  add_executable(kobi_save_loop tests/hardening/save_loop.cpp)
  target_link_libraries(kobi_save_loop PRIVATE kobi_core)

  add_executable(kobi_hardening_tests tests/hardening/soak_test.cpp tests/hardening/faults_test.cpp)
  target_link_libraries(kobi_hardening_tests PRIVATE kobi_headless GTest::gtest GTest::gtest_main)
  add_dependencies(kobi_hardening_tests kobi_pictures kobi_save_loop)
  target_compile_definitions(kobi_hardening_tests PRIVATE
    KOBI_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    KOBI_PICTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/data"
    KOBI_SAVE_LOOP="$<TARGET_FILE:kobi_save_loop>")
  gtest_discover_tests(kobi_hardening_tests DISCOVERY_TIMEOUT 60)
endif()

option(KOBI_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(KOBI_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KOBI_FUZZ needs clang++ (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}")
  endif()
  foreach(reader settings picture replay)
    add_executable(kobi_fuzz_${reader} tests/hardening/fuzz_${reader}.cpp)
    target_link_libraries(kobi_fuzz_${reader} PRIVATE kobi_core kobi_replay)
    target_compile_options(kobi_fuzz_${reader} PRIVATE -fsanitize=fuzzer)
    target_link_options(kobi_fuzz_${reader} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
