# cmake -DOBJDUMP=... -DSTRINGS=... -DPROGRAM=... -DVERSION=... -DFORMAT=... -P exe_check.cmake
# The exe as Windows reads it: of the processor it is built for (FORMAT,
# pei-x86-64 or pei-i386), a version resource (type 16) with the
# project's version, product, description and copyright, an application
# manifest (type 24), and imports of Windows' own DLLs only.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump cannot read ${PROGRAM}")
endif()
set(problems "")
if(NOT headers MATCHES "file format ${FORMAT}\n")
  string(APPEND problems "not of file format ${FORMAT}\n")
endif()
foreach(type 0x000010 0x000018)
  if(NOT headers MATCHES "Resource Directory section:.*Entry: ID: ${type}")
    string(APPEND problems "no resource of type ${type}\n")
  endif()
endforeach()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
set(system KERNEL32.dll msvcrt.dll)
foreach(import ${imports})
  string(REPLACE "DLL Name: " "" dll "${import}")
  if(NOT dll IN_LIST system)
    string(APPEND problems "imports ${dll}\n")
  endif()
endforeach()
if(NOT imports)
  string(APPEND problems "no imports found\n")
endif()

# The version strings are UTF-16, each name followed by its value.
execute_process(COMMAND ${STRINGS} -el ${PROGRAM} OUTPUT_VARIABLE wide)
foreach(pair "FileVersion\n${VERSION}" "ProductVersion\n${VERSION}" "ProductName\nquorl-switches"
             "FileDescription\nQuorl node-address switch settings" "LegalCopyright\nCopyright \\(c\\) [0-9]+ ")
  if(NOT wide MATCHES "${pair}")
    string(REPLACE "\n" " = " shown "${pair}")
    string(APPEND problems "no version string ${shown}\n")
  endif()
endforeach()
execute_process(COMMAND ${STRINGS} -a ${PROGRAM} OUTPUT_VARIABLE narrow)
if(NOT narrow MATCHES "requestedExecutionLevel level=\"asInvoker\"")
  string(APPEND problems "no manifest asking to run as the user\n")
endif()

if(problems)
  message(FATAL_ERROR "${PROGRAM}:\n${problems}")
endif()
message(STATUS "version ${VERSION}, manifest, imports: ${imports}")
