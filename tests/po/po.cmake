# The message catalogues against the messages of the sources.
add_test(NAME messages.catalogues_are_complete
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/catalogue.sh ${PROJECT_SOURCE_DIR}
                 ${VISAMESTARI_LANGUAGES})
set_tests_properties(messages.catalogues_are_complete PROPERTIES LABELS unit TIMEOUT 60)
