# Tests of the real window. Each test program starts an Xvfb of its own
# (xvfb.sh) on the first display that is free, so that window tests run side
# by side, with each other, with other build folders and with other people's
# servers, and each has a keyboard focus and a layout of its own.
find_package(X11 REQUIRED)

# The game, its window and the replay runner's renders.
add_library(window_game STATIC ${CMAKE_CURRENT_LIST_DIR}/x11_game.cpp)
target_link_libraries(window_game PUBLIC vm_test_support PRIVATE X11::X11 PNG::PNG)
target_compile_definitions(window_game PRIVATE
                           VISAMESTARI_XVFB_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/xvfb.sh")

add_executable(window_itests ${CMAKE_CURRENT_LIST_DIR}/window_itest.cpp)
target_link_libraries(window_itests PRIVATE window_game GTest::gtest_main)

# The window in a room whose server never answers (the room tests' scripted
# server).
add_executable(window_room_itests ${CMAKE_CURRENT_LIST_DIR}/window_room_itest.cpp)
target_link_libraries(window_room_itests PRIVATE window_game GTest::gtest_main)
target_compile_definitions(window_room_itests PRIVATE
  VISAMESTARI_ROOM_HOSTILE="${CMAKE_CURRENT_LIST_DIR}/../room/hostile_server.py")
gtest_discover_tests(window_room_itests TEST_PREFIX window. DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 LABELS "window;room")
# The full room's notice over the game in full screen, under a window manager.
add_test(NAME window.openbox.WindowRoom.AFullRoomIsToldOverTheGameInFullScreen
         COMMAND window_room_itests --gtest_filter=WindowRoom.AFullRoom*)
set_tests_properties(window.openbox.WindowRoom.AFullRoomIsToldOverTheGameInFullScreen PROPERTIES
                     TIMEOUT 120 LABELS "window;room" ENVIRONMENT VISAMESTARI_WINDOW_MANAGER=openbox)

# A view open in a room of the room tests' httpd while another player saves
# into it (its folder comes from tests/room/room.cmake).
add_executable(window_room_view_itests ${CMAKE_CURRENT_LIST_DIR}/window_room_view_itest.cpp)
target_link_libraries(window_room_view_itests PRIVATE window_game CURL::libcurl
                                                      GTest::gtest_main)
gtest_discover_tests(window_room_view_itests TEST_PREFIX window. DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED httpd RESOURCE_LOCK room_server TIMEOUT 180
                                LABELS "window;room")

# Each step of these tests waits for what it needs, with a guard of its own;
# the test's TIMEOUT only catches a hang that those miss. The longest (a dozen
# games through a whole survey) takes 35-45 s on an idle machine and over
# 120 s beside two other full test runs, so it is generous.
gtest_discover_tests(window_itests TEST_PREFIX window. DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 600 LABELS window)

# The survey that ends on paper needs the private CUPS server of the printing
# tests as well, and takes its turn at that server's one queue.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../platform/cups/cups.cmake)
  set(VISAMESTARI_CUPS_DIR "${CMAKE_BINARY_DIR}/cups" CACHE PATH
      "Folder of the private CUPS server of the printing tests")
  add_executable(window_print_itests ${CMAKE_CURRENT_LIST_DIR}/window_print_itest.cpp)
  target_link_libraries(window_print_itests PRIVATE window_game GTest::gtest_main)
  target_compile_definitions(window_print_itests PRIVATE VISAMESTARI_CUPS_DIR="${VISAMESTARI_CUPS_DIR}")
  add_test(NAME window.WindowPrintTest.FinnishSurveyPrintedThenReadBackByPlayerAndByQuestion
           COMMAND window_print_itests)
  set_tests_properties(window.WindowPrintTest.FinnishSurveyPrintedThenReadBackByPlayerAndByQuestion
                       PROPERTIES FIXTURES_REQUIRED cupsd RESOURCE_LOCK cupsd_queue TIMEOUT 120
                                  LABELS "window;cups")
endif()

# Full screen on the screens of today's desktops, each an Xvfb of that size;
# one game each, so they run side by side.
add_executable(window_scaling_itests ${CMAKE_CURRENT_LIST_DIR}/window_scaling_itest.cpp)
target_link_libraries(window_scaling_itests PRIVATE window_game GTest::gtest_main X11::X11)
foreach(_vm_size 1366x768 1600x900 1920x1080 2560x1440 3840x2160)
  add_test(NAME window.FullScreen.${_vm_size} COMMAND window_scaling_itests)
  set_tests_properties(window.FullScreen.${_vm_size} PROPERTIES TIMEOUT 120 LABELS window
                       ENVIRONMENT "VISAMESTARI_XVFB_SIZE=${_vm_size}")
endforeach()

# The window's size, place and full screen kept for the next start; the first
# start also on two screens of today's desktops, for its figures. Each both
# without a window manager and under openbox, which the test program starts
# on its Xvfb.
add_executable(window_place_itests ${CMAKE_CURRENT_LIST_DIR}/window_place_itest.cpp)
target_link_libraries(window_place_itests PRIVATE window_game GTest::gtest_main X11::X11)
gtest_discover_tests(window_place_itests TEST_PREFIX window. DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 LABELS window)
gtest_discover_tests(window_place_itests TEST_PREFIX window.openbox. DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 LABELS window
                                ENVIRONMENT VISAMESTARI_WINDOW_MANAGER=openbox)
foreach(_vm_size 1600x900 1920x1080)
  foreach(_vm_prefix window. window.openbox.)
    set(_vm_name ${_vm_prefix}WindowPlaceTest.TheFirstStart.${_vm_size})
    set(_vm_env "VISAMESTARI_XVFB_SIZE=${_vm_size}")
    if(_vm_prefix STREQUAL "window.openbox.")
      list(APPEND _vm_env VISAMESTARI_WINDOW_MANAGER=openbox)
    endif()
    add_test(NAME ${_vm_name}
             COMMAND window_place_itests --gtest_filter=WindowPlaceTest.TheFirstStart*)
    set_tests_properties(${_vm_name} PROPERTIES TIMEOUT 120 LABELS window ENVIRONMENT "${_vm_env}")
  endforeach()
endforeach()
