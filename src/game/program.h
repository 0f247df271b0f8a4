#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/language.h"
#include "game/survey_state.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/random.h"
#include "platform/responsive_file_system.h"
#include "platform/screen.h"
#include "store/answer_store.h"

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
        printer(printer),
        store(std::make_unique<LocalAnswerStore>(this->files)) {}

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
  // The stored answers that every screen reads and saves: the answer file
  // in `files`, unless the start puts a shared room's store (built on
  // `files`) in its place.
  std::unique_ptr<AnswerStore> store;
  // What every screen's texts and the questions are shown in.
  Language language = Language::kFinnish;
  // What the player is to be told beside the screens (Backend::notice) once
  // the main menu is back on screen; empty when nothing.
  Text notice;

  // The text of the program's language out of a screen's pair.
  std::string_view say(std::string_view finnish, std::string_view english) const {
    return inLanguage(language, finnish, english);
  }
};

// A failure message alone on a cleared band (row 7, column 10, colour 11),
// shown until a key, which it returns. No flush comes first: a key typed
// while the failing step was tried answers it at once.
Text showFailureMessage(Program& program, std::string_view text);

// Ends the program from any screen; does not return.
[[noreturn]] void endProgram(Program& program);

}  // namespace vm
