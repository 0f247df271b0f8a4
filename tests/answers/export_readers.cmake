# The export read back by readers that are not the game's: Python's csv module
# and json.tool, and LibreOffice (label "office"; skipped, with the reason,
# where soffice or its Python bridge is not installed). Each runs the game without a display.
set(EXPORT_READERS "${CMAKE_CURRENT_LIST_DIR}/export_readers.py")
# LibreOffice's bridge (python3-uno) belongs to the system's own Python, which
# need not be the first python3 on the PATH.
find_program(VISAMESTARI_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VISAMESTARI_SYSTEM_PYTHON)
  set(VISAMESTARI_SYSTEM_PYTHON python3)
endif()
foreach(mode python office)
  set(_vm_python python3)
  if(mode STREQUAL "office")
    set(_vm_python "${VISAMESTARI_SYSTEM_PYTHON}")
  endif()
  add_test(NAME export.readers.${mode}
           COMMAND ${_vm_python} "${EXPORT_READERS}" "$<TARGET_FILE:visamestari>"
                   "${CMAKE_BINARY_DIR}/export-readers/${mode}" ${mode})
endforeach()
# A hang guard only: the office reader takes 25-55 s on an idle machine and
# 2.5-3 min beside two other full test runs.
set_tests_properties(export.readers.python export.readers.office PROPERTIES TIMEOUT 900)
set_tests_properties(export.readers.python PROPERTIES LABELS export)
set_tests_properties(export.readers.office PROPERTIES LABELS office SKIP_RETURN_CODE 77)
