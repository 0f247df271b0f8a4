# The checks of the architecture, and the fixtures that show that each fails
# where it should.
set(_vm_checks ${PROJECT_SOURCE_DIR}/tools)
set(_vm_fixtures ${CMAKE_CURRENT_LIST_DIR})

# The floors of the layers and the machine folders, on the includes of every
# source file; the floors and the machine folders come from the tables of
# docs/architecture.md.
add_test(NAME architecture.floors COMMAND sh ${_vm_checks}/check_floors.sh ${PROJECT_SOURCE_DIR})
# Every source file is in an explicit source list.
add_test(NAME architecture.sources_listed
         COMMAND sh ${_vm_checks}/check_sources_listed.sh ${PROJECT_SOURCE_DIR})
# The game links no PNG library; the command's answer tools no window, no
# printer, no room and no workbook; the replay runner no window and no
# printer.
add_test(NAME architecture.game_libraries
         COMMAND sh ${_vm_checks}/check_linked.sh $<TARGET_FILE:visamestari-game> png)
add_test(NAME architecture.command_libraries
         COMMAND sh ${_vm_checks}/check_linked.sh $<TARGET_FILE:visamestari> SDL cups curl xlsxwriter qrencode
                 png)
add_test(NAME architecture.replay_libraries
         COMMAND sh ${_vm_checks}/check_linked.sh $<TARGET_FILE:visamestari-replay> SDL cups)

