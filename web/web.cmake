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
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/data/kobi4.dat ${KOBI_SHIPPED} COPYONLY)
# The title's pictures go into the module as their pixels, which compress
# better than the files' planes of bits; web_pictures.cpp writes the files.
set(KOBI_WEB_PICTURES ${CMAKE_BINARY_DIR}/generated/web_pictures_data.cpp)
set(KOBI_PICTURE_FILES ${KOBI_PICTURE_DIR}/cat7.kbi ${KOBI_PICTURE_DIR}/tail11.kbi ${KOBI_PICTURE_DIR}/tail22.kbi)
add_custom_command(OUTPUT ${KOBI_WEB_PICTURES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/pack_pictures.py ${KOBI_WEB_PICTURES} ${KOBI_PICTURE_FILES}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pack_pictures.py ${KOBI_PICTURE_FILES}
  COMMENT "Writing the title's pictures as their pixels")
add_custom_target(kobi_web_pictures DEPENDS ${KOBI_WEB_PICTURES})

file(GLOB KOBI_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)

# The shipped files are part of the module (web_files.h): the page has no
# file system in its script, and the game finds them at its first frame.
set(KOBI_SHIPPED_FILES ${KOBI_SHIPPED}/kobi4.dat)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/shipped_files.cpp
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/embed_files.py ${CMAKE_BINARY_DIR}/shipped_files.cpp /shipped
          ${KOBI_SHIPPED_FILES}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/embed_files.py ${KOBI_SHIPPED_FILES}
  COMMENT "Building the shipped files into the module")
add_library(kobi_web_shipped OBJECT ${CMAKE_BINARY_DIR}/shipped_files.cpp)
target_include_directories(kobi_web_shipped PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(kobi_web_shipped PRIVATE -Oz -flto)
set(KOBI_WEB_LIBRARIES ${CMAKE_CURRENT_LIST_DIR}/web_library.js ${CMAKE_CURRENT_LIST_DIR}/web_storage.js
                       ${CMAKE_CURRENT_LIST_DIR}/web_files.js
                       ${CMAKE_CURRENT_LIST_DIR}/web_touch.js ${CMAKE_CURRENT_LIST_DIR}/web_keys.js
                       ${CMAKE_CURRENT_LIST_DIR}/web_speech.js ${CMAKE_CURRENT_LIST_DIR}/web_view.js)
set(KOBI_ASYNCIFY_WAITS ${CMAKE_CURRENT_LIST_DIR}/asyncify_waits.py)
set(KOBI_WEB_LINKED ${CMAKE_BINARY_DIR}/linked)

# The page's build is made small: optimised for size across the whole
# program, without run-time type information or C++ exceptions, with the
# small allocator. Nothing on the page asks the game to quit but a replay,
# which ends the run where it ends (web_replays.cpp) instead of unwinding the
# screens by the quit request's exception.
foreach(target kobi_core kobi_platform kobi_speech kobi_replay)
  target_compile_options(${target} PRIVATE -Oz -flto -fno-rtti)
endforeach()

# The waits are the functions of the page's scripts that sleep; only the
# functions that can reach one are rewritten by Asyncify. They are found in
# a first link of the module, with its function names, where Asyncify
# rewrites main alone (which changes no call); the module itself is linked
# with that list, checked (every function that can reach a wait must be
# rewritten) and then loses its names. Each list is written whole or not at
# all, so that a failure is tried again by the next build.
add_custom_command(OUTPUT ${KOBI_WEB_LINKED}/waits.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOBI_WEB_LINKED}
  COMMAND python3 ${KOBI_ASYNCIFY_WAITS} waits ${KOBI_WEB_LIBRARIES} > ${KOBI_WEB_LINKED}/waits.txt.new
  COMMAND ${CMAKE_COMMAND} -E rename ${KOBI_WEB_LINKED}/waits.txt.new ${KOBI_WEB_LINKED}/waits.txt
  DEPENDS ${KOBI_ASYNCIFY_WAITS} ${KOBI_WEB_LIBRARIES}
  COMMENT "Finding the page's waits")
add_custom_target(kobi_web_waits DEPENDS ${KOBI_WEB_LINKED}/waits.txt)

# What the page sets on Module: the script reads no other property of it
# (minify_page.js stops the build when the page sets one not listed here).
set(KOBI_MODULE_API printErr instantiateWasm onAbort)
list(JOIN KOBI_MODULE_API "," KOBI_MODULE_API_LIST)

function(kobi_web_module target output_name asyncify_only)
  add_executable(${target} ${KOBI_WEB_SOURCES} $<TARGET_OBJECTS:kobi_web_shipped> ${KOBI_WEB_PICTURES})
  add_dependencies(${target} kobi_web_pictures)
  target_link_libraries(${target} PRIVATE kobi_core kobi_platform kobi_speech kobi_replay)
  target_compile_definitions(${target} PRIVATE KOBI_VERSION="${PROJECT_VERSION}")
  target_compile_options(${target} PRIVATE -Oz -flto -fno-rtti)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output_name} RUNTIME_OUTPUT_DIRECTORY ${KOBI_WEB_LINKED}
                        SUFFIX .js)
  set(libraries "")
  foreach(library IN LISTS KOBI_WEB_LIBRARIES)
    list(APPEND libraries "SHELL:--js-library ${library}")
  endforeach()
  target_link_options(${target} PRIVATE
    -Oz -flto --profiling-funcs --closure 0 -sMALLOC=emmalloc
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IMPORTS=@${KOBI_WEB_LINKED}/waits.txt
    "-sASYNCIFY_ONLY=${asyncify_only}"
    -sALLOW_MEMORY_GROWTH -sFILESYSTEM=0 -sEXIT_RUNTIME=0 -sTEXTDECODER=2 -sSUPPORT_LONGJMP=0 -sDYNAMIC_EXECUTION=0
    -sSUPPORT_ERRNO=0 -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=[stringToUTF8,UTF8ToString]
    "-sINCOMING_MODULE_JS_API=[${KOBI_MODULE_API_LIST}]"
    ${libraries})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KOBI_WEB_LIBRARIES} ${KOBI_WEB_LINKED}/waits.txt)
  add_dependencies(${target} kobi_web_waits)
