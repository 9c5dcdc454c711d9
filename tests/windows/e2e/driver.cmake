# The program in tmux under wine. tmux is a program of this side, so the
# driver is built natively, as a project of its own; it starts the Windows
# program under wine in a tmux pane, and uses console_probe for what the
# pane cannot show or send.
find_program(QUORL_TMUX tmux)
find_program(QUORL_HOST_CXX NAMES c++ g++)
if(NOT QUORL_TMUX OR NOT QUORL_HOST_CXX)
  message(WARNING "tmux or a native C++ compiler not found: the tests in tmux under wine are not built")
  return()
endif()

include(ExternalProject)
set(driver_dir ${CMAKE_CURRENT_BINARY_DIR}/e2e)
ExternalProject_Add(wine_tmux_driver
  SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}
  BINARY_DIR ${driver_dir}
  CMAKE_ARGS
    -DCMAKE_CXX_COMPILER=${QUORL_HOST_CXX}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DQUORL_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DQUORL_WERROR=${QUORL_WERROR}
    -DQUORL_WINE_RUN=${QUORL_WINE_RUN}
    -DQUORL_WINE_PREFIX=${QUORL_WINE_PREFIX}
    -DQUORL_WINDOWS_PROGRAM=$<TARGET_FILE:quorl-switches>
    -DQUORL_CONSOLE_PROBE=$<TARGET_FILE:console_probe>
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${driver_dir}/wine_tmux_tests)

# Each test of the driver a test of its own, run as it is (not under wine).
add_executable(wine_tmux_tests IMPORTED)
set_target_properties(wine_tmux_tests PROPERTIES IMPORTED_LOCATION ${driver_dir}/wine_tmux_tests
                                                 CROSSCOMPILING_EMULATOR "")
gtest_add_tests(TARGET wine_tmux_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/wine_tmux_test.cpp
                ${CMAKE_CURRENT_LIST_DIR}/wine_check_test.cpp TEST_LIST e2e_tests)
set_tests_properties(${e2e_tests} PROPERTIES FIXTURES_REQUIRED wine LABELS e2e)
