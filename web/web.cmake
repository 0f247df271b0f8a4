# The browser build (configured with emcmake): the game's rooms with the web
# backend in place of the window, the answer file in the browser's storage,
# and the page around the canvas, all in ${CMAKE_BINARY_DIR}/site.
file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/src/platform/*.cpp ${PROJECT_SOURCE_DIR}/src/shell/*.cpp
     ${PROJECT_SOURCE_DIR}/src/survey/*.cpp ${PROJECT_SOURCE_DIR}/src/results/*.cpp
     ${PROJECT_SOURCE_DIR}/src/browser/*.cpp ${PROJECT_SOURCE_DIR}/src/game/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX
     ".*/(main|sdl_backend|cups_printer|shot|command_line)\\.cpp$")

set(VISAMESTARI_SITE "${CMAKE_BINARY_DIR}/site")
add_executable(visamestari-web ${WEB_SOURCES} "${FONT_CPP}")
target_include_directories(visamestari-web PRIVATE ${PROJECT_SOURCE_DIR}/src)
# The game ends every screen by an exception, so the browser build catches
# them; every wait hands the browser its turn through Asyncify.
target_compile_options(visamestari-web PRIVATE -fexceptions -O2
                       "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/libcxx_compat.h")
target_link_options(visamestari-web PRIVATE
  -O2 -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=ENV,FS -lidbfs.js)
set_target_properties(visamestari-web PROPERTIES OUTPUT_NAME visamestari SUFFIX ".js"
                                                 RUNTIME_OUTPUT_DIRECTORY "${VISAMESTARI_SITE}")

set(WEB_PAGE_FILES index.html page.css page.js)
foreach(f ${WEB_PAGE_FILES})
  add_custom_command(
    OUTPUT "${VISAMESTARI_SITE}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_LIST_DIR}/${f}" "${VISAMESTARI_SITE}/${f}"
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/${f}")
  list(APPEND WEB_PAGE_OUTPUTS "${VISAMESTARI_SITE}/${f}")
endforeach()
add_custom_target(web-page ALL DEPENDS ${WEB_PAGE_OUTPUTS})
