# The fully static program for any Linux of its processor, in a tarball made
# by CPack from the install rules: `cmake --workflow --preset static-x86_64`
# (or static-aarch64) from the top. Under one top folder, laid out as a
# prefix (bin/, share/man/), so that it can be unpacked into /usr/local as
# it is, with the licence and a short README beside.
configure_file(${PROJECT_SOURCE_DIR}/app/static/README.in ${PROJECT_BINARY_DIR}/README @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/README ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME quorl-switches)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorl-switches-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}-static)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
