# The links and paths that the documents name, and a fixture of names that
# are gone, on which the check must fail and name each.
add_test(NAME docs.paths COMMAND sh ${PROJECT_SOURCE_DIR}/tools/check_doc_paths.sh ${PROJECT_SOURCE_DIR})
add_test(NAME docs.paths_catch_missing_ones
         COMMAND sh ${PROJECT_SOURCE_DIR}/tools/check_doc_paths.sh ${CMAKE_CURRENT_LIST_DIR}/broken)
set_tests_properties(docs.paths_catch_missing_ones PROPERTIES
  PASS_REGULAR_EXPRESSION
  "README.md:3: the link docs/missing.png .*README.md:6: the path scripts/gone.sh .*README.md:8: the path bench/gone.mjs .*README.md:10: the path tools/gone.mjs .*docs/here.md:3: the link docs/../docs/absent.md .*docs/here.md:4: the path src/store/gone.h "
  FAIL_REGULAR_EXPRESSION "NAME|here.md is not|README.md is not|example.org|#below")
set_tests_properties(docs.paths docs.paths_catch_missing_ones PROPERTIES LABELS unit TIMEOUT 60)

# The command that prints the browser build's sizes for docs/hosting.md runs
# on the built site and prints the totals the document quotes.
if(VISAMESTARI_WEB_SITE)
  add_test(NAME docs.web_sizes
           COMMAND "${VISAMESTARI_NODE}" ${PROJECT_SOURCE_DIR}/bench/web_sizes.mjs "${VISAMESTARI_WEB_SITE}")
  set_tests_properties(docs.web_sizes PROPERTIES LABELS web-unit TIMEOUT 60 PASS_REGULAR_EXPRESSION
    "the site \\(version [0-9a-f]+\\): [0-9]+ KB, [0-9]+ KB gzip, [0-9]+ KB brotli\nthe program \\(\\.wasm\\): [0-9]+ KB")
endif()
