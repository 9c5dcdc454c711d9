# The web page's zip, made by CPack from the install rules: `cpack -G ZIP`
# in the web build directory, or `cmake --workflow --preset web` from the
# top. It holds web/ (the site folder), quorl-switches.html (the single
# page), the README and the licence.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

include(${CMAKE_CURRENT_LIST_DIR}/packaging-zip.cmake)
quorl_zip_package(web)
