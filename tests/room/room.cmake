# Shared rooms against an Apache httpd of their own: the fixture `httpd`
# starts one from the shipped configuration (deploy/apache) on a free port of
# 127.0.0.1, with everything in a folder of the build tree, and stops it.
set(VISAMESTARI_ROOM_DIR "${CMAKE_BINARY_DIR}/room-server" CACHE PATH
    "Folder of the private httpd of the room tests")
set(_vm_room_fixture "${CMAKE_CURRENT_LIST_DIR}/httpd-fixture")
set(_vm_room_conf "${PROJECT_SOURCE_DIR}/deploy/apache")

add_test(NAME room.httpd_start
         COMMAND bash ${_vm_room_fixture} start ${VISAMESTARI_ROOM_DIR} ${_vm_room_conf})
add_test(NAME room.httpd_stop COMMAND bash ${_vm_room_fixture} stop ${VISAMESTARI_ROOM_DIR})
set_tests_properties(room.httpd_start PROPERTIES FIXTURES_SETUP httpd TIMEOUT 60 LABELS room)
# With the browser build's page, the server serves it beside the rooms (one
# origin, as deploy/apache/rooms.conf lays it out), and browser tabs play in
# the busy room too (puppeteer-core from the web tests' install).
set(_vm_room_tabs "")
if(VISAMESTARI_WEB_SITE)
  find_program(VISAMESTARI_NODE node REQUIRED)
  set(_vm_room_tabs "${CMAKE_CURRENT_LIST_DIR}/room_tabs.mjs")
  set_tests_properties(room.httpd_start PROPERTIES FIXTURES_REQUIRED web_modules
                       ENVIRONMENT "VISAMESTARI_SITE_FILES=${VISAMESTARI_WEB_SITE}")
endif()
set_tests_properties(room.httpd_stop PROPERTIES FIXTURES_CLEANUP httpd TIMEOUT 30 LABELS room)

file(GLOB ROOM_ITEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_itest.cpp)
add_executable(room_itests ${ROOM_ITEST_SOURCES})
target_link_libraries(room_itests PRIVATE vm_test_support CURL::libcurl Threads::Threads
                                          GTest::gtest_main)
target_compile_definitions(room_itests PRIVATE
  VISAMESTARI_ROOM_DIR="${VISAMESTARI_ROOM_DIR}"
  VISAMESTARI_ROOM_FIXTURE="${_vm_room_fixture}"
  VISAMESTARI_ROOM_CONF="${_vm_room_conf}"
  VISAMESTARI_ROOM_PROXY="${CMAKE_CURRENT_LIST_DIR}/drop_proxy.py"
  VISAMESTARI_ROOM_TABS="${_vm_room_tabs}"
  VISAMESTARI_NODE="${VISAMESTARI_NODE}"
  VISAMESTARI_WEB_MODULES="${CMAKE_BINARY_DIR}/web-tests/node_modules")

# One server: the test that restarts it runs alone.
gtest_discover_tests(room_itests TEST_PREFIX room. DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED httpd RESOURCE_LOCK room_server TIMEOUT 400
                                LABELS room)
