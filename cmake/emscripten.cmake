# Toolchain for the web page: Emscripten's own toolchain file, found as
# emcmake finds it (the EMSCRIPTEN variable, else where em-config says),
# with node to run what the build makes.
if(DEFINED ENV{EMSCRIPTEN})
  set(QUORL_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN}")
else()
  find_program(QUORL_EM_CONFIG em-config)
  if(QUORL_EM_CONFIG)
    execute_process(COMMAND ${QUORL_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE QUORL_EMSCRIPTEN_ROOT
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
if(NOT EXISTS "${QUORL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "Emscripten not found (install the emscripten package, or set EMSCRIPTEN to its root)")
endif()
include("${QUORL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
