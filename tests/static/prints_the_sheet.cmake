# PROGRAM (a path, or a command with the emulator before it) prints the
# golden sheet of tests/golden for `--print 200 0-1 0xFF`: in a UTF-8 locale
# (SHEET utf8) or with the ASCII stand-ins (SHEET ascii).
if(SHEET STREQUAL "utf8")
  set(ENV{LC_ALL} C.UTF-8)
else()
  set(ENV{LC_ALL} C)
endif()
separate_arguments(command UNIX_COMMAND "${PROGRAM}")
execute_process(COMMAND ${command} --print 200 0-1 0xFF OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --print ended with ${status}")
endif()
file(READ ${GOLDEN_DIR}/sheet_${SHEET}.txt golden)
if(NOT printed STREQUAL golden)
  message(FATAL_ERROR "${PROGRAM} printed another sheet than sheet_${SHEET}.txt:\n${printed}")
endif()
