# Settings of every source of the browser build.
# Debian's emscripten ships an older C++ library; the few C++20 helpers it
# lacks come from libcxx_compat.h, forced into every source. The game ends
# every screen by an exception, so exceptions are caught in this build too.
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/libcxx_compat.h" -fexceptions)
add_link_options(-fexceptions)
