# The fuzzers' entry functions are ordinary code: the unit tests link them to
# replay the seed corpus (and to drive the browser in memory), built by the
# normal compiler and, in the sanitizer build, with its sanitizers.
target_sources(unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/fuzz_targets.cpp)
