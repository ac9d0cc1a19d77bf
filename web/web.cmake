# The web page: the game on Emscripten with its page, script, module,
# manifest, icons and service worker in ${CMAKE_BINARY_DIR}/site. The title
# pictures and the icons are drawn on the host, by kobi_make_pictures into
# KOBI_PICTURE_DIR and by kobi_make_icons into KOBI_ICON_DIR (./build-web
# does that).
set(KOBI_PICTURE_DIR "" CACHE PATH "Directory holding cat7.kbi, tail11.kbi and tail22.kbi")
set(KOBI_ICON_DIR "" CACHE PATH "Directory holding the web icons drawn by kobi_make_icons (<size>x<size>/apps/kobi.png)")
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KOBI_WEB needs the Emscripten toolchain: configure with emcmake cmake")
endif()
foreach(picture cat7.kbi tail11.kbi tail22.kbi)
  if(NOT EXISTS "${KOBI_PICTURE_DIR}/${picture}")
    message(FATAL_ERROR "KOBI_PICTURE_DIR must hold the drawn ${picture} (build kobi_make_pictures on the host)")
  endif()
endforeach()
set(KOBI_WEB_ICON_SIZES 192 512)
foreach(size IN LISTS KOBI_WEB_ICON_SIZES)
  if(NOT EXISTS "${KOBI_ICON_DIR}/${size}x${size}/apps/kobi.png")
    message(FATAL_ERROR "KOBI_ICON_DIR must hold the drawn ${size}x${size}/apps/kobi.png (build kobi_web_icons on the host)")
  endif()
endforeach()

set(KOBI_SITE ${CMAKE_BINARY_DIR}/site)
set(KOBI_SHIPPED ${CMAKE_BINARY_DIR}/shipped)
file(MAKE_DIRECTORY ${KOBI_SHIPPED})
foreach(file ${CMAKE_CURRENT_SOURCE_DIR}/data/kobi4.dat ${KOBI_PICTURE_DIR}/cat7.kbi
             ${KOBI_PICTURE_DIR}/tail11.kbi ${KOBI_PICTURE_DIR}/tail22.kbi)
  configure_file(${file} ${KOBI_SHIPPED} COPYONLY)
endforeach()

file(GLOB KOBI_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(kobi_web ${KOBI_WEB_SOURCES})
target_link_libraries(kobi_web PRIVATE kobi_core kobi_platform kobi_speech kobi_replay)
target_compile_definitions(kobi_web PRIVATE KOBI_VERSION="${PROJECT_VERSION}")
set_target_properties(kobi_web PROPERTIES OUTPUT_NAME kobi RUNTIME_OUTPUT_DIRECTORY ${KOBI_SITE} SUFFIX .js)
# A replay ends the game by its quit request, which unwinds the screens as
# an exception: on the page too it must be caught.
foreach(target kobi_web kobi_core kobi_platform kobi_speech kobi_replay)
  target_compile_options(${target} PRIVATE -fexceptions)
endforeach()
target_link_options(kobi_web PRIVATE -fexceptions)
target_compile_options(kobi_web PRIVATE -O2)
target_compile_options(kobi_core PRIVATE -O2)
target_compile_options(kobi_platform PRIVATE -O2)
target_compile_options(kobi_replay PRIVATE -O2)
target_compile_options(kobi_speech PRIVATE -O2)
set(KOBI_WEB_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/web_library.js)
set(KOBI_WEB_STORAGE ${CMAKE_CURRENT_LIST_DIR}/web_storage.js)
set(KOBI_WEB_TOUCH ${CMAKE_CURRENT_LIST_DIR}/web_touch.js)
set(KOBI_WEB_VIEW ${CMAKE_CURRENT_LIST_DIR}/web_view.js)
set(KOBI_WEB_KEYS ${CMAKE_CURRENT_LIST_DIR}/web_keys.js)
set(KOBI_WEB_SPEECH_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/web_speech.js)
target_link_options(kobi_web PRIVATE
  -O2 --closure 0 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=[kobi_web_wait,kobi_web_wait_for_storage,kobi_web_store_storage,kobi_web_take_lock,kobi_web_wait_to_play_again]
  -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM -sEXIT_RUNTIME=0
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=[FS,stringToUTF8,UTF8ToString]
  "SHELL:--js-library ${KOBI_WEB_LIBRARY}" "SHELL:--js-library ${KOBI_WEB_STORAGE}"
  "SHELL:--js-library ${KOBI_WEB_TOUCH}" "SHELL:--js-library ${KOBI_WEB_KEYS}"
  "SHELL:--js-library ${KOBI_WEB_VIEW}"
  "SHELL:--js-library ${KOBI_WEB_SPEECH_LIBRARY}"
  --embed-file ${KOBI_SHIPPED}@/shipped)
set_property(TARGET kobi_web APPEND PROPERTY LINK_DEPENDS ${KOBI_WEB_LIBRARY} ${KOBI_WEB_STORAGE} ${KOBI_WEB_TOUCH} ${KOBI_WEB_KEYS}
             ${KOBI_WEB_SPEECH_LIBRARY} ${KOBI_WEB_VIEW})
# The page and what installs it, then the service worker, which names the
# build after all of them: redone whenever the module or any of them changes.
set(KOBI_SITE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_page.html ${CMAKE_CURRENT_LIST_DIR}/kobi.webmanifest
                      ${CMAKE_CURRENT_LIST_DIR}/service_worker.js ${CMAKE_CURRENT_LIST_DIR}/make_service_worker.cmake)
set(KOBI_SITE_FILES index.html kobi.js kobi.wasm kobi.webmanifest)
set(KOBI_ICON_COPIES "")
foreach(size IN LISTS KOBI_WEB_ICON_SIZES)
  list(APPEND KOBI_SITE_FILES kobi-${size}.png)
  list(APPEND KOBI_SITE_SOURCES ${KOBI_ICON_DIR}/${size}x${size}/apps/kobi.png)
  list(APPEND KOBI_ICON_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${KOBI_ICON_DIR}/${size}x${size}/apps/kobi.png
       ${KOBI_SITE}/kobi-${size}.png)
endforeach()
add_custom_command(OUTPUT ${KOBI_SITE}/service-worker.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/web_page.html ${KOBI_SITE}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/kobi.webmanifest ${KOBI_SITE}/kobi.webmanifest
  ${KOBI_ICON_COPIES}
  COMMAND ${CMAKE_COMMAND} -DSITE=${KOBI_SITE} -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/service_worker.js
          "-DFILES=${KOBI_SITE_FILES}" -P ${CMAKE_CURRENT_LIST_DIR}/make_service_worker.cmake
  DEPENDS kobi_web ${KOBI_SITE_SOURCES}
  COMMENT "Writing the site's page, manifest, icons and service worker"
  VERBATIM)
add_custom_target(kobi_site ALL DEPENDS ${KOBI_SITE}/service-worker.js)
