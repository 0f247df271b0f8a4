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

file(GLOB WINDOW_ITEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_itest.cpp)
add_executable(window_itests ${WINDOW_ITEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/../support/replay_harness.cpp)
target_link_libraries(window_itests PRIVATE visamestari_core X11::X11 GTest::gtest GTest::gtest_main)
target_include_directories(window_itests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_compile_definitions(window_itests PRIVATE VISAMESTARI_GAME_BIN="$<TARGET_FILE:visamestari>")
add_dependencies(window_itests visamestari)

# One server, one keyboard focus and one keyboard layout: the tests take
# turns.
gtest_discover_tests(window_itests TEST_PREFIX window. DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb_keyboard TIMEOUT 120
                                ENVIRONMENT "DISPLAY=:${VISAMESTARI_TEST_DISPLAY}")
