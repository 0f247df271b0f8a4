# Tests of the real window. They run against an Xvfb of their own, started by
# the fixture `xvfb` on a display number that belongs to this build folder, so
# that several build folders can run their tests at the same time.
find_package(X11 REQUIRED)

string(MD5 _vm_dir_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_vm_dir_hash}" 0 4 _vm_dir_hash)
math(EXPR VISAMESTARI_TEST_DISPLAY "0x${_vm_dir_hash} % 400 + 120")
set(_vm_xvfb_pid "${CMAKE_CURRENT_BINARY_DIR}/xvfb-${VISAMESTARI_TEST_DISPLAY}.pid")

add_test(NAME window.xvfb_start
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/xvfb.sh start :${VISAMESTARI_TEST_DISPLAY} ${_vm_xvfb_pid})
add_test(NAME window.xvfb_stop COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/xvfb.sh stop ${_vm_xvfb_pid})
set_tests_properties(window.xvfb_start PROPERTIES FIXTURES_SETUP xvfb TIMEOUT 30)
set_tests_properties(window.xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb TIMEOUT 30)

# The game, its window and the replay runner's renders.
add_library(window_game STATIC ${CMAKE_CURRENT_LIST_DIR}/x11_game.cpp)
target_link_libraries(window_game PUBLIC vm_test_support PRIVATE X11::X11 PNG::PNG)
target_compile_definitions(window_game PRIVATE VISAMESTARI_GAME_BIN="$<TARGET_FILE:visamestari>")
add_dependencies(window_game visamestari)

add_executable(window_itests ${CMAKE_CURRENT_LIST_DIR}/window_itest.cpp)
target_link_libraries(window_itests PRIVATE window_game GTest::gtest_main)

# One server, one keyboard focus and one keyboard layout: the tests take
# turns.
gtest_discover_tests(window_itests TEST_PREFIX window. DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb_keyboard TIMEOUT 120
                                ENVIRONMENT "DISPLAY=:${VISAMESTARI_TEST_DISPLAY}")

# The survey that ends on paper needs the private CUPS server of the printing
# tests as well, and takes its turn at that server's one queue.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../platform/cups.cmake)
  set(VISAMESTARI_CUPS_DIR "${CMAKE_BINARY_DIR}/cups" CACHE PATH
      "Folder of the private CUPS server of the printing tests")
  add_executable(window_print_itests ${CMAKE_CURRENT_LIST_DIR}/window_print_itest.cpp)
  target_link_libraries(window_print_itests PRIVATE window_game GTest::gtest_main)
  target_compile_definitions(window_print_itests PRIVATE VISAMESTARI_CUPS_DIR="${VISAMESTARI_CUPS_DIR}")
  add_test(NAME window.WindowPrintTest.FinnishSurveyPrintedThenReadBackByPlayerAndByQuestion
           COMMAND window_print_itests)
  set_tests_properties(window.WindowPrintTest.FinnishSurveyPrintedThenReadBackByPlayerAndByQuestion
                       PROPERTIES FIXTURES_REQUIRED "xvfb;cupsd"
                                  RESOURCE_LOCK "xvfb_keyboard;cupsd_queue" TIMEOUT 120
                                  ENVIRONMENT "DISPLAY=:${VISAMESTARI_TEST_DISPLAY}")
endif()
