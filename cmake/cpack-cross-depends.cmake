# Run by cpack for a cross build's Debian package: its dependency on the C
# library, from the newest GLIBC_ symbol version the program needs (what
# dpkg-shlibdeps would find in libc6's symbols file, whose versions follow
# the symbol versions).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
include(${CPACK_QUORL_CROSS_DEPENDS_FILE})
execute_process(COMMAND ${QUORL_OBJDUMP} -T ${QUORL_PACKAGED_PROGRAM}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${QUORL_OBJDUMP} -T ${QUORL_PACKAGED_PROGRAM} failed")
endif()
string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+(\\.[0-9]+)?" versions "${symbols}")
set(newest 0)
foreach(version IN LISTS versions)
  string(REPLACE "GLIBC_" "" version ${version})
  if(version VERSION_GREATER newest)
    set(newest ${version})
  endif()
endforeach()
if(newest STREQUAL "0")
  message(FATAL_ERROR "${QUORL_PACKAGED_PROGRAM} names no GLIBC_ symbol version")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${newest})")
