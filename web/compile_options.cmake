# Settings of every source of the browser build.
# Debian's emscripten ships an older C++ library; the few C++20 helpers it
# lacks come from libcxx_compat.h, forced into every source. The game ends
# every screen by an exception, so exceptions are caught in this build too.
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/libcxx_compat.h" -fexceptions)
add_link_options(-fexceptions)
# The page's program is what a player downloads before the first picture:
# it is built for size, and optimised whole at the link (with the C++
# library's own LTO build that emscripten ships), which leaves out what no
# path reaches.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Oz -DNDEBUG")
add_compile_options(-flto)
add_link_options(-flto)
