# Shared rooms against an Apache httpd of their own: the fixture `httpd`
# starts one from the shipped configuration (deploy/apache) on a free port of
# 127.0.0.1, with everything in a folder of the build tree, and stops it.
set(VISAMESTARI_ROOM_DIR "${CMAKE_BINARY_DIR}/room-server" CACHE PATH
    "Folder of the private httpd of the room tests")
set(_vm_room_fixture "${CMAKE_CURRENT_LIST_DIR}/httpd-fixture")
set(_vm_room_conf "${PROJECT_SOURCE_DIR}/deploy/apache")
set(_vm_debian_fixture "${CMAKE_CURRENT_LIST_DIR}/debian-fixture")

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

add_executable(room_itests ${CMAKE_CURRENT_LIST_DIR}/room_itest.cpp)
target_link_libraries(room_itests PRIVATE vm_test_support CURL::libcurl Threads::Threads
                                          GTest::gtest_main)
target_compile_definitions(room_itests PRIVATE
  VISAMESTARI_ROOM_DIR="${VISAMESTARI_ROOM_DIR}"
  VISAMESTARI_ROOM_FIXTURE="${_vm_room_fixture}"
  VISAMESTARI_DEBIAN_FIXTURE="${_vm_debian_fixture}"
  VISAMESTARI_ROOM_CONF="${_vm_room_conf}"
  VISAMESTARI_ROOM_PROXY="${CMAKE_CURRENT_LIST_DIR}/drop_proxy.py"
  VISAMESTARI_ROOM_TABS="${_vm_room_tabs}"
  VISAMESTARI_NODE="${VISAMESTARI_NODE}"
  VISAMESTARI_WEB_MODULES="${CMAKE_BINARY_DIR}/web-tests/node_modules")

# The window's view in a room of this server (tests/window/window.cmake).
target_compile_definitions(window_room_view_itests PRIVATE
                           VISAMESTARI_ROOM_DIR="${VISAMESTARI_ROOM_DIR}")

# One server: the test that restarts it runs alone.
gtest_discover_tests(room_itests TEST_PREFIX room. DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED httpd RESOURCE_LOCK room_server TIMEOUT 400
                                LABELS room)

# The rooms as a host sets them up on Debian's Apache (debian-fixture): a
# private copy of /etc/apache2, the shipped site enabled with a2enmod and
# a2ensite, HTTPS; one server open, one behind the password, one behind a
# password block of the host's own.
set(VISAMESTARI_DEBIAN_DIR "${CMAKE_BINARY_DIR}/room-debian" CACHE PATH
    "Folder of the Debian-configured httpd servers of the room tests")
foreach(_vm_mode open password own-block)
  add_test(NAME room.debian_${_vm_mode}_start
           COMMAND bash ${_vm_debian_fixture} start ${VISAMESTARI_DEBIAN_DIR}/${_vm_mode}
                   ${_vm_room_conf} ${_vm_mode})
  add_test(NAME room.debian_${_vm_mode}_stop
           COMMAND bash ${_vm_debian_fixture} stop ${VISAMESTARI_DEBIAN_DIR}/${_vm_mode})
  set_tests_properties(room.debian_${_vm_mode}_start PROPERTIES FIXTURES_SETUP debian_httpd
                       TIMEOUT 60 LABELS room)
  set_tests_properties(room.debian_${_vm_mode}_stop PROPERTIES FIXTURES_CLEANUP debian_httpd
                       TIMEOUT 30 LABELS room)
  if(VISAMESTARI_WEB_SITE)
    set_tests_properties(room.debian_${_vm_mode}_start PROPERTIES
                         ENVIRONMENT "VISAMESTARI_SITE_FILES=${VISAMESTARI_WEB_SITE}")
  endif()
endforeach()
add_executable(room_host_itests ${CMAKE_CURRENT_LIST_DIR}/host_itest.cpp)
target_link_libraries(room_host_itests PRIVATE vm_test_support CURL::libcurl GTest::gtest_main)
target_compile_definitions(room_host_itests PRIVATE
  VISAMESTARI_DEBIAN_DIR="${VISAMESTARI_DEBIAN_DIR}")
# With the browser build's page: the page installs from that server, and its
# service worker fetches each file once (host_page.mjs).
if(VISAMESTARI_WEB_SITE)
  get_filename_component(_vm_site_parent "${VISAMESTARI_WEB_SITE}" DIRECTORY)
  add_test(NAME room.host_page
           COMMAND ${VISAMESTARI_NODE} ${CMAKE_CURRENT_LIST_DIR}/host_page.mjs
                   --dir ${VISAMESTARI_DEBIAN_DIR}/open --plain ${_vm_site_parent}/site-files
                   --modules ${CMAKE_BINARY_DIR}/web-tests/node_modules)
  set_tests_properties(room.host_page PROPERTIES FIXTURES_REQUIRED "debian_httpd;web_modules"
                       TIMEOUT 120 LABELS room)
endif()
gtest_discover_tests(room_host_itests TEST_PREFIX room. DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED debian_httpd TIMEOUT 120 LABELS room)

# The room client against a scripted server that fails in every way a
# server can (hostile_server.py, started by the test itself).
add_executable(room_hostile_itests ${CMAKE_CURRENT_LIST_DIR}/hostile_itest.cpp)
target_link_libraries(room_hostile_itests PRIVATE vm_test_support GTest::gtest_main)
target_compile_definitions(room_hostile_itests PRIVATE
  VISAMESTARI_ROOM_HOSTILE="${CMAKE_CURRENT_LIST_DIR}/hostile_server.py")
gtest_discover_tests(room_hostile_itests TEST_PREFIX room. DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 120 LABELS room)
