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

include(${CMAKE_CURRENT_LIST_DIR}/packaging-zip.cmake)
set(CPACK_STRIP_FILES ON)
quorl_zip_package(${QUORL_WINDOWS_BITS})
