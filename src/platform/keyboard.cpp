#include "platform/keyboard.h"

#include "platform/backend.h"

namespace vm {

Text Keyboard::pollKey() {
  if (backend_.quitRequested()) throw ProgramEnd{};
  return backend_.pollKey();
}

Text Keyboard::waitKey() {
  for (;;) {
    Text key = pollKey();
    if (!key.empty()) return key;
  }
}

void Keyboard::flushKeys() {
  for (int i = 0; i < 100; ++i) pollKey();
}

}  // namespace vm
