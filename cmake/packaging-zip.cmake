# A zip made by CPack from the install rules, named
# quorl-switches-VERSION-<flavour>.zip, with its files under one top folder
# of that name; it lands in the build directory wherever cpack is started.
macro(quorl_zip_package flavour)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME quorl-switches)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME quorl-switches-${PROJECT_VERSION}-${flavour})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
  include(CPack)
endmacro()
