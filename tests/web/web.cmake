# Tests of the browser build in real browsers (Debian's headless Chromium and
# Firefox ESR, driven by puppeteer-core). They are there when this build is
# told where the built page is, as the test command does:
#   -DVISAMESTARI_WEB_SITE=<the browser build>/site    (scripts/web.sh makes it)
# Each suite starts each browser once; each case has its own static server
# and a fresh context of the browser.
set(VISAMESTARI_WEB_SITE "" CACHE PATH "The built page of the browser build, for the web tests")
if(VISAMESTARI_WEB_SITE)
  find_program(VISAMESTARI_NODE node REQUIRED)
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
