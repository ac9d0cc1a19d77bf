# KOBI on a Linux desktop: a menu entry, an icon drawn from the title cat,
# AppStream metadata with a screenshot and the manual page, installed with
# the game; and the tests that check a fresh installation of them with the
# freedesktop validators.

# The tool that draws the icons from the title cat: for the desktop, and on
# the host for the web page's manifest (./build-web asks for it without SDL).
option(KOBI_ICON_TOOL "Build kobi_make_icons without the SDL game (needs libpng)" OFF)
if(KOBI_SDL OR KOBI_ICON_TOOL)
  find_package(PNG REQUIRED)
  add_executable(kobi_make_icons ${CMAKE_CURRENT_LIST_DIR}/make_icons.cpp)
  target_link_libraries(kobi_make_icons PRIVATE kobi_core kobi_platform PNG::PNG)

  # The web page's icons: the sizes an installed web app is shown at.
  set(KOBI_WEB_ICON_SIZES 192 512)
  set(KOBI_WEB_ICONS "")
  foreach(size IN LISTS KOBI_WEB_ICON_SIZES)
    list(APPEND KOBI_WEB_ICONS ${CMAKE_CURRENT_BINARY_DIR}/web-icons/${size}x${size}/apps/kobi.png)
  endforeach()
  add_custom_command(OUTPUT ${KOBI_WEB_ICONS}
    COMMAND kobi_make_icons ${CMAKE_CURRENT_BINARY_DIR}/data/cat7.kbi ${CMAKE_CURRENT_BINARY_DIR}/web-icons
            kobi ${KOBI_WEB_ICON_SIZES}
    DEPENDS kobi_make_icons kobi_make_pictures
    COMMENT "Drawing the web page's icons from the title cat")
  add_custom_target(kobi_web_icons DEPENDS ${KOBI_WEB_ICONS})
  add_dependencies(kobi_web_icons kobi_pictures)
endif()

