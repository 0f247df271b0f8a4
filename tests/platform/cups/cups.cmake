# Printing tests against a CUPS server of their own: the fixture `cupsd`
# starts a private cupsd listening only on a socket inside the build folder,
# with one raw queue whose backend keeps every job in a file.
set(VISAMESTARI_CUPS_DIR "${CMAKE_BINARY_DIR}/cups" CACHE PATH
    "Folder of the private CUPS server of the printing tests")
set(_vm_cups_fixture "${CMAKE_CURRENT_LIST_DIR}/cupsd-fixture")

add_test(NAME cups.cupsd_start
         COMMAND sh ${_vm_cups_fixture} start ${VISAMESTARI_CUPS_DIR}
                 ${CMAKE_CURRENT_LIST_DIR}/capture-backend)
add_test(NAME cups.cupsd_stop COMMAND sh ${_vm_cups_fixture} stop ${VISAMESTARI_CUPS_DIR})
set_tests_properties(cups.cupsd_start PROPERTIES FIXTURES_SETUP cupsd TIMEOUT 60 LABELS cups)
set_tests_properties(cups.cupsd_stop PROPERTIES FIXTURES_CLEANUP cupsd TIMEOUT 30 LABELS cups)

file(GLOB CUPS_ITEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_itest.cpp)
add_executable(cups_itests ${CUPS_ITEST_SOURCES})
target_link_libraries(cups_itests PRIVATE vm_test_support vm_cups Threads::Threads GTest::gtest_main)
target_compile_definitions(cups_itests PRIVATE VISAMESTARI_CUPS_DIR="${VISAMESTARI_CUPS_DIR}")

# One queue and one capture file: the tests take turns.
gtest_discover_tests(cups_itests TEST_PREFIX cups. DISCOVERY_TIMEOUT 60
                     PROPERTIES FIXTURES_REQUIRED cupsd RESOURCE_LOCK cupsd_queue TIMEOUT 120
                                ENVIRONMENT "CUPS_SERVER=${VISAMESTARI_CUPS_DIR}/cups.sock"
                                LABELS cups)
