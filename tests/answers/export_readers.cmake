# The export read back by readers that are not the game's: Python's csv module
# and json.tool, and LibreOffice (label "office"; skipped, with the reason,
# where soffice is not installed). Each runs the game without a display.
set(EXPORT_READERS "${CMAKE_CURRENT_LIST_DIR}/export_readers.py")
foreach(mode python office)
  add_test(NAME export.readers.${mode}
           COMMAND python3 "${EXPORT_READERS}" "$<TARGET_FILE:visamestari>"
                   "${CMAKE_BINARY_DIR}/export-readers/${mode}" ${mode})
endforeach()
set_tests_properties(export.readers.python export.readers.office PROPERTIES TIMEOUT 300)
set_tests_properties(export.readers.python PROPERTIES LABELS export)
set_tests_properties(export.readers.office PROPERTIES LABELS office SKIP_RETURN_CODE 77)
