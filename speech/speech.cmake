# The announcements for players who cannot see the screen, shared by the
# desktop game and the web page. On the desktop, text goes out on a thread
# of its own, and a voice comes from speech-dispatcher's client library,
# loaded only when a voice is asked for (its header gives the calls' types;
# without it a voice is never found). The web page has its live region.
set(KOBI_SPEECH_DESKTOP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_speech.cpp ${CMAKE_CURRENT_LIST_DIR}/speech_thread.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/speech_dispatcher.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/no_speech_dispatcher.cpp)
file(GLOB KOBI_SPEECH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM KOBI_SPEECH_SOURCES ${KOBI_SPEECH_DESKTOP_SOURCES})
add_library(kobi_speech STATIC ${KOBI_SPEECH_SOURCES})
target_link_libraries(kobi_speech PUBLIC kobi_core kobi_platform)
if(NOT EMSCRIPTEN)
  find_package(Threads REQUIRED)
  target_sources(kobi_speech PRIVATE ${CMAKE_CURRENT_LIST_DIR}/text_speech.cpp ${CMAKE_CURRENT_LIST_DIR}/speech_thread.cpp)
  target_link_libraries(kobi_speech PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(SPEECHD speech-dispatcher)
  endif()
  if(SPEECHD_FOUND)
    target_sources(kobi_speech PRIVATE ${CMAKE_CURRENT_LIST_DIR}/speech_dispatcher.cpp)
    target_include_directories(kobi_speech PRIVATE ${SPEECHD_INCLUDE_DIRS})
  else()
    message(STATUS "libspeechd-dev not found: --speak writes text (install libspeechd-dev for a voice)")
    target_sources(kobi_speech PRIVATE ${CMAKE_CURRENT_LIST_DIR}/no_speech_dispatcher.cpp)
  endif()
endif()
