# The desktop game on SDL2: the backend (every sdl/*.cpp but the entry) as
# one library, the game `kobi` from it and sdl/main.cpp, its installation, and
# the backend's own tests on SDL's dummy drivers.
find_package(SDL2 REQUIRED)
find_package(PNG REQUIRED)
# A replay's link is gzip-compressed by Debian's zlib, loaded when one is made.
find_package(ZLIB REQUIRED)
file(GLOB KOBI_SDL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM KOBI_SDL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
add_library(kobi_sdl STATIC ${KOBI_SDL_SOURCES})
# libpng's and zlib's headers only: the screenshots load the one when the
# first is taken, a replay's link the other when it is made.
target_link_libraries(kobi_sdl PUBLIC kobi_core kobi_platform kobi_speech SDL2::SDL2 ${CMAKE_DL_LIBS})
target_include_directories(kobi_sdl PRIVATE ${PNG_INCLUDE_DIRS} ${ZLIB_INCLUDE_DIRS})
target_compile_definitions(kobi_sdl PRIVATE ${PNG_DEFINITIONS})
target_compile_definitions(kobi_sdl PRIVATE KOBI_VERSION="${PROJECT_VERSION}")

add_executable(kobi ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(kobi PRIVATE kobi_sdl kobi_replay)
target_compile_definitions(kobi PRIVATE KOBI_VERSION="${PROJECT_VERSION}")
# Where the web page is published: `kobi --link` prints links to it.
set(KOBI_SITE_URL "" CACHE STRING "The web page's address, for the links of kobi --link")
target_compile_definitions(kobi PRIVATE KOBI_SITE_URL="${KOBI_SITE_URL}")
if(KOBI_STATIC_CXX_RUNTIME)
  target_link_options(kobi PRIVATE -static-libstdc++ -static-libgcc)
endif()
# What nothing calls is left out: most of the C++ runtime's locales and
# streams, which std::filesystem names but the game never runs. The game
# maps a third of the code it did, and keeps that much less in memory.
target_link_options(kobi PRIVATE -Wl,--gc-sections)
add_dependencies(kobi kobi_pictures)
include(GNUInstallDirs)
# Installed, the game finds its shipped files from where it lies, so the
# tree may be moved; it prepares the player's data directory itself.
set(KOBI_INSTALL_SHIPPED ${CMAKE_INSTALL_DATADIR}/${KOBI_DATA_SUBDIR})
target_compile_definitions(kobi PRIVATE KOBI_INSTALL_BINDIR="${CMAKE_INSTALL_BINDIR}"
                           KOBI_INSTALL_SHIPPED="${KOBI_INSTALL_SHIPPED}")
install(TARGETS kobi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KOBI_DATA_FILES} DESTINATION ${KOBI_INSTALL_SHIPPED})

if(KOBI_TESTS)
  file(GLOB KOBI_SDL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
  add_executable(kobi_sdl_tests ${KOBI_SDL_TEST_SOURCES})
  target_link_libraries(kobi_sdl_tests PRIVATE kobi_sdl kobi_replay PNG::PNG ZLIB::ZLIB GTest::gtest GTest::gtest_main)
  # The golden replays are played through the backend too.
  add_dependencies(kobi_sdl_tests kobi_pictures)
  target_compile_definitions(kobi_sdl_tests PRIVATE KOBI_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             KOBI_PICTURE_DIR="${CMAKE_BINARY_DIR}/data")
  gtest_discover_tests(kobi_sdl_tests DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  add_test(NAME kobi_command_line
    COMMAND ${CMAKE_COMMAND} -DKOBI=$<TARGET_FILE:kobi> -DMANUAL=${CMAKE_SOURCE_DIR}/desktop/kobi.6
            -DREADME=${CMAKE_SOURCE_DIR}/README.md -DDATA=${CMAKE_BINARY_DIR}/data
            -DGOLDEN=${CMAKE_SOURCE_DIR}/tests/replays -DWORK=${CMAKE_BINARY_DIR}/command-line
            -P ${CMAKE_SOURCE_DIR}/tests/command_line.cmake)
  add_test(NAME kobi_installed_data_directory
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_BINARY_DIR}/installed-check
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/tests/installed_game.cmake)
endif()
