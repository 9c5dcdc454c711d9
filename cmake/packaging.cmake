# The Debian package, made by CPack from the install rules: `cpack -G DEB`
# in a build directory, or `cmake --workflow --preset package` from the top.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-windows.cmake)
  return()
endif()

set(QUORL_PACKAGE_MAINTAINER "quorl-switches maintainers <quorl-switches@example.org>"
    CACHE STRING "Maintainer named in the Debian package (Name <address>)")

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
if(QUORL_DPKG)
  execute_process(COMMAND ${QUORL_DPKG} --print-architecture
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# dpkg-shlibdeps reads the libraries the binary links and the versions of
# their symbols; without it, what it finds for a g++ 12 build on Debian 12.
find_program(QUORL_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORL_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)")
endif()

include(CPack)
