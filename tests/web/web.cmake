# Tests of the browser build in real browsers (Debian's headless Chromium and
# Firefox ESR, driven by puppeteer-core, and WebKitGTK's MiniBrowser under an
# Xvfb, driven by WebKitWebDriver). They are there when this build is
# told where the built page is, as the test command does:
#   -DVISAMESTARI_WEB_SITE=<the browser build>/site    (scripts/web.sh makes it)
# Each suite starts each browser once; each case has its own static server
# and a fresh context of the browser (below).
#
# The page's JavaScript without a browser (label web-unit, seconds): its pure
# functions' tables under node:test, and eslint and prettier over every
# script of the tree, as package-lock.json pins them (scripts/setup.sh
# --tests installs them into node_modules/). The checks' own fixtures in
# checks/ show that each refuses a planted fault.
find_program(VISAMESTARI_NODE NAMES node nodejs REQUIRED)
set(_vm_js_tools "${PROJECT_SOURCE_DIR}/node_modules")
file(GLOB _vm_web_units CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unit/*_test.mjs)
if(_vm_web_units)
  add_test(NAME web.unit COMMAND "${VISAMESTARI_NODE}" --test ${_vm_web_units})
endif()
add_test(NAME web.lint COMMAND "${VISAMESTARI_NODE}" "${_vm_js_tools}/eslint/bin/eslint.js" --max-warnings 0 .
         WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
add_test(NAME web.format COMMAND "${VISAMESTARI_NODE}" "${_vm_js_tools}/prettier/bin/prettier.cjs" --check .
         WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
add_test(NAME web.lint_catches_a_fault
         COMMAND "${VISAMESTARI_NODE}" "${_vm_js_tools}/eslint/bin/eslint.js" --no-color --no-ignore
                 "${CMAKE_CURRENT_LIST_DIR}/checks/lint_fault.mjs"
         WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
add_test(NAME web.format_catches_a_fault
         COMMAND "${VISAMESTARI_NODE}" "${_vm_js_tools}/prettier/bin/prettier.cjs" --check --no-color --ignore-path ""
                 "${CMAKE_CURRENT_LIST_DIR}/checks/format_fault.mjs"
         WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
# Each says so only when it refuses the file; without colours, which both
# tools turn on when CI is set.
set_property(TEST web.lint_catches_a_fault PROPERTY PASS_REGULAR_EXPRESSION "'missingCount' is not defined")
set_property(TEST web.format_catches_a_fault PROPERTY PASS_REGULAR_EXPRESSION "\\[warn\\] [^\n]*format_fault[.]mjs")
get_property(_vm_js_tests DIRECTORY PROPERTY TESTS)
list(FILTER _vm_js_tests INCLUDE REGEX "^web\\.(unit|lint|format)")
set_tests_properties(${_vm_js_tests} PROPERTIES LABELS web-unit TIMEOUT 120)

set(VISAMESTARI_WEB_SITE "" CACHE PATH "The built page of the browser build, for the web tests")
if(VISAMESTARI_WEB_SITE)
  set(_vm_web_modules "${CMAKE_BINARY_DIR}/web-tests")
  add_test(NAME web.install COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install.sh "${_vm_web_modules}"
                                  "${VISAMESTARI_WEB_SITE}")
  set_tests_properties(web.install PROPERTIES FIXTURES_SETUP web_modules LABELS web TIMEOUT 240)
  file(GLOB _vm_web_cases CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.mjs)
  # Every step waits for what it needs, with a guard of its own; a case's
  # TIMEOUT only catches a hang that those miss: the longest suites take
  # 1-2.5 min, more beside other work, so it is generous.
  foreach(_vm_case ${_vm_web_cases})
    get_filename_component(_vm_name "${_vm_case}" NAME_WE)
    string(REGEX REPLACE "_test$" "" _vm_name "${_vm_name}")
    add_test(NAME web.${_vm_name}
             COMMAND "${VISAMESTARI_NODE}" "${_vm_case}" --site "${VISAMESTARI_WEB_SITE}"
                     --replay "$<TARGET_FILE:visamestari-replay>"
                     --modules "${_vm_web_modules}/node_modules")
    set_tests_properties(web.${_vm_name} PROPERTIES FIXTURES_REQUIRED web_modules LABELS web
                                                   TIMEOUT 900)
  endforeach()
endif()
