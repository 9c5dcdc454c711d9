# The fully static program for any Linux of its processor, in a tarball made
# by CPack from the install rules: `cmake --workflow --preset static-x86_64`
# (or static-aarch64) from the top. Under one top folder, laid out as a
# prefix and nothing else (bin/, share/man/, share/doc/quorl-switches/ with
# the licence and a short README), so that unpacked into /usr/local it puts
# no file into /usr/local itself.
include(GNUInstallDirs)
configure_file(${PROJECT_SOURCE_DIR}/app/static/README.in ${PROJECT_BINARY_DIR}/README @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/README ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME quorl-switches)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorl-switches-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}-static)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
