#pragma once
// The answer tools of the command line: --export, --list, --remove and
// --import. They work on the answer file through the game's own reader and
// save, and never open a window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "answers/answer_export.h"
#include "game/language.h"
#include "platform/file_system.h"
#include "platform/replacing_file.h"

namespace vm {

enum class AnswerTool { kExport, kList, kRemove, kImport };

// What the command line asked of the tools.
struct AnswerToolRequest {
  // --export FORMAT [FILE]: the file, or empty (and "-") for standard output.
  ExportFormat exportFormat = ExportFormat::kCsv;
  std::string exportFile;
  bool bom = false;
  bool asTyped = false;       // --as-typed: CSV fields that start like a formula as they are
  uint64_t removeNumber = 0;  // --remove N
  std::string importFile;     // --import FILE
  bool yes = false;           // --yes: remove without asking
  // --language: the game's texts, and the export's headings (Finnish
  // without it).
  std::optional<Language> language;
};

// What the tools talk through.
struct ToolConsole {
  // Standard output; false when a write failed.
  std::function<bool(std::string_view)> out;
  // One line on standard error (the program's name goes in front).
  std::function<void(const std::string&)> error;
  // Whether a person can be asked: standard input is a terminal.
  bool inputIsTerminal = false;
  // Shows the question and reads one line of answer; nullopt at the end of
  // the input.
  std::function<std::optional<std::string>(const std::string&)> ask;
  // Opens the replacement of an export's file; unset where no files can be
  // written.
  OpenReplacingFile openFile;
  // Makes the workbook of --export xlsx (exportXlsx of xlsx_export.h); unset
  // in a program without the workbook's library.
  std::function<ScanReport(AnswerStore&, const QuestionTexts&, const ExportOutput&,
                           std::string& error, std::string_view playerHeading)>
      workbook;
};

// The process's own standard output, error and input; whether that input is
// a terminal is the machine's to say.
ToolConsole processConsole(bool inputIsTerminal);

// Runs `tool` as `request` asks on the answers of `store`.
// `where` names that file in messages ("vastot.dat", "DIR/vastot.dat").
// Exit status 0 when done (a warning about a damaged file may have been
// printed), 1 when not, with one line on the error stream.
int runAnswerTool(AnswerTool tool, const AnswerToolRequest& request, AnswerStore& store,
                  const std::string& where, ToolConsole& console);

// Whether an answer to the question before a removal is a yes: "k",
// "kyllä", "y" or "yes", in any case, blanks around it allowed.
bool isYes(std::string_view answer);

}  // namespace vm
