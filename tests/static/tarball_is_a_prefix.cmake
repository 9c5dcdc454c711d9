# The tarball as CPack makes it from this build (CONFIG, into WORK): one
# top folder, named as the tarball, laid out as a prefix and nothing else, so that unpacked
# into /usr/local with --strip-components=1 it puts no file into
# /usr/local itself; the licence and the README under share/doc, the
# licence as LICENSE (SOURCE_LICENSE) is.
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} --config ${CONFIG} -B ${WORK} RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
file(GLOB tarballs ${WORK}/*.tar.gz)
list(LENGTH tarballs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} tarballs: ${tarballs}")
endif()
get_filename_component(TOP ${tarballs} NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" TOP ${TOP})
execute_process(COMMAND ${TAR} -tzf ${tarballs} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "tar -tzf ${tarballs} failed")
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(files)
foreach(entry IN LISTS entries)
  if(entry AND NOT entry MATCHES "/$")
    list(APPEND files ${entry})
  endif()
endforeach()
list(SORT files)
set(expected
  ${TOP}/bin/quorl-switches
  ${TOP}/share/doc/quorl-switches/LICENSE
  ${TOP}/share/doc/quorl-switches/README
  ${TOP}/share/man/man1/quorl-switches.1.gz)
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " got "${files}")
  string(REPLACE ";" "\n  " want "${expected}")
  message(FATAL_ERROR "the tarball holds\n  ${got}\nnot\n  ${want}")
endif()
execute_process(COMMAND ${TAR} -xzf ${tarballs} -C ${WORK} ${TOP}/share/doc/quorl-switches/LICENSE)
file(READ ${WORK}/${TOP}/share/doc/quorl-switches/LICENSE shipped)
file(READ ${SOURCE_LICENSE} licence)
if(NOT shipped STREQUAL licence)
  message(FATAL_ERROR "the tarball's LICENSE is not the project's")
endif()
file(REMOVE_RECURSE ${WORK})
