#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/screen_text.h"

namespace vm {

// The page's canvas and keyboard, in the browser build: presents the
// framebuffer, takes the keys, and gives the browser its turn in every wait.
// `beforeTurn` runs right before each turn of the browser, as the picture
// goes out: there the page learns what the picture shows (a survey under
// way). `afterTurn` runs after each turn, outside every other call into the
// program: there the page's requests are served. `wordsOf` gives what the
// program says of a screen to a reader beyond its text, for the page's
// screen reader text.
std::unique_ptr<Backend> makeWebBackend(std::function<void()> beforeTurn = {},
                                        std::function<void()> afterTurn = {},
                                        std::function<ReaderWords(const TextGrid&)> wordsOf = {});

}  // namespace vm
