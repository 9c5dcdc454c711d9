# The Windows zip, made by CPack from the install rules: `cpack -G ZIP` in
# a build directory of the cross build, or `cmake --workflow --preset
# windows` from the top. quorl-switches.exe stands at the top of the zip,
# with a short quick start for Windows (README.txt, in Windows line ends
# for every Notepad) and the licence beside it.
configure_file(${PROJECT_SOURCE_DIR}/app/windows/quick-start.txt.in ${PROJECT_BINARY_DIR}/quick-start.txt @ONLY)
file(READ ${PROJECT_BINARY_DIR}/quick-start.txt QUORL_QUICK_START)
string(REPLACE "\n" "\r\n" QUORL_QUICK_START "${QUORL_QUICK_START}")
file(WRITE ${PROJECT_BINARY_DIR}/README.txt "${QUORL_QUICK_START}")
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quorl-switches)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quorl-switches-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The package lands in the build directory wherever cpack is started from.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)

include(CPack)
