# The web page: the program built to WebAssembly with the page's script in
# front of it, in two forms.
#   site/                  index.html, quorl-switches.js and .wasm, the
#                          manifest, the icon and the service worker: served
#                          by any web server, and kept for offline use
#   quorl-switches.html    everything in one file, the .wasm inside it, that
#                          opens straight from disk (file://)
set(QUORL_PAGE_DIR ${PROJECT_SOURCE_DIR}/console/web/page)
set(QUORL_SITE_DIR ${PROJECT_BINARY_DIR}/site)

add_library(quorl_web_main OBJECT main_web.cpp web_check.cpp)
target_link_libraries(quorl_web_main PUBLIC quorl_app quorl_viewer quorl_web_console)
# version.h, for #check's report.
target_include_directories(quorl_web_main PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
quorl_warnings(quorl_web_main)

# Asyncify instruments every function that makes an indirect call, as if
# it could reach the key wait. These never do: libc's formatting (its
# writer is a function pointer), the C++ runtime's type searches and throws,
# std::function's assignment and destruction (they only destroy a
# callable), the print sheet's text and a frame's hand-over to the page
# (with its words for the screen reader). Left plain, they are 1.4 KB less
# of gzipped wasm.
set(QUORL_WEB_NEVER_WAIT
  "-sASYNCIFY_REMOVE=[printf_core,out,pad,__cxxabiv1::*,*throw_helper*,std::__2::function<*>::operator=*,std::__2::__function::__value_func<*>::~__value_func*,quorl::switchSheet*,quorl::WebDevice::show*]")

# Asyncify lets the device's key wait await a promise; the program needs no
# file system, little memory and no growth. The page sets nothing on
# Module, every browser it runs in has TextDecoder, and nothing reads errno
# (a failed allocation ends the program either way): the runtime's code for
# those is left out.
set(QUORL_WEB_LINK_OPTIONS
  -sASYNCIFY -sENVIRONMENT=web -sFILESYSTEM=0 -sMALLOC=emmalloc
  -sINITIAL_MEMORY=1048576 -sTOTAL_STACK=131072 -sALLOW_MEMORY_GROWTH=0
  -sINCOMING_MODULE_JS_API=[] -sTEXTDECODER=2 -sSUPPORT_ERRNO=0 -sABORTING_MALLOC=0
  ${QUORL_WEB_NEVER_WAIT}
  "--pre-js=${QUORL_PAGE_DIR}/page.js" "--pre-js=${CMAKE_CURRENT_SOURCE_DIR}/web/check.js")

add_executable(quorl-switches $<TARGET_OBJECTS:quorl_web_main>)
target_link_libraries(quorl-switches PRIVATE quorl_web_main)
target_link_options(quorl-switches PRIVATE ${QUORL_WEB_LINK_OPTIONS})
set_target_properties(quorl-switches PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${QUORL_SITE_DIR}
                      LINK_DEPENDS "${QUORL_PAGE_DIR}/page.js;${CMAKE_CURRENT_SOURCE_DIR}/web/check.js")

add_executable(quorl-switches-single $<TARGET_OBJECTS:quorl_web_main>)
target_link_libraries(quorl-switches-single PRIVATE quorl_web_main)
target_link_options(quorl-switches-single PRIVATE ${QUORL_WEB_LINK_OPTIONS} -sSINGLE_FILE=1)
set_target_properties(quorl-switches-single PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/single
                      LINK_DEPENDS "${QUORL_PAGE_DIR}/page.js;${CMAKE_CURRENT_SOURCE_DIR}/web/check.js")

# The home-screen icon that iOS and older Android take only as a PNG, made
# from the SVG icon, then given a palette of its few colours.
find_program(QUORL_RSVG_CONVERT rsvg-convert)
if(NOT QUORL_RSVG_CONVERT)
  message(FATAL_ERROR "The web page's PNG icon needs rsvg-convert (apt-get install librsvg2-bin)")
endif()
find_program(QUORL_HOST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT QUORL_HOST_PYTHON)
  message(FATAL_ERROR "The web page's PNG icon needs /usr/bin/python3")
endif()
add_custom_command(
  OUTPUT ${QUORL_SITE_DIR}/icon.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORL_SITE_DIR}
  COMMAND ${QUORL_RSVG_CONVERT} --width 180 --height 180 --output ${PROJECT_BINARY_DIR}/icon-rgb.png ${QUORL_PAGE_DIR}/icon.svg
  COMMAND ${QUORL_HOST_PYTHON} ${QUORL_PAGE_DIR}/indexed_png.py ${PROJECT_BINARY_DIR}/icon-rgb.png ${QUORL_SITE_DIR}/icon.png
  DEPENDS ${QUORL_PAGE_DIR}/icon.svg ${QUORL_PAGE_DIR}/indexed_png.py
  COMMENT "Making the PNG icon")

set(QUORL_PAGE_SOURCES ${QUORL_PAGE_DIR}/index.html ${QUORL_PAGE_DIR}/manifest.webmanifest
    ${QUORL_PAGE_DIR}/icon.svg ${QUORL_PAGE_DIR}/sw.js.in ${QUORL_PAGE_DIR}/assemble.cmake)
add_custom_command(
  OUTPUT ${QUORL_SITE_DIR}/index.html ${QUORL_SITE_DIR}/sw.js ${PROJECT_BINARY_DIR}/quorl-switches.html
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${QUORL_PAGE_DIR} -DSITE_DIR=${QUORL_SITE_DIR}
          -DSINGLE_SCRIPT=${PROJECT_BINARY_DIR}/single/quorl-switches-single.js
          -DSINGLE_PAGE=${PROJECT_BINARY_DIR}/quorl-switches.html -DVERSION=${PROJECT_VERSION}
          -P ${QUORL_PAGE_DIR}/assemble.cmake
  DEPENDS quorl-switches quorl-switches-single ${QUORL_PAGE_SOURCES} ${QUORL_SITE_DIR}/icon.png
  COMMENT "Assembling the web page")
add_custom_target(web-page ALL DEPENDS ${QUORL_SITE_DIR}/index.html ${QUORL_SITE_DIR}/sw.js
                  ${PROJECT_BINARY_DIR}/quorl-switches.html)

# The zip holds the site folder and the single page, with the README.
install(DIRECTORY ${QUORL_SITE_DIR}/ DESTINATION web)
install(FILES ${PROJECT_BINARY_DIR}/quorl-switches.html DESTINATION .)
