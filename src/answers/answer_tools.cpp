#include "answers/answer_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "platform/messages.h"
#include "platform/terminal_text.h"
#include "store/answer_store.h"
#include "survey/question_table.h"

namespace vm {

namespace {

std::string visible(const Text& cp850) {
  std::string out;
  appendVisibleUtf8(out, cp850);
  return out;
}

// A player as messages name one: 3 "Matti".
std::string player(uint64_t number, const Text& name) {
  return std::to_string(number) + " \"" + visible(name) + "\"";
}

// There is no player n: the count, and where to look.
std::string noSuchPlayer(uint64_t n, const std::string& where, uint64_t records) {
  return fillIn(messageFor(records, "no player %s in %s: it holds %s player (see --list)",
                           "no player %s in %s: it holds %s players (see --list)"),
                {std::to_string(n), where, std::to_string(records)});
}

// Why a change was not made: the store's reason, else the file that could
// not be replaced.
std::string replaceProblem(const std::string& why, const std::string& where) {
  return why.empty() ? fillIn(message("%s could not be replaced"), {where}) : why;
}

// The one line for an answer file that is missing or is none, for every
// tool alike; empty for any other outcome.
std::string fileProblem(StoreOutcome outcome, const std::string& where) {
  if (outcome == StoreOutcome::kMissing)
    return fillIn(message("no answers stored: %s does not exist"), {where});
  if (outcome == StoreOutcome::kNotAnswerFile)
    return fillIn(message("%s is not an answer file: it holds less than one record of %s lines"),
                  {where, std::to_string(kLinesPerRecord)});
  return "";
}

// The one line for a pass or a count that did not read the file; empty when
// it did.
// A file that could not be read is named with the reason the file system
// gave ("D/vastot.dat: Permission denied").
std::string scanProblem(StoreOutcome outcome, const std::string& where, const FileSystem& files) {
  switch (outcome) {
    case StoreOutcome::kDone:
      return "";
    case StoreOutcome::kMissing:
    case StoreOutcome::kNotAnswerFile:
      return fileProblem(outcome, where);
    case StoreOutcome::kStopped:
      return message("the output could not be written");
    default: {
      const std::string why = files.lastError();
      return fillIn(message("cannot read %s"), {why.empty() ? where : why});
    }
  }
}

// What a reader of the game would not show, said aloud: nothing is left
// out silently.
void warnAboutDamage(const ScanReport& r, const std::string& where, ToolConsole& console) {
  if (r.lastRecordCut)
    console.error(fillIn(message("warning: the last record of %s lacks its line %s; that answer "
                                 "is left empty"),
                         {where, std::to_string(kLinesPerRecord)}));
  if (r.linesAfterRecords > 0)
    console.error(fillIn(messageFor(r.linesAfterRecords,
                                    "warning: %s line after the last record of %s makes no whole "
                                    "record and is left out",
                                    "warning: %s lines after the last record of %s make no whole "
                                    "record and are left out"),
                         {std::to_string(r.linesAfterRecords), where}));
  if (r.linesCut > 0)
    console.error(fillIn(messageFor(r.linesCut,
                                    "warning: %s line of %s is longer than %s bytes; as in the "
                                    "game, only the first %s are taken",
                                    "warning: %s lines of %s are longer than %s bytes; as in the "
                                    "game, only the first %s are taken"),
                         {std::to_string(r.linesCut), where, std::to_string(kLineKeptBytes),
                          std::to_string(kLineKeptBytes)}));
}

QuestionTexts questionTexts(Language language) {
  QuestionTexts q;
  const auto& texts = questionTextsIn(language);
  for (size_t n = 0; n < q.size(); ++n) q[n] = texts[n];
  return q;
}

int runExport(const AnswerToolRequest& o, AnswerStore& store, const std::string& where,
              ToolConsole& console) {
  // Writing the export over the answer file itself (a slip of the hand,
  // through any link) would empty it while it is read.
  std::error_code ec;
  if (!o.exportFile.empty() && std::filesystem::equivalent(o.exportFile, where, ec)) {
    console.error(fillIn(message("nothing written: %s is the answer file itself"), {o.exportFile}));
    return 1;
  }
  // The output file is made only once the answer file has proved to be one,
  // so a damaged answer file never empties an earlier export, and it takes
  // the place of the earlier one only once whole, so a write that fails
  // half-way (a full disk) or a program stopped leaves that one as it was.
  std::unique_ptr<ReplacingFile> file;
  std::string writeError;
  const ExportOutput toFile = [&](std::string_view piece) {
    if (!file) {
      file = console.openFile ? console.openFile(o.exportFile, writeError) : nullptr;
      if (!file) {
        if (writeError.empty())
          writeError = fillIn(message("%s: no files can be written here"), {o.exportFile});
        return false;
      }
    }
    if (file->write(piece.data(), piece.size())) return true;
    writeError = file->error();
    return false;
  };
  const ExportOutput toConsole = [&](std::string_view piece) {
    if (console.out(piece)) return true;
    writeError = fillIn(message("standard output: %s"), {std::strerror(errno)});
    return false;
  };
  const ExportOutput& sink = o.exportFile.empty() ? toConsole : toFile;
  std::string workbookError;
  // The headings in the language asked for the command, Finnish without one.
  const Language language = o.language.value_or(Language::kFinnish);
  const std::string_view player = inLanguage(language, kPlayerHeading, kPlayerHeadingEn);
  ScanReport r;
  if (o.exportFormat != ExportFormat::kXlsx)
    r = exportAnswers(store, o.exportFormat, o.bom, questionTexts(language), sink, o.asTyped,
                      player);
  else if (console.workbook)
    r = console.workbook(store, questionTexts(language), sink, workbookError, player);
  else
    workbookError = fillIn(message("the workbook could not be made: %s"), {"no libxlsxwriter"});
  if (writeError.empty() && !workbookError.empty())
    writeError = (o.exportFile.empty() ? std::string(message("standard output")) : o.exportFile) +
                 ": " + workbookError;
  if (file && writeError.empty() && r.outcome == StoreOutcome::kDone && !file->commit())
    writeError = file->error();
  file.reset();  // what was not put in place goes
  if (!writeError.empty()) {
    console.error(fillIn(message("cannot write %s"), {writeError}));
    return 1;
  }
  if (const std::string problem = scanProblem(r.outcome, where, store.files()); !problem.empty()) {
    console.error(problem);
    return 1;
  }
  warnAboutDamage(r, where, console);
  return 0;
}

int runList(AnswerStore& store, const std::string& where, ToolConsole& console) {
  std::vector<Text> names;
  const ScanReport r = listPlayers(store, names);
  if (const std::string problem = scanProblem(r.outcome, where, store.files()); !problem.empty()) {
    console.error(problem);
    return 1;
  }
  if (!console.out(formatPlayerList(names))) {
    console.error(fillIn(message("cannot write standard output: %s"), {std::strerror(errno)}));
    return 1;
  }
  warnAboutDamage(r, where, console);
  return 0;
}

int runRemove(const AnswerToolRequest& o, AnswerStore& store, const std::string& where,
              ToolConsole& console) {
  const uint64_t n = o.removeNumber;
  std::optional<RecordDigest> asked;
  Text askedName;
  if (!o.yes) {
    if (!console.inputIsTerminal) {
      console.error(
          message("nothing removed: --remove asks first, and standard input is not a terminal; "
                  "add --yes to remove without asking"));
      return 1;
    }
    // The count alone says whether there is a player n: no name is read.
    const RecordCount counted = store.count();
    const StoreOutcome outcome =
        counted.result == StoreOutcome::kDone && holdsNoWholeRecord(counted.lineCount)
            ? StoreOutcome::kNotAnswerFile
            : counted.result;
    if (const std::string problem = scanProblem(outcome, where, store.files()); !problem.empty()) {
      console.error(problem);
      return 1;
    }
    if (n < 1 || n > counted.recordCount) {
      console.error(noSuchPlayer(n, where, counted.recordCount));
      return 1;
    }
    // The record shown is the one confirmed: its name and its digest come
    // from one reading, and the removal compares the digest under the lock.
    Text name;
    RecordDigest digest;
    if (!store.lookAt(n, name, digest)) {
      console.error(fillIn(message("nothing removed: %s changed while player %s was looked up; "
                                   "see --list"),
                           {where, std::to_string(n)}));
      return 1;
    }
    const std::string who = player(n, name);
    const auto answer = console.ask(fillIn(message("Remove player %s? [y/n] "), {who}));
    if (!answer || !isYes(*answer)) {
      console.error(message("nothing removed"));
      return 1;
    }
    asked = digest;
    askedName = name;
  }
  const RemoveResult r = store.remove(n, asked ? &*asked : nullptr);
  switch (r.outcome) {
    case StoreOutcome::kDone: {
      const uint64_t left = r.records - 1;
      const std::string line = fillIn(messageFor(left, "removed player %s; %s player left",
                                                 "removed player %s; %s players left"),
                                      {player(n, r.name), std::to_string(left)}) +
                               "\n";
      // The status tells what happened to the answer file, and the player
      // is gone: a confirmation that cannot be printed is said on the error
      // stream, and the removal still counts as done.
      if (!console.out(line))
        console.error(fillIn(message("removed player %s, but standard output could not be "
                                     "written: %s"),
                             {player(n, r.name), std::strerror(errno)}));
      return 0;
    }
    case StoreOutcome::kMissing:
      console.error(fileProblem(r.outcome, where));
      break;
    case StoreOutcome::kNotAnswerFile:
      console.error(fillIn(message("nothing removed: %s"), {fileProblem(r.outcome, where)}));
      break;
    case StoreOutcome::kNoSuchRecord:
      console.error(noSuchPlayer(n, where, r.records));
      break;
    case StoreOutcome::kDamaged:
      console.error(fillIn(message("nothing removed: %s is damaged (a record cut short, or lines "
                                   "after the last record); see --list"),
                           {where}));
      break;
    case StoreOutcome::kChanged:
      console.error(fillIn(asked && r.name == askedName
                               ? message("nothing removed: player %s is now another record of "
                                         "\"%s\"; the file changed meanwhile")
                               : message("nothing removed: player %s is now \"%s\"; the file "
                                         "changed meanwhile"),
                           {std::to_string(n), visible(r.name)}));
      break;
    default:
      console.error(fillIn(message("nothing removed: %s"), {replaceProblem(r.why, where)}));
      break;
  }
  return 1;
}

// Why an offered file is refused, as a person can act on it.
std::string offerFault(const OfferCheck& c) {
  const std::string at =
      c.line > 0 ? fillIn(message("line %s: "), {std::to_string(c.line)}) : std::string();
  switch (c.fault) {
    case OfferFault::kNone:
      return "";
    case OfferFault::kTooLarge:
      return fillIn(message("it is larger than %s MiB"),
                    {std::to_string(kLargestOfferedFile / (1024 * 1024))});
    case OfferFault::kNoRecord:
      return message("it holds no record");
    case OfferFault::kLineEnd:
      return at + message("a line that does not end in CR LF");
    case OfferFault::kByte:
      return at + message("a byte the game cannot type");
    case OfferFault::kEmptyLine:
      return at + message("an empty answer");
    case OfferFault::kNameTooLong:
      return at + fillIn(message("a name longer than %s bytes"), {std::to_string(kNameLineBytes)});
    case OfferFault::kLineTooLong:
      return at +
             fillIn(message("an answer longer than %s bytes"), {std::to_string(kAnswerLineBytes)});
    case OfferFault::kCutRecord:
      return at + message("a record cut short");
  }
  return message("it is not an answer file");
}

// The offered file whole, and no more than the largest one taken: a larger
// one is refused without being read to its end.
bool readOffered(const std::string& path, std::string& bytes, std::string& error) {
  // A pipe with no writer would hold the open for ever, a device is read
  // without end: only a file is offered.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    error = path + ": " + message("not a file (a pipe, a socket, a device or a folder)");
    return false;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  char buf[64 * 1024];
  while (bytes.size() <= kLargestOfferedFile) {
    const size_t n = std::fread(buf, 1, sizeof buf, in.get());
    bytes.append(buf, n);
    if (n < sizeof buf) break;
  }
  if (std::ferror(in.get())) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Adds the records of another answer file (another machine's, a browser's
// download) through the save's lock and atomic replacement; a record that
// is already stored is left out, so the same file imported twice adds
// nothing.
int runImport(const AnswerToolRequest& o, AnswerStore& store, const std::string& where,
              ToolConsole& console) {
  std::string bytes, error;
  if (!readOffered(o.importFile, bytes, error)) {
    console.error(fillIn(message("nothing imported: cannot read %s"), {error}));
    return 1;
  }
  if (const OfferCheck c = checkOfferedFile(bytes); c.fault != OfferFault::kNone) {
    console.error(fillIn(message("nothing imported: %s is not an answer file the game could have "
                                 "written: %s"),
                         {o.importFile, offerFault(c)}));
    return 1;
  }
  const AddResult r = store.addOffered(bytes);
  switch (r.outcome) {
    case StoreOutcome::kDone: {
      // Two counts, each with its own number: the two halves are
      // translated apart and joined.
      std::string line = fillIn(messageFor(r.added, "imported %s player from %s into %s",
                                           "imported %s players from %s into %s"),
                                {std::to_string(r.added), o.importFile, where}) +
                         "; " +
                         fillIn(messageFor(r.skipped, "%s player already stored, left out",
                                           "%s players already stored, left out"),
                                {std::to_string(r.skipped)}) +
                         "\n";
      if (!console.out(line))
        console.error(fillIn(message("imported, but standard output could not be written: %s"),
                             {std::strerror(errno)}));
      return 0;
    }
    case StoreOutcome::kDamaged:
      console.error(fillIn(message("nothing imported: %s is damaged (not whole records of the "
                                   "game's own form); see --list"),
                           {where}));
      break;
    default:
      console.error(fillIn(message("nothing imported: %s"), {replaceProblem(r.why, where)}));
      break;
  }
  return 1;
}

}  // namespace

bool isYes(std::string_view a) {
  while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.remove_prefix(1);
  while (!a.empty() &&
         (a.back() == ' ' || a.back() == '\t' || a.back() == '\n' || a.back() == '\r'))
    a.remove_suffix(1);
  std::string lower;
  for (char c : a) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return lower == "k" || lower == "kyllä" || lower == "kyllÄ" || lower == "y" || lower == "yes";
}

int runAnswerTool(AnswerTool tool, const AnswerToolRequest& o, AnswerStore& store,
                  const std::string& where, ToolConsole& console) {
  try {
    switch (tool) {
      case AnswerTool::kExport:
        return runExport(o, store, where, console);
      case AnswerTool::kList:
        return runList(store, where, console);
      case AnswerTool::kRemove:
        return runRemove(o, store, where, console);
      case AnswerTool::kImport:
        return runImport(o, store, where, console);
    }
    return 1;
  } catch (const std::bad_alloc&) {
    // A line of gigabytes in an edited file.
    console.error(fillIn(message("out of memory while reading %s"), {where}));
    return 1;
  }
}

ToolConsole processConsole(bool inputIsTerminal) {
  ToolConsole c;
  c.out = [](std::string_view piece) {
    return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size() &&
           std::fflush(stdout) == 0;
  };
  // One line each, whatever a name or a file name in it holds.
  c.error = [](const std::string& line) {
    std::fprintf(stderr, "visamestari: %s\n", escapedLine(line).c_str());
  };
  c.inputIsTerminal = inputIsTerminal;
  c.ask = [](const std::string& prompt) -> std::optional<std::string> {
    std::fputs(escapedLine(prompt).c_str(), stderr);
    std::fflush(stderr);
    std::string line;
    int ch;
    while ((ch = std::fgetc(stdin)) != EOF && ch != '\n') line.push_back(static_cast<char>(ch));
    if (ch == EOF && line.empty()) return std::nullopt;
    return line;
  };
  return c;
}

}  // namespace vm