endfunction()

kobi_web_module(kobi_web_names kobi-names [main])
# A call by table reaches every function of its type that the table holds,
# so what sleeps is called by table only with types of its own: the
# platform's WaitForInput(double) (the object and a double: i32,f64:) and a
# SleepingHook (platform/sleeping_hook.h: the object, 64 bits back: i32:i64).
# The list stops the build when a function of another type, one that calls
# which never sleep share, can reach a wait.
set(KOBI_WEB_SLEEPING_TYPES i32,f64: i32:i64)
add_custom_command(OUTPUT ${KOBI_WEB_LINKED}/reaching.txt
  COMMAND python3 ${KOBI_ASYNCIFY_WAITS} reaching ${KOBI_WEB_LINKED}/kobi-names.wasm ${KOBI_WEB_LINKED}/waits.txt
          ${KOBI_WEB_SLEEPING_TYPES} > ${KOBI_WEB_LINKED}/reaching.txt.new
  COMMAND ${CMAKE_COMMAND} -E rename ${KOBI_WEB_LINKED}/reaching.txt.new ${KOBI_WEB_LINKED}/reaching.txt
  DEPENDS kobi_web_names ${KOBI_ASYNCIFY_WAITS} ${KOBI_WEB_LINKED}/waits.txt
  COMMENT "Finding the functions that can reach a wait")
add_custom_target(kobi_web_reaching DEPENDS ${KOBI_WEB_LINKED}/reaching.txt)

kobi_web_module(kobi_web kobi @${KOBI_WEB_LINKED}/reaching.txt)
set_property(TARGET kobi_web APPEND PROPERTY LINK_DEPENDS ${KOBI_WEB_LINKED}/reaching.txt)
add_dependencies(kobi_web kobi_web_reaching)

# The script and the page are minified by terser, Debian's node-terser
# (which, as Debian's emscripten, finds what it needs in /usr/share/nodejs).
set(KOBI_WEB_MINIFY ${CMAKE_CURRENT_LIST_DIR}/minify_script.js)
# The module's data, which the optimiser cuts at every run of zeros, is
# written as one segment again: smaller once compressed.
set(KOBI_JOIN_DATA ${CMAKE_CURRENT_LIST_DIR}/join_data.py)
set(KOBI_WEB_NODE ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs node)
# The module is optimised once more as it is shipped, after the check, which
# reads Asyncify's functions as the link left them: what the rewriting left
# behind is cut too.
add_custom_command(OUTPUT ${KOBI_SITE}/kobi.wasm ${KOBI_SITE}/kobi.js
  COMMAND python3 ${KOBI_ASYNCIFY_WAITS} check ${KOBI_WEB_LINKED}/kobi.wasm ${KOBI_WEB_LINKED}/waits.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOBI_SITE}
  COMMAND python3 ${KOBI_ASYNCIFY_WAITS} strip-names ${KOBI_WEB_LINKED}/kobi.wasm ${KOBI_WEB_LINKED}/kobi-plain.wasm
  COMMAND wasm-opt -Oz ${KOBI_WEB_LINKED}/kobi-plain.wasm -o ${KOBI_WEB_LINKED}/kobi-small.wasm
  COMMAND python3 ${KOBI_JOIN_DATA} ${KOBI_WEB_LINKED}/kobi-small.wasm ${KOBI_SITE}/kobi.wasm
  COMMAND ${KOBI_WEB_NODE} ${KOBI_WEB_MINIFY} ${KOBI_WEB_LINKED}/kobi.js ${KOBI_SITE}/kobi.js
  DEPENDS kobi_web ${KOBI_ASYNCIFY_WAITS} ${KOBI_JOIN_DATA} ${CMAKE_CURRENT_LIST_DIR}/wasm_numbers.py ${KOBI_WEB_MINIFY}
  COMMENT "Checking the module's waits, writing the module and the minified script")
# The page and what installs it, then the service worker, which names the
# build after all of them: redone whenever the module or any of them changes.
set(KOBI_SITE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_page.html ${CMAKE_CURRENT_LIST_DIR}/minify_page.js
                      ${CMAKE_CURRENT_LIST_DIR}/kobi.webmanifest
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
  COMMAND ${KOBI_WEB_NODE} ${CMAKE_CURRENT_LIST_DIR}/minify_page.js ${CMAKE_CURRENT_LIST_DIR}/web_page.html
          ${KOBI_SITE}/index.html ${KOBI_MODULE_API_LIST}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/kobi.webmanifest ${KOBI_SITE}/kobi.webmanifest
  ${KOBI_ICON_COPIES}
  COMMAND ${CMAKE_COMMAND} -DSITE=${KOBI_SITE} -DTEMPLATE=${CMAKE_CURRENT_LIST_DIR}/service_worker.js
          "-DFILES=${KOBI_SITE_FILES}" -P ${CMAKE_CURRENT_LIST_DIR}/make_service_worker.cmake
  DEPENDS ${KOBI_SITE}/kobi.wasm ${KOBI_SITE}/kobi.js ${KOBI_SITE_SOURCES}
  COMMENT "Writing the site's page, manifest, icons and service worker"
  VERBATIM)
add_custom_target(kobi_site ALL DEPENDS ${KOBI_SITE}/service-worker.js)
