# The web page: the game on Emscripten with its page, script, module and
# files in ${CMAKE_BINARY_DIR}/site. The title pictures are drawn by the
# host's kobi_make_pictures into KOBI_PICTURE_DIR (./build-web does that).
set(KOBI_PICTURE_DIR "" CACHE PATH "Directory holding cat7.kbi, tail11.kbi and tail22.kbi")
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KOBI_WEB needs the Emscripten toolchain: configure with emcmake cmake")
endif()
foreach(picture cat7.kbi tail11.kbi tail22.kbi)
  if(NOT EXISTS "${KOBI_PICTURE_DIR}/${picture}")
    message(FATAL_ERROR "KOBI_PICTURE_DIR must hold the drawn ${picture} (build kobi_make_pictures on the host)")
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
target_link_libraries(kobi_web PRIVATE kobi_core kobi_platform kobi_replay)
target_compile_definitions(kobi_web PRIVATE KOBI_VERSION="${PROJECT_VERSION}")
set_target_properties(kobi_web PROPERTIES OUTPUT_NAME kobi RUNTIME_OUTPUT_DIRECTORY ${KOBI_SITE} SUFFIX .js)
# A replay ends the game by its quit request, which unwinds the screens as
# an exception: on the page too it must be caught.
foreach(target kobi_web kobi_core kobi_platform kobi_replay)
  target_compile_options(${target} PRIVATE -fexceptions)
endforeach()
target_link_options(kobi_web PRIVATE -fexceptions)
target_compile_options(kobi_web PRIVATE -O2)
target_compile_options(kobi_core PRIVATE -O2)
target_compile_options(kobi_platform PRIVATE -O2)
target_compile_options(kobi_replay PRIVATE -O2)
set(KOBI_WEB_LIBRARY ${CMAKE_CURRENT_LIST_DIR}/web_library.js)
target_link_options(kobi_web PRIVATE
  -O2 --closure 0 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=[kobi_web_wait,kobi_web_wait_for_storage,kobi_web_store_storage]
  -sALLOW_MEMORY_GROWTH -sFORCE_FILESYSTEM -lidbfs.js -sEXIT_RUNTIME=0
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=[FS,stringToUTF8,UTF8ToString]
  --js-library ${KOBI_WEB_LIBRARY} --embed-file ${KOBI_SHIPPED}@/shipped)
set_property(TARGET kobi_web APPEND PROPERTY LINK_DEPENDS ${KOBI_WEB_LIBRARY})
add_custom_command(TARGET kobi_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/web_page.html ${KOBI_SITE}/index.html)