# Every library of the program links alone: a program of nothing but the
# whole library and what it declares it links (PUBLIC and PRIVATE), so that
# a call into a library it does not declare is an undefined reference here,
# not a fault that shows only in an executable that happens to link both.
# These programs are part of the build, so a missing link stops it; the test
# runs each (a static initialiser that needs what was not declared would fail
# there) and shows the check in the test report.
add_custom_target(vm_link_alone)
function(vm_link_alone library)
  add_executable(link_alone_${library} EXCLUDE_FROM_ALL ${_vm_fixtures}/link/link_alone_main.cpp)
  target_link_libraries(link_alone_${library} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(link_alone_${library} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                         ${CMAKE_BINARY_DIR}/link_alone)
endfunction()
foreach(_vm_dir ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/replay)
  get_property(_vm_targets DIRECTORY ${_vm_dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_vm_target ${_vm_targets})
    get_target_property(_vm_type ${_vm_target} TYPE)
    if(_vm_type STREQUAL "STATIC_LIBRARY")
      vm_link_alone(${_vm_target})
      add_dependencies(vm_link_alone link_alone_${_vm_target})
      list(APPEND _vm_linked_alone $<TARGET_FILE:link_alone_${_vm_target}>)
    endif()
  endforeach()
endforeach()
add_custom_target(vm_link_alone_all ALL)
add_dependencies(vm_link_alone_all vm_link_alone)
# A build of the unit tests alone (the clang build of the test command) links
# them too.
add_dependencies(unit_tests vm_link_alone)
add_test(NAME architecture.libraries_link_alone
         COMMAND sh -c "for p; do \"$p\" || exit 1; echo \"linked alone: $p\"; done" sh
                 ${_vm_linked_alone})

# The checks fail where they should. The floors: an include that runs up
# and a machine header outside its folder; a layer, the portable platform and
# a machine folder that include a machine folder, a machine folder that
# includes a layer, and a machine folder the check does not know; the mains
# and the replay runner may include them all.
add_test(NAME architecture.floors_catch_an_upward_include
         COMMAND sh ${_vm_checks}/check_floors.sh ${_vm_fixtures}/upward)
set_tests_properties(architecture.floors_catch_an_upward_include PROPERTIES PASS_REGULAR_EXPRESSION
  "includes <SDL.h>.*game \\(floor 2\\) includes \"shell/main_menu.h\" from shell \\(floor 5\\)")
function(vm_floor_rule name expected)
  add_test(NAME architecture.floors_catch_${name}
           COMMAND sh ${_vm_checks}/check_floors.sh ${_vm_fixtures}/machine)
  # What the mains, the replay runner and a machine folder may include is
  # never reported.
  set_tests_properties(architecture.floors_catch_${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "${expected}"
    FAIL_REGULAR_EXPRESSION "src/main/;replay/;<unistd.h>;<cups/cups.h>;\"platform/screen.h\";sdl_backend.cpp: includes \"platform/sdl/")
endfunction()
vm_floor_rule(layer_includes_a_machine
  "src/survey/answer_entry.cpp: includes \"platform/sdl/sdl_backend.h\" from the machine folder platform/sdl")
vm_floor_rule(platform_includes_a_machine
  "src/platform/screen.cpp: includes \"platform/posix/terminal.h\" from the machine folder")
vm_floor_rule(machine_includes_another
  "src/platform/sdl/sdl_backend.cpp: includes \"platform/cups/cups_printer.h\" from the machine folder")
vm_floor_rule(machine_includes_a_layer
  "src/platform/sdl/sdl_backend.cpp: the machine folder platform/sdl includes \"store/answer_file.h\"")
vm_floor_rule(machine_header_elsewhere
  "src/platform/cups/cups_printer.cpp: includes <SDL.h>, which only platform/sdl may use")
vm_floor_rule(unknown_machine
  "src/platform/vulkan/vulkan_backend.cpp: the folder 'platform/vulkan' is no layer and no machine folder")
set(_vm_machine_tests
  architecture.floors_catch_layer_includes_a_machine architecture.floors_catch_platform_includes_a_machine
  architecture.floors_catch_machine_includes_another architecture.floors_catch_machine_includes_a_layer
  architecture.floors_catch_machine_header_elsewhere architecture.floors_catch_unknown_machine)

# The floors are the table's: with a table that puts the game above the
# shell, the upward include is no fault any more (the machine header still
# is); a document without a floor table stops the check.
add_test(NAME architecture.floors_come_from_the_table
         COMMAND sh ${_vm_checks}/check_floors.sh ${_vm_fixtures}/upward
                 ${_vm_fixtures}/tables/game_above_shell.md)
set_tests_properties(architecture.floors_come_from_the_table PROPERTIES
  PASS_REGULAR_EXPRESSION "src/game/state.h: includes <SDL.h>" FAIL_REGULAR_EXPRESSION "floor")
add_test(NAME architecture.floors_need_their_table
         COMMAND sh ${_vm_checks}/check_floors.sh ${PROJECT_SOURCE_DIR}
                 ${_vm_fixtures}/tables/no_table.md)
set_tests_properties(architecture.floors_need_their_table PROPERTIES
  PASS_REGULAR_EXPRESSION "^no floors in [^\n]*no_table.md" FAIL_REGULAR_EXPRESSION "floors hold")

add_test(NAME architecture.libraries_catch_a_needed_one
         COMMAND sh ${_vm_checks}/check_linked.sh $<TARGET_FILE:visamestari-game> SDL)
set_tests_properties(architecture.libraries_catch_a_needed_one PROPERTIES PASS_REGULAR_EXPRESSION
  "needs libSDL2")

# A library that calls into the POSIX files without declaring them does not
# link alone.
add_library(vm_link_fixture_missing STATIC EXCLUDE_FROM_ALL ${_vm_fixtures}/link/missing_link.cpp)
target_link_libraries(vm_link_fixture_missing PUBLIC vm_platform)
vm_link_alone(vm_link_fixture_missing)
add_test(NAME architecture.link_alone_catches_a_missing_link
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target link_alone_vm_link_fixture_missing)
set_tests_properties(architecture.link_alone_catches_a_missing_link PROPERTIES
  PASS_REGULAR_EXPRESSION "undefined reference to [^\n]*standardInputIsTerminal")

set_tests_properties(
  architecture.floors architecture.sources_listed architecture.game_libraries architecture.command_libraries
  architecture.replay_libraries architecture.libraries_link_alone
  architecture.floors_catch_an_upward_include ${_vm_machine_tests}
  architecture.floors_come_from_the_table architecture.floors_need_their_table
  architecture.libraries_catch_a_needed_one architecture.link_alone_catches_a_missing_link
  PROPERTIES LABELS unit TIMEOUT 120)
