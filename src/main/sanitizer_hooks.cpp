// Settings of the sanitizer build's checkers for the game, which opens a
// window through SDL. They belong to the executable, not to a library of
// layers: every program chooses its own. Outside sanitizer builds nothing
// reads them.

// For the leak checker: the session bus library
// that SDL starts keeps one buffer that it never frees, and the C library's
// message catalogues keep the list of languages they looked in (made by
// argz_add_sep) for the rest of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:argz_add_sep\n";
}
// And that is no news worth a report on every run.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
// SDL 2.26 reads one byte past a short text of its own (strlen over a buffer
// without its terminating zero) when an accented letter is typed in a UTF-8
// locale. Reports of the C library's string functions called from inside SDL
// are left out; our own calls are still checked.
extern "C" const char* __asan_default_suppressions() {
  return "interceptor_via_lib:libSDL2-2.0.so\n";
}