if(KOBI_SDL)
  # The application id is the window class the game gives its window. The
  # desktop file, the icon and the metainfo are named after it, so that a
  # desktop matches the running window to its entry and shows its icon.
  set(KOBI_WINDOW_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/sdl/sdl_window.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KOBI_WINDOW_SOURCE})
  file(READ ${KOBI_WINDOW_SOURCE} KOBI_WINDOW_SOURCE_TEXT)
  foreach(system X11 WAYLAND)
    if(NOT KOBI_WINDOW_SOURCE_TEXT MATCHES "setenv\\(\"SDL_VIDEO_${system}_WMCLASS\", \"([^\"]+)\"")
      message(FATAL_ERROR "sdl/sdl_window.cpp no longer sets SDL_VIDEO_${system}_WMCLASS, "
                          "which names the desktop files")
    endif()
    set(KOBI_WINDOW_CLASS_${system} ${CMAKE_MATCH_1})
  endforeach()
  if(NOT KOBI_WINDOW_CLASS_X11 STREQUAL KOBI_WINDOW_CLASS_WAYLAND)
    message(FATAL_ERROR "sdl/sdl_window.cpp gives the window two classes, "
                        "${KOBI_WINDOW_CLASS_X11} on X11 and ${KOBI_WINDOW_CLASS_WAYLAND} on Wayland")
  endif()
  set(KOBI_APP_ID ${KOBI_WINDOW_CLASS_X11})

  # AppStream wants a web address for the screenshot; the picture itself is
  # desktop/kobi-screenshot.png (the Print Screen shot of a game, scaled to
  # 4:3), installed with the documentation. The .invalid default never
  # resolves: set the address where the picture is published.
  set(KOBI_SCREENSHOT_URL "https://kobi.invalid/screenshots/kobi-screenshot.png"
      CACHE STRING "Web address of desktop/kobi-screenshot.png, for the AppStream metainfo")

  # The icon, from the title picture as the game draws it.
  set(KOBI_ICON_SIZES 16 24 32 48 64 128 256)
  set(KOBI_ICONS "")
  foreach(size IN LISTS KOBI_ICON_SIZES)
    set(icon ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/apps/${KOBI_APP_ID}.png)
    list(APPEND KOBI_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # The pictures come from kobi_pictures; depending on their drawing program
  # rather than on the files keeps their rule in that one target.
  add_custom_command(OUTPUT ${KOBI_ICONS}
    COMMAND kobi_make_icons ${CMAKE_CURRENT_BINARY_DIR}/data/cat7.kbi ${CMAKE_CURRENT_BINARY_DIR}/icons
            ${KOBI_APP_ID} ${KOBI_ICON_SIZES}
    DEPENDS kobi_make_icons kobi_make_pictures
    COMMENT "Drawing the desktop icon from the title cat")
  add_custom_target(kobi_icons ALL DEPENDS ${KOBI_ICONS})
  add_dependencies(kobi_icons kobi_pictures)

  set(KOBI_METAINFO ${CMAKE_CURRENT_BINARY_DIR}/desktop/${KOBI_APP_ID}.metainfo.xml)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kobi.metainfo.xml.in ${KOBI_METAINFO} @ONLY)
  install(FILES ${KOBI_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kobi-screenshot.png DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/kobi.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  # The desktop file names the game by its absolute path, which is known
  # only when installing (cmake --install --prefix), so it is written then.
  # A menu then finds the game whether or not the prefix's bin is on PATH.
  install(CODE "
    set(KOBI_APP_ID \"${KOBI_APP_ID}\")
    set(KOBI_DESKTOP_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/kobi.desktop.in\")
    set(KOBI_DESKTOP_STAGING \"${CMAKE_CURRENT_BINARY_DIR}/desktop/staging\")
    set(KOBI_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(KOBI_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
  install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_desktop_file.cmake)

  if(KOBI_TESTS)
    # The SDL tests look at the icons drawn.
    target_compile_definitions(kobi_sdl_tests PRIVATE KOBI_ICON_DIR="${CMAKE_CURRENT_BINARY_DIR}/icons")
    add_dependencies(kobi_sdl_tests kobi_icons)

    # A fresh installation, checked file by file, then with the validators.
    set(KOBI_CHECK_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/desktop/check-prefix)
    add_test(NAME kobi_desktop_install
      COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_CURRENT_BINARY_DIR} -DPREFIX=${KOBI_CHECK_PREFIX}
              -DAPP_ID=${KOBI_APP_ID} "-DICON_SIZES=${KOBI_ICON_SIZES}"
              -DBINDIR=${CMAKE_INSTALL_BINDIR}
              -DDATADIR=${CMAKE_INSTALL_DATADIR} -DDATA_SUBDIR=${KOBI_DATA_SUBDIR}
              -DMANDIR=${CMAKE_INSTALL_MANDIR}
              -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
              -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
    set_tests_properties(kobi_desktop_install PROPERTIES FIXTURES_SETUP kobi_desktop_prefix)

    find_program(KOBI_DESKTOP_FILE_VALIDATE desktop-file-validate)
    find_program(KOBI_APPSTREAMCLI appstreamcli)
    if(NOT KOBI_DESKTOP_FILE_VALIDATE)
      set(KOBI_DESKTOP_FILE_VALIDATE desktop-file-validate)  # fails, telling what is missing
    endif()
    if(NOT KOBI_APPSTREAMCLI)
      set(KOBI_APPSTREAMCLI appstreamcli)
    endif()
    add_test(NAME kobi_desktop_file_valid
      COMMAND ${KOBI_DESKTOP_FILE_VALIDATE}
              ${KOBI_CHECK_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/${KOBI_APP_ID}.desktop)
    # The validator's warnings and hints leave its exit status at 0.
    set_tests_properties(kobi_desktop_file_valid PROPERTIES
      FIXTURES_REQUIRED kobi_desktop_prefix FAIL_REGULAR_EXPRESSION "(error|warning|hint):")
    # The whole installed tree, so that the metainfo's launchable is checked
    # against the desktop file too; offline, and with one deliberate
    # exception: the id is the plain game name that the window class, the
    # command and the manual page share, since KOBI has no web domain to
    # build a reverse-domain id from.
    add_test(NAME kobi_metainfo_valid
      COMMAND ${KOBI_APPSTREAMCLI} validate-tree --no-net --pedantic --override=cid-desktopapp-is-not-rdns=info
              ${KOBI_CHECK_PREFIX})
    set_tests_properties(kobi_metainfo_valid PROPERTIES FIXTURES_REQUIRED kobi_desktop_prefix)

    # The manual page as man formats it, with every warning troff has.
    find_program(KOBI_GROFF groff)
    if(KOBI_GROFF)
      add_test(NAME kobi_manual_page COMMAND ${KOBI_GROFF} -man -ww -z -Tutf8 ${CMAKE_CURRENT_LIST_DIR}/kobi.6)
      set_tests_properties(kobi_manual_page PROPERTIES FAIL_REGULAR_EXPRESSION "warning|error")
    endif()
  endif()
endif()
