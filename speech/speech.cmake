# The announcements for players who cannot see the screen, shared by the
# desktop game and the web page. speech-dispatcher's client library gives
# the desktop its voice; without it (and on the web) a voice is never found.
file(GLOB KOBI_SPEECH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM KOBI_SPEECH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/speech_dispatcher.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/no_speech_dispatcher.cpp)
add_library(kobi_speech STATIC ${KOBI_SPEECH_SOURCES})
target_link_libraries(kobi_speech PUBLIC kobi_core kobi_platform)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT EMSCRIPTEN)
  pkg_check_modules(SPEECHD IMPORTED_TARGET speech-dispatcher)
endif()
if(SPEECHD_FOUND)
  target_sources(kobi_speech PRIVATE ${CMAKE_CURRENT_LIST_DIR}/speech_dispatcher.cpp)
  target_link_libraries(kobi_speech PRIVATE PkgConfig::SPEECHD)
else()
  message(STATUS "libspeechd not found: --speak writes text (install libspeechd-dev for a voice)")
  target_sources(kobi_speech PRIVATE ${CMAKE_CURRENT_LIST_DIR}/no_speech_dispatcher.cpp)
endif()
