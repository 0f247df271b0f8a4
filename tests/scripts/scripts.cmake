# The scripts of scripts/, run as a copy with stand-ins for cmake and the game
# (label "scripts").
add_test(NAME scripts.step_lines
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/step_lines.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(scripts.step_lines PROPERTIES LABELS scripts TIMEOUT 60)
