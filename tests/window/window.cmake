# Tests of the real window. They run against an Xvfb of their own, started by
# the fixture `xvfb` on the first display that is free (so that several build
# folders, and other people's servers, never collide); the fixture writes the
# display's name into a file of this folder, where the tests read it.
find_package(X11 REQUIRED)

set(_vm_xvfb_pid "${CMAKE_CURRENT_BINARY_DIR}/xvfb.pid")
set(VISAMESTARI_DISPLAY_FILE "${CMAKE_CURRENT_BINARY_DIR}/xvfb.display")

add_test(NAME window.xvfb_start
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/xvfb.sh start ${_vm_xvfb_pid} ${VISAMESTARI_DISPLAY_FILE})
add_test(NAME window.xvfb_stop COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/xvfb.sh stop ${_vm_xvfb_pid})
set_tests_properties(window.xvfb_start PROPERTIES FIXTURES_SETUP xvfb TIMEOUT 90 LABELS window)
set_tests_properties(window.xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb TIMEOUT 30 LABELS window)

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
                                ENVIRONMENT "VISAMESTARI_DISPLAY_FILE=${VISAMESTARI_DISPLAY_FILE}"
                                LABELS window)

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
                                  ENVIRONMENT "VISAMESTARI_DISPLAY_FILE=${VISAMESTARI_DISPLAY_FILE}"
                                  LABELS "window;cups")
endif()
