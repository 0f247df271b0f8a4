#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/survey_state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/random.h"
#include "platform/responsive_file_system.h"
#include "platform/screen.h"

namespace vm {

// Everything a screen works with: the state record and the platform layer.
struct Program {
  Program(Backend& backend, FileSystem& files, PrinterPort& printer)
      : backend(backend),
        screen(backend),
        keyboard(backend),
        clock(backend),
        responsiveFiles(files, backend),
        files(responsiveFiles),
        printer(printer) {}

  Backend& backend;
  SurveyState state;
  Screen screen;
  Keyboard keyboard;
  Clock clock;
  RandomGenerator random;
  // The files as every screen uses them: long work on them keeps the window
  // live and honours an end.
  ResponsiveFileSystem responsiveFiles;
  FileSystem& files;
  PrinterPort& printer;
  // Replaces the clock reading as the random seed (screenshots, tests).
  std::optional<uint64_t> fixedSeed;
  // Told in one line what failed and why when a save or a print fails; the
  // screen shows only its own message. The game writes the line to stderr.
  std::function<void(const std::string&)> reportFailure;
  // A shared room's save: true when the record is in the room or waits in
  // its outbox, false (and `why`) when it is in neither. Unset: the save
  // goes into the answer file through `files`.
  std::function<bool(const Table<Text, kQuestionCount>&, std::string& why)> saveRecord;
  // Called as a view of the stored answers begins: a room sends what waits.
  std::function<void()> beforeBrowsing;
};

// A failure message alone on a cleared band (row 7, column 10, colour 11),
// shown until a key, which it returns. No flush comes first: a key typed
// while the failing step was tried answers it at once.
Text showFailureMessage(Program& program, std::string_view text);

// Ends the program from any screen; does not return.
[[noreturn]] void endProgram(Program& program);

}  // namespace vm
