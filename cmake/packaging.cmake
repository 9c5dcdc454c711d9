# The Debian package, made by CPack from the install rules: `cpack -G DEB`
# in a build directory, or `cmake --workflow --preset package` from the top.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-windows.cmake)
  return()
endif()
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-web.cmake)
  return()
endif()
if(QUORL_FULLY_STATIC)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-static.cmake)
  return()
endif()

set(QUORL_PACKAGE_MAINTAINER "quorl-switches maintainers <quorl-switches@example.org>"
    CACHE STRING "Maintainer named in the Debian package (Name <address>)")

include(GNUInstallDirs)

# The package's documents, as Debian's policy wants them: the copyright
# file in the machine-readable format, written from LICENSE, and the
# changelog kept in CHANGELOG (Debian's changelog format, newest first),
# compressed as changelog.gz for a native package.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE QUORL_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" QUORL_COPYRIGHT_LINE "${QUORL_LICENSE}")
set(QUORL_COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(FIND "${QUORL_LICENSE}" "Permission is hereby granted" QUORL_GRANT_AT)
string(SUBSTRING "${QUORL_LICENSE}" ${QUORL_GRANT_AT} -1 QUORL_LICENSE_TEXT)
string(STRIP "${QUORL_LICENSE_TEXT}" QUORL_LICENSE_TEXT)
# In the license paragraph every line is indented and a blank line is " .".
string(REGEX REPLACE "\n\n" "\n.\n" QUORL_LICENSE_TEXT "${QUORL_LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " QUORL_LICENSE_TEXT "${QUORL_LICENSE_TEXT}")
set(QUORL_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/copyright)
file(WRITE ${QUORL_COPYRIGHT_FILE}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${QUORL_COPYRIGHT_HOLDERS}\n"
  "License: Expat\n"
  " ${QUORL_LICENSE_TEXT}\n")
install(FILES ${QUORL_COPYRIGHT_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR})

file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG QUORL_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QUORL_CHANGELOG_TOP MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "CHANGELOG does not begin with an entry for ${PROJECT_VERSION}: ${QUORL_CHANGELOG_TOP}")
endif()
set(QUORL_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.gz)
find_program(QUORL_GZIP gzip REQUIRED)
# -n keeps name and time out of the archive, so that builds are reproducible.
add_custom_command(OUTPUT ${QUORL_CHANGELOG_GZ}
  COMMAND ${QUORL_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/CHANGELOG > ${QUORL_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${QUORL_CHANGELOG_GZ})
install(FILES ${QUORL_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The web page, under /usr/share/quorl-switches/web: the web preset's site
# folder, built with Emscripten by this build (`cmake --preset web` and its
# build, in build/web, where that preset puts it).
option(QUORL_WEB_PAGE "Build the web page (Emscripten) and ship it in the package" OFF)
if(QUORL_WEB_PAGE)
  find_program(QUORL_EMCC emcc)
  if(QUORL_EMCC)
    set(QUORL_WEB_SITE ${PROJECT_SOURCE_DIR}/build/web/site)
    add_custom_target(web-page ALL
      COMMAND ${CMAKE_COMMAND} --preset web
      COMMAND ${CMAKE_COMMAND} --build --preset web --target web-page
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      COMMENT "Building the web page with the web preset"
      USES_TERMINAL)
    install(DIRECTORY ${QUORL_WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorl-switches/web)
  else()
    message(WARNING "QUORL_WEB_PAGE is on but emcc is not found (apt-get install emscripten): "
                    "the package is made without the web page")
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorl-switches)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUORL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorl network adapter node-address switch viewer")
set(CPACK_PACKAGE_DESCRIPTION
    "A full-screen terminal program that shows how to set the eight DIP\n"
    "switches giving a Quorl network adapter its node address (0 to 255).\n"
    "It draws an 80x25 PC text screen in any terminal: step through the\n"
    "addresses with the arrow and page keys and read each one in decimal\n"
    "or hexadecimal.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package lands in the build directory wherever cpack is started from.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

find_program(QUORL_DPKG dpkg)
if(CMAKE_CROSSCOMPILING AND QUORL_DEBIAN_ARCHITECTURE)
  # A cross build: the toolchain file names the architecture. dpkg-shlibdeps
  # cannot judge the target's libraries (they are not installed as that
  # architecture's packages), so the C library's version is read from the
  # program's own symbol versions when the package is made; the C++ runtime
  # is linked in.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORL_DEBIAN_ARCHITECTURE})
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackCrossDepends.cmake
       CONTENT "set(QUORL_PACKAGED_PROGRAM \"$<TARGET_FILE:quorl-switches>\")\nset(QUORL_OBJDUMP \"${CMAKE_OBJDUMP}\")\n")
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-cross-depends.cmake)
  set(CPACK_QUORL_CROSS_DEPENDS_FILE ${PROJECT_BINARY_DIR}/CPackCrossDepends.cmake)
elseif(QUORL_DPKG)
  execute_process(COMMAND ${QUORL_DPKG} --print-architecture
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# dpkg-shlibdeps reads the libraries the binary links and the versions of
# their symbols; without it, what it finds for a g++ 12 build on Debian 12.
find_program(QUORL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_CROSSCOMPILING)
  # Set when the package is made, by cpack-cross-depends.cmake.
elseif(QUORL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()

include(CPack)
