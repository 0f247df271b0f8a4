#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/screen_text.h"

namespace vm {

// The page's canvas and keyboard, in the browser build: presents the
// framebuffer, takes the keys, and gives the browser its turn in every wait.
// `afterTurn` runs after each turn of the browser, outside every other call
// into the program: there the page's requests are served. `wordsOf` gives what
// the program says of a screen to a reader beyond its text, for the page's
// screen reader text.
std::unique_ptr<Backend> makeWebBackend(std::function<void()> afterTurn = {},
                                        std::function<ReaderWords(const TextGrid&)> wordsOf = {});

}  // namespace vm
