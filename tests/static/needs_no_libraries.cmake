# PROGRAM is a static executable: `file` says so, and it has no dynamic
# section for a loader to read.
execute_process(COMMAND ${FILE} -b ${PROGRAM} OUTPUT_VARIABLE kind)
if(NOT kind MATCHES "statically linked")
  message(FATAL_ERROR "file says: ${kind}")
endif()
execute_process(COMMAND ${READELF} --dynamic --program-headers ${PROGRAM} OUTPUT_VARIABLE headers)
if(NOT headers MATCHES "There is no dynamic section" OR headers MATCHES "INTERP")
  message(FATAL_ERROR "readelf finds a loader or a dynamic section:\n${headers}")
endif()
message(STATUS "${kind}")
