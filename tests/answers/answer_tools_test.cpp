// The answer tools of the command line: their options, the question before a
// removal, and the game run with them where no display exists.
#include "answers/answer_tools.h"
#include "shell/command_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "store/answer_file.h"
#include "support/fault_file_system.h"
#include "support/game_run.h"
#include "support/replay_harness.h"
#include "support/sanitizer.h"

namespace vm {
namespace {

TEST(CommandLine, AnswerToolOptions) {
  using A = StartAction;
  using F = ExportFormat;
  struct Case {
    std::vector<std::string_view> args;
    A action;
    F format;
    std::string file;
    bool bom;
    uint64_t number;
    bool yes;
    std::string error;  // a part of the error line; empty: no error
    bool asTyped = false;
  };
  const Case cases[] = {
      {{"--export", "csv"}, A::kExport, F::kCsv, "", false, 0, false, ""},
      {{"--export", "csv", "out.csv"}, A::kExport, F::kCsv, "out.csv", false, 0, false, ""},
      {{"--export=json", "a b.json"}, A::kExport, F::kJson, "a b.json", false, 0, false, ""},
      {{"--export", "json", "-"}, A::kExport, F::kJson, "", false, 0, false, ""},
      {{"--export", "csv", "--bom"}, A::kExport, F::kCsv, "", true, 0, false, ""},
      {{"--bom", "--export", "csv", "x.csv"}, A::kExport, F::kCsv, "x.csv", true, 0, false, ""},
      {{"--export", "csv", "--data-dir", "d"}, A::kExport, F::kCsv, "", false, 0, false, ""},
      {{"--list"}, A::kList, F::kCsv, "", false, 0, false, ""},
      {{"--remove", "3"}, A::kRemove, F::kCsv, "", false, 3, false, ""},
      {{"--yes", "--remove=12"}, A::kRemove, F::kCsv, "", false, 12, true, ""},
      // A number that is no record's is the tool's to refuse, with status 1.
      {{"--remove", "0"}, A::kRemove, F::kCsv, "", false, 0, false, ""},
      {{"--export", "xls"}, A::kPlay, F::kCsv, "", false, 0, false, "xlsx, csv or json, not 'xls'"},
      {{"--export"}, A::kPlay, F::kCsv, "", false, 0, false, "needs a value"},
      {{"--export", "csv", "a", "b"}, A::kPlay, F::kCsv, "", false, 0, false, "unexpected"},
      {{"--remove", "x"}, A::kPlay, F::kCsv, "", false, 0, false, "number, not 'x'"},
      {{"--remove", "-1"}, A::kPlay, F::kCsv, "", false, 0, false, "number, not '-1'"},
      {{"--remove", "2x"}, A::kPlay, F::kCsv, "", false, 0, false, "number, not '2x'"},
      {{"--remove", ""}, A::kPlay, F::kCsv, "", false, 0, false, "number, not ''"},
      {{"--list", "--remove", "1"}, A::kPlay, F::kCsv, "", false, 0, false, "cannot go with"},
      {{"--export", "csv", "--list"}, A::kPlay, F::kCsv, "", false, 0, false, "cannot go with"},
      {{"--bom"}, A::kPlay, F::kCsv, "", false, 0, false, "'--bom' works only with --export csv"},
      {{"--export", "json", "--bom"}, A::kPlay, F::kCsv, "", false, 0, false, "--export csv"},
      {{"--export", "xlsx", "a.xlsx"}, A::kExport, F::kXlsx, "a.xlsx", false, 0, false, ""},
      {{"--export", "xlsx", "--bom"}, A::kPlay, F::kCsv, "", false, 0, false, "--export csv"},
      {{"--export", "csv", "--as-typed"}, A::kExport, F::kCsv, "", false, 0, false, "", true},
      {{"--as-typed", "--export", "json"},
       A::kPlay,
       F::kCsv,
       "",
       false,
       0,
       false,
       "'--as-typed' works only with --export csv"},
      {{"--export", "xlsx", "--as-typed"}, A::kPlay, F::kCsv, "", false, 0, false, "--export csv"},
      {{"--yes", "--list"},
       A::kPlay,
       F::kCsv,
       "",
       false,
       0,
       false,
       "'--yes' works only with --remove"},
      {{"--import", "a.dat"}, A::kImport, F::kCsv, "", false, 0, false, ""},
      {{"--import"}, A::kPlay, F::kCsv, "", false, 0, false, "needs a value (FILE)"},
      {{"--import="}, A::kPlay, F::kCsv, "", false, 0, false, "'--import' needs a file"},
      {{"--import", "a", "--list"}, A::kPlay, F::kCsv, "", false, 0, false, "cannot go with"},
      {{"--import", "a", "--import", "b"}, A::kPlay, F::kCsv, "", false, 0, false, "given twice"},
      {{"--remove", "3", "--remove", "2"}, A::kPlay, F::kCsv, "", false, 0, false, "given twice"},
      {{"--remove=3", "--remove", "3"}, A::kPlay, F::kCsv, "", false, 0, false, "given twice"},
      {{"--export", "csv", "--export", "json", "b"},
       A::kPlay,
       F::kCsv,
       "",
       false,
       0,
       false,
       "'--export' given twice"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (auto a : c.args) {
      line += "[";
      line += a;
      line += "]";
    }
    SCOPED_TRACE(line);
    const ParsedCommandLine p = parseCommandLine(c.args);
    if (c.error.empty()) {
      ASSERT_EQ(p.error, "");
      EXPECT_EQ(p.options.action, c.action);
      EXPECT_EQ(p.options.exportFormat, c.format);
      EXPECT_EQ(p.options.exportFile, c.file);
      EXPECT_EQ(p.options.bom, c.bom);
      EXPECT_EQ(p.options.removeNumber, c.number);
      EXPECT_EQ(p.options.yes, c.yes);
      EXPECT_EQ(p.options.asTyped, c.asTyped);
      EXPECT_EQ(p.options.importFile, c.action == A::kImport ? "a.dat" : "");
    } else {
      EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
  }
  for (const char* o : {"--export FORMAT", "xlsx, csv", "[FILE]", "--bom", "--as-typed", "--list",
                        "--remove N", "--yes", "--import FILE"})
    EXPECT_NE(helpText().find(o), std::string::npos) << o;
}

// A console that answers the question with `answer` (nullopt: the input
// ends) and keeps what was said.
struct FakeConsole {
  // Stands for a terminal unless told otherwise; the tests of an input that is no terminal pass
  // false as the second argument.
  explicit FakeConsole(std::optional<std::string> a, bool t = true)
      : answer(std::move(a)), terminal(t) {}
  std::optional<std::string> answer;
  bool terminal;
  std::string out, errors, asked;
  // Runs after the question was recorded and before the answer is handed back, so a test can
  // change the files at the moment when a user would still be thinking. Left empty, it is skipped.
  std::function<void()> whileAsking;
  // The callbacks hold `this`, so the FakeConsole must outlive the ToolConsole and stay where it
  // is. `terminal` is copied at this call and later changes to it have no effect, whereas `answer`
  // and `whileAsking` are read when the question is asked.
  ToolConsole console() {
    ToolConsole c;
    c.out = [this](std::string_view p) {
      out.append(p);
      return true;
    };
    // Adds the line end itself, so the number of '\n' in `errors` is the number of error calls as
    // long as the messages are single lines. A test below counts them that way.
    c.error = [this](const std::string& line) { errors += line + "\n"; };
    c.inputIsTerminal = terminal;
    c.ask = [this](const std::string& prompt) {
      asked += prompt;
      if (whileAsking) whileAsking();
      return answer;
    };
    return c;
  }
};

TEST(AnswerTools, RemovalAsksAtATerminalAndTakesOnlyAYes) {
  const std::string three = test::answerFileBytes(3);
  struct Case {
    std::optional<std::string> answer;
    bool removed;
  };
  const Case cases[] = {{"k", true},         {"Kyllä\n", true},    {" y ", true}, {"YES", true},
                        {"", false},         {"e", false},         {"ei", false}, {"n", false},
                        {"kyllä ei", false}, {std::nullopt, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(end of input)"));
    MemoryFileSystem files;
    LocalAnswerStore store(files);
    files.files["vastot.dat"] = three;
    FakeConsole fake(c.answer);
    ToolConsole console = fake.console();
    AnswerToolRequest o;
    o.removeNumber = 2;
    EXPECT_EQ(runAnswerTool(AnswerTool::kRemove, o, store, "vastot.dat", console),
              c.removed ? 0 : 1);
    EXPECT_NE(fake.asked.find("Remove player 2 \"p2\"?"), std::string::npos) << fake.asked;
    if (c.removed) {
      EXPECT_EQ(fake.out, "removed player 2 \"p2\"; 2 players left\n");
      EXPECT_EQ(fake.errors, "");
      EXPECT_EQ(files.files["vastot.dat"].substr(0, 3), "p1\r");
      EXPECT_EQ(files.files["vastot.dat"].find("p2\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(fake.errors, "nothing removed\n");
      EXPECT_EQ(files.files["vastot.dat"], three);
    }
  }
}

TEST(AnswerTools, RemovalRefusesWhatItCannotAskOrWhatChangedMeanwhile) {
  const std::string three = test::answerFileBytes(3);
  AnswerToolRequest o;
  o.removeNumber = 1;
  {
    SCOPED_TRACE("no terminal, no --yes");
    MemoryFileSystem files;
    LocalAnswerStore store(files);
    files.files["vastot.dat"] = three;
    FakeConsole fake("k", false);
    ToolConsole console = fake.console();
    EXPECT_EQ(runAnswerTool(AnswerTool::kRemove, o, store, "vastot.dat", console), 1);
    EXPECT_EQ(fake.asked, "");
    EXPECT_NE(fake.errors.find("add --yes"), std::string::npos);
    EXPECT_EQ(std::count(fake.errors.begin(), fake.errors.end(), '\n'), 1);
    EXPECT_EQ(files.files["vastot.dat"], three);
  }
  {
    SCOPED_TRACE("another removal while the question waits");
    MemoryFileSystem files;
    LocalAnswerStore store(files);
    files.files["vastot.dat"] = three;
    FakeConsole fake("k");
    fake.whileAsking = [&] { ASSERT_EQ(removeRecord(files, 1).outcome, StoreOutcome::kDone); };
    ToolConsole console = fake.console();
    EXPECT_EQ(runAnswerTool(AnswerTool::kRemove, o, store, "vastot.dat", console), 1);
    EXPECT_EQ(fake.errors, "nothing removed: player 1 is now \"p2\"; the file changed meanwhile\n");
    std::vector<Text> names;
    listPlayers(store, names);
    EXPECT_EQ(names, (std::vector<Text>{"p2", "p3"}));
  }
}

// Before it asks, a removal finds out whether there is such a player at all.
TEST(AnswerTools, RemovalAsksOnlyAboutAStoredPlayer) {
  struct Case {
    std::optional<std::string> stored;  // nullopt: no answer file
    uint64_t number;
    std::string errors;
  };
  const Case cases[] = {
      {std::nullopt, 1, "no answers stored: vastot.dat does not exist\n"},
      {"x\r\n", 1,
       "vastot.dat is not an answer file: it holds less than one record of 100 lines\n"},
      {"", 1, "no player 1 in vastot.dat: it holds 0 players (see --list)\n"},
      {test::answerFileBytes(3), 4, "no player 4 in vastot.dat: it holds 3 players (see --list)\n"},
      {test::answerFileBytes(3), 0, "no player 0 in vastot.dat: it holds 3 players (see --list)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    MemoryFileSystem files;
    LocalAnswerStore store(files);
    if (c.stored) files.files["vastot.dat"] = *c.stored;
    FakeConsole fake("k");
    ToolConsole console = fake.console();
    AnswerToolRequest o;
    o.removeNumber = c.number;
    EXPECT_EQ(runAnswerTool(AnswerTool::kRemove, o, store, "vastot.dat", console), 1);
    EXPECT_EQ(fake.asked, "");
    EXPECT_EQ(fake.errors, c.errors);
    if (c.stored) {
      EXPECT_EQ(files.files["vastot.dat"], *c.stored);
    }
  }
}

// A record of `name` whose answers all read `answers`.
AnswerRecord recordOf(const Text& name, const Text& answers) {
  AnswerRecord r;
  // fill covers element 0 as well, so the name has to be written after it.
  r.fill(answers);
  r[0] = name;
  return r;
}

// X, Matti ("first"), Matti ("second"); the question is about player 2, the
// first Matti, and `meanwhile` runs while it waits for the answer.
TEST(AnswerTools, TheRemovalConfirmedIsTheWholeRecordAskedAbout) {
  struct Case {
    std::string what;
    std::function<void(MemoryFileSystem&)> meanwhile;
    std::string errors;            // empty: removed
    std::vector<Text> namesAfter;  // the first answers after the names, in order
    std::vector<Text> answersAfter;
  };
  const Case cases[] = {
      {"nothing", [](FileSystem&) {}, "", {"X", "Matti"}, {"x", "second"}},
      {"another player saved",
       [](MemoryFileSystem& f) { ASSERT_TRUE(appendRecord(f, recordOf("Liisa", "new"))); },
       "",
       {"X", "Matti", "Liisa"},
       {"x", "second", "new"}},
      {"player 1 removed: the other Matti is now number 2",
       [](MemoryFileSystem& f) { ASSERT_EQ(removeRecord(f, 1).outcome, StoreOutcome::kDone); },
       "nothing removed: player 2 is now another record of \"Matti\"; the file changed "
       "meanwhile\n",
       {"Matti", "Matti"},
       {"first", "second"}},
      {"the last answer of the first Matti edited",
       [](MemoryFileSystem& f) {
         std::string& bytes = f.files["vastot.dat"];
         const size_t last = bytes.rfind("first\r\n");
         bytes.replace(last, 5, "firsT");
       },
       "nothing removed: player 2 is now another record of \"Matti\"; the file changed "
       "meanwhile\n",
       {"X", "Matti", "Matti"},
       {"x", "first", "second"}},
      {"player 1 removed, and only one Matti there",
       [](MemoryFileSystem& f) {
         ASSERT_EQ(removeRecord(f, 1).outcome, StoreOutcome::kDone);
         ASSERT_EQ(removeRecord(f, 1).outcome, StoreOutcome::kDone);
         ASSERT_TRUE(appendRecord(f, recordOf("Pekka", "p")));
       },
       "nothing removed: player 2 is now \"Pekka\"; the file changed meanwhile\n",
       {"Matti", "Pekka"},
       {"second", "p"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    LocalAnswerStore store(files);
    for (const auto& [name, answers] :
         {std::pair<Text, Text>{"X", "x"}, {"Matti", "first"}, {"Matti", "second"}})
      ASSERT_TRUE(appendRecord(files, recordOf(name, answers)));
    FakeConsole fake("k");
    fake.whileAsking = [&] { c.meanwhile(files); };
    ToolConsole console = fake.console();
    AnswerToolRequest o;
    o.removeNumber = 2;
    EXPECT_EQ(runAnswerTool(AnswerTool::kRemove, o, store, "vastot.dat", console),
              c.errors.empty() ? 0 : 1);
    EXPECT_NE(fake.asked.find("Remove player 2 \"Matti\"?"), std::string::npos) << fake.asked;
    EXPECT_EQ(fake.errors, c.errors);
    std::vector<Text> names, answers;
    scanRecords(
        files, [] { return true; },
        [&](const AnswerRecord& r) {
          names.push_back(r[0]);
          answers.push_back(r[1]);
          return true;
        });
    EXPECT_EQ(names, c.namesAfter);
    EXPECT_EQ(answers, c.answersAfter);
  }
}

using test::GameRun;
using test::runGame;

// Runs the game in `dir` with its standard output a pipe whose reading end
// is closed already; the status, and what went to standard error.
GameRun runGameIntoClosedPipe(const test::TempDir& dir, const std::vector<std::string>& args) {
  // The reading end is closed before the fork, so neither process holds it and the pipe has no
  // reader from the start. A write by the game then fails with a broken pipe each time, without
  // depending on timing.
  int ends[2];
  if (::pipe(ends) != 0) return {-1, "", "pipe failed"};
  ::close(ends[0]);
  const std::string err = dir.file("stderr.txt");
  const pid_t pid = ::fork();
  // SIGPIPE is put back to its default because an ignored signal stays ignored across exec, and
  // the game would then be spared what it meets under a shell. The child leaves through _exit on
  // failure, so that it does not run the exit handlers or flush the buffers it shares with the
  // test program.
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
    ::dup2(ends[1], 1);
    // Opened before the chdir below, so the path means the same here as in the parent, which reads
    // the file at the end.
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(e, 2);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    // 126 and 127 are what a shell reports for a command it could not run, which keeps a failed
    // set-up apart from the statuses 0 and 1 of the tools.
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    // execv takes non-const pointers but does not change the strings. They belong to `args`, which
    // lives until the exec, and the list must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(VISAMESTARI_GAME_BIN)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  // A death by a signal is given as 128 plus its number, as in a shell: SIGPIPE, 13 on Linux,
  // would come out as 141. Standard output is left empty because nobody can read the pipe.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), "", test::readFile(err)};
}

// Once the player is gone the status is 0, however the confirmation fares:
// a retry on a failed status would remove the next player too.
TEST(AnswerTools, ARemovalMadeSucceedsAlsoWhenItsConfirmationCannotBePrinted) {
  struct Case {
    std::string where;
    std::string reason;
  };
  // Two ways for output to fail: a write to /dev/full reports a full disk, and the closed pipe has
  // no reader. The reason given by the system has to appear in the message.
  for (const Case& c :
       {Case{"/dev/full", "No space left on device"}, Case{"pipe", "Broken pipe"}}) {
    SCOPED_TRACE(c.where);
    test::TempDir dir;
    test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(3));
    GameRun r;
    if (c.where == "pipe") {
      r = runGameIntoClosedPipe(dir, {"--remove", "1", "--yes"});
    } else {
      // The shell changes into the folder first, so that vastot.dat is found there and stderr.txt
      // lands there. VISAMESTARI_GAME_BIN has to be a string literal, since it is joined with its
      // neighbours at compile time.
      const int raw = std::system(("cd '" + dir.path() + "' && env -u DISPLAY '" +
                                   VISAMESTARI_GAME_BIN "' --remove 1 --yes </dev/null >" +
                                   c.where + " 2>stderr.txt")
                                      .c_str());
      r = {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", test::readFile(dir.file("stderr.txt"))};
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "visamestari: removed player 1 \"p1\", but standard output could not be "
              "written: " +
                  c.reason + "\n");
    // Exactly one player is gone. Had the status been a failure, a second "--remove 1" would have
    // taken p2, who is number 1 by now.
    EXPECT_EQ(runGame(dir, "--list").out, "1. p2\n2. p3\n");
  }
}

// The entries of a zip archive from its central directory: name, size and
// checksum of the uncompressed bytes; for docProps/core.xml, which holds the
// time the workbook was made, the size alone.
std::vector<std::string> zipEntries(const std::string& zip) {
  // Reads a little-endian number, starting from its highest byte: for the bytes 02 01, k = 1 gives
  // 0x01 and k = 0 then gives 0x0102 = 258. The cast keeps bytes from 0x80 up from being
  // sign-extended into the higher bits.
  const auto at = [&](size_t i, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(zip[i + k]);
    return v;
  };
  std::vector<std::string> entries;
  // "PK\x01\x02" starts a central directory header, whose fixed part is 46 bytes with the name
  // right behind it. The size check keeps the reads of the fixed part inside the archive, and the
  // next search begins after that part.
  for (size_t i = zip.find("PK\x01\x02"); i != std::string::npos && i + 46 <= zip.size();
       i = zip.find("PK\x01\x02", i + 46)) {
    // The name length is the two-byte field at offset 28. The finished entry reads "name size
    // checksum", with the uncompressed size taken from offset 24 and the checksum from offset 16.
    const std::string name = zip.substr(i + 46, at(i + 28, 2));
    // Appended piece by piece: GCC 12 at -O3 warns falsely about a + b.
    std::string entry = name;
    entry += ' ';
    entry += std::to_string(at(i + 24, 4));
    if (name != "docProps/core.xml") {
      entry += ' ';
      entry += std::to_string(at(i + 16, 4));
    }
    entries.push_back(entry);
  }
  return entries;
}

// --language chooses the headings' language; the answers' rows are the same.
TEST(AnswerTools, TheExportsHeadingsInTheLanguageAsked) {
  test::TempDir dir;
  test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(2));
  const GameRun fi = runGame(dir, "--export csv");
  const GameRun en = runGame(dir, "--export csv --language en");
  const GameRun named = runGame(dir, "--language=fi --export csv");
  ASSERT_EQ(fi.status, 0);
  ASSERT_EQ(en.status, 0);
  EXPECT_EQ(named.out, fi.out);
  EXPECT_EQ(en.out.substr(0, 47), "Player,Give your telephone number.,\"How old are");
  const auto rows = [](const std::string& csv) { return csv.substr(csv.find("\r\n")); };
  EXPECT_EQ(rows(en.out), rows(fi.out));
  // The headings are the English questions in order, the last one last.
  const std::string header = en.out.substr(0, en.out.find("\r\n"));
  EXPECT_EQ(header.substr(header.size() - 46), ",\"How long did this take you, in cups of tea?\"");
  // JSON has no headings: the same in both.
  EXPECT_EQ(runGame(dir, "--export json --language en").out, runGame(dir, "--export json").out);
  const GameRun bad = runGame(dir, "--export csv --language sv");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("'sv'"), std::string::npos) << bad.err;
}

// One folder goes through the whole sequence: list, the exports to standard output and to files, a
// removal and then the refusals. The steps build on one another: the CSV printed first is what the
// exported file is compared with, and the refusals expect the two players left by the removal.
TEST(AnswerTools, TheGameRunsThemWithoutADisplay) {
  test::TempDir dir;
  ASSERT_EQ(std::system(("mkdir '" + dir.file("data") + "'").c_str()), 0);
  const std::string file = dir.file("data/vastot.dat");
  test::writeFile(file, test::answerFileBytes(3));

  GameRun r = runGame(dir, "--data-dir data --list");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1. p1\n2. p2\n3. p3\n");
  EXPECT_EQ(r.err, "");

  r = runGame(dir, "--export csv --data-dir data");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, 30), "Pelaaja,Anna puhelinnumerosi.,");
  // One header line and three players make 4 line ends. The search below finds p2 right after a CR
  // LF, so a row begins with the name and goes on with the answers from question 2.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4);
  EXPECT_NE(r.out.find("\r\np2,a2q2,a2q3,"), std::string::npos);
  const std::string csv = r.out;
  r = runGame(dir, "--data-dir data --export csv out.csv --bom");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // --bom adds the three bytes of the UTF-8 byte order mark in front and changes nothing else, and
  // a file gets the same bytes as standard output.
  EXPECT_EQ(test::readFile(dir.file("out.csv")), "\xEF\xBB\xBF" + csv);
  r = runGame(dir, "--data-dir data --export xlsx out.xlsx");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(test::readFile(dir.file("out.xlsx")).substr(0, 4), "PK\x03\x04");  // a zip archive
  r = runGame(dir, "--data-dir data --export xlsx");
  EXPECT_EQ(r.status, 0);
  // The same workbook but for the time it was made (docProps/core.xml),
  // which may fall in another second and so compress to another size.
  EXPECT_EQ(r.out.substr(0, 4), "PK\x03\x04");
  // The two workbooks cannot be compared byte for byte, so their lists of entries are compared.
  // The search for the worksheet after it makes sure that two empty lists do not pass as equal;
  // the space at the end of the prefix marks the end of the name.
  const std::vector<std::string> entries = zipEntries(r.out);
  EXPECT_EQ(entries, zipEntries(test::readFile(dir.file("out.xlsx"))));
  EXPECT_TRUE(std::any_of(
      entries.begin(), entries.end(),
      [](const std::string& e) { return e.rfind("xl/worksheets/sheet1.xml ", 0) == 0; }))
      << "no worksheet among " << entries.size() << " entries";
  r = runGame(dir, "--data-dir data --export json -");
  EXPECT_EQ(r.status, 0);
  const std::string json = "[\n{\"name\": \"p1\", \"answers\": [\"p1\", \"a1q2\"";
  EXPECT_EQ(r.out.substr(0, json.size()), json);

  r = runGame(dir, "--data-dir data --remove 2 --yes");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "removed player 2 \"p2\"; 2 players left\n");
  EXPECT_EQ(r.err, "");
  // Numbers are places in the file and not fixed to a player: with p2 gone, p3 is number 2.
  EXPECT_EQ(runGame(dir, "--data-dir data --list").out, "1. p1\n2. p3\n");

  // Every refusal: one line, status 1, the file as it was.
  const std::string kept = test::readFile(file);
  struct Refusal {
    std::string args, err;
  };
  // Two players are left by now, so 3 is the first number too high. Rows without --data-dir look
  // in the test's own folder, which has no answer file. The path through "./data/../data" shows
  // that an export onto the answer file is recognized by more than the spelling of its name.
  const Refusal refusals[] = {
      {"--data-dir data --remove 1", "add --yes"},
      {"--data-dir data --remove 3 --yes", "no player 3 in data/vastot.dat: it holds 2"},
      {"--data-dir data --remove 0 --yes", "no player 0"},
      {"--remove 1 --yes", "no answers stored: vastot.dat does not exist"},
      {"--list", "vastot.dat does not exist"},
      {"--export json", "vastot.dat does not exist"},
      {"--data-dir data --export csv nowhere/out.csv", "cannot write nowhere/out.csv: No such"},
      {"--data-dir data --export csv data/vastot.dat", "data/vastot.dat is the answer file itself"},
      {"--data-dir data --export json ./data/../data/vastot.dat", "is the answer file itself"},
      {"--data-dir data --export xlsx data", "cannot write data"},
      {"--data-dir data --export xlsx data/vastot.dat", "is the answer file itself"},
      {"--export xlsx none.xlsx", "vastot.dat does not exist"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.args);
    r = runGame(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::readFile(file), kept);
    EXPECT_FALSE(test::fileExists(dir.file("none.xlsx")));
  }
  // A removal that was refused may have taken the lock, and left its file.
  auto names = test::directoryEntries(dir.file("data"));
  // Erasing a name that is not in the list does nothing, so the check below holds whether or not a
  // lock file was left.
  std::erase(names, "vastot.lck");
  EXPECT_EQ(names, std::vector<std::string>{"vastot.dat"});
}

// After playing from the menu the answers are in the user data folder; a
// tool started in another folder says where they are.
TEST(AnswerTools, FromATerminalTheyPointToTheMenusAnswers) {
  test::TempDir dir, home;
  const std::string data = home.file(".local/share/visamestari");
  ASSERT_EQ(std::system(("mkdir -p '" + data + "'").c_str()), 0);
  test::writeFile(data + "/vastot.dat", test::answerFileBytes(2));
  // Put in front of the game's command in the shell. An empty XDG_DATA_HOME counts as not set, so
  // the data folder is the default one below HOME, the `data` made above.
  const std::string env = "HOME='" + home.path() + "' XDG_DATA_HOME=";
  const std::string hint =
      "visamestari: there is no vastot.dat in this folder, but the game "
      "started from the menu keeps its answers in " +
      data + "/vastot.dat: add --user-data to use them\n";
  GameRun r = runGame(dir, "--list", env);
  EXPECT_EQ(r.status, 1);
  // The hint does not replace the error: both are printed, the hint first, and the status stays 1.
  // The other folder is read only when --user-data asks for it.
  EXPECT_EQ(r.err, hint + "visamestari: no answers stored: vastot.dat does not exist\n");
  r = runGame(dir, "--export csv out.csv", env);
  EXPECT_EQ(r.err.substr(0, hint.size()), hint);
  EXPECT_EQ(r.status, 1);
  r = runGame(dir, "--user-data --list", env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1. p1\n2. p2\n");
  EXPECT_EQ(r.err, "");
  // With answers of its own the folder is the one meant; no hint.
  test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(1));
  r = runGame(dir, "--list", env);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1. p1\n");
  EXPECT_EQ(r.err, "");
}

// Another machine's answers added to these: in their order, those already
// stored left out, so that the same file imported again adds nothing.
TEST(AnswerTools, ImportAddsTheNewRecordsInTheirOrder) {
  test::TempDir dir;
  test::writeFile(dir.file("vastot.dat"), test::taggedFileBytes("p", 3));
  // p2 stands between the two new records and is the same record as one stored already, so the
  // import has to pass over it and still keep q1 before q2. The "\r\n" at the end is the empty
  // line that closes an answer file.
  test::writeFile(dir.file("muut.dat"), test::taggedRecord("q1") + test::taggedRecord("p2") +
                                            test::taggedRecord("q2") + "\r\n");
  GameRun r = runGame(dir, "--import muut.dat");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out,
      "imported 2 players from muut.dat into vastot.dat; 1 player already stored, left out\n");
  // Three records of 100 lines are 300 lines, each of 4 bytes: a two-letter tag and CR LF. Cutting
  // at 1200 bytes drops the closing empty line, which has to come once, after the added records.
  const std::string five = test::taggedFileBytes("p", 3).substr(0, 300 * 4) +
                           test::taggedRecord("q1") + test::taggedRecord("q2") + "\r\n";
  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), five);
  r = runGame(dir, "--import=muut.dat");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "imported 0 players from muut.dat into vastot.dat; 3 players already stored, left "
            "out\n");
  // All three records of muut.dat are stored by now, p2 from the start and q1 and q2 from the
  // first import, so the second run must leave the bytes alone.
  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), five);
  // Into a folder without answers: they become its answer file.
  ASSERT_EQ(std::system(("mkdir '" + dir.file("tyhja") + "'").c_str()), 0);
  r = runGame(dir, "--data-dir tyhja --import muut.dat");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "imported 3 players from muut.dat into tyhja/vastot.dat; 0 players already stored, "
            "left out\n");
  EXPECT_EQ(test::readFile(dir.file("tyhja/vastot.dat")), test::readFile(dir.file("muut.dat")));
}

TEST(AnswerTools, ImportRefusesWhatTheGameCouldNotHaveWritten) {
  const std::string one = test::taggedRecord("q1") + "\r\n";
  std::string lf = one;
  for (size_t i = 0; (i = lf.find("\r\n", i)) != std::string::npos;) lf.erase(i, 1);
  std::string longName = "123456789\r\n" + one.substr(one.find("\r\n") + 2);
  const struct {
    const char* what;
    std::string bytes;  // of muut.dat; empty: see `shell`
    std::string shell;  // makes muut.dat instead
    std::string err;
  } cases[] = {
      {"LF line ends", lf, "",
       "muut.dat is not an answer file the game could have written: line 1: "
       "a line that does not end in CR LF"},
      {"a cut record", one.substr(0, one.size() - 2 - 4 * 3), "", "line 1: a record cut short"},
      {"a name too long", longName, "", "line 1: a name longer than 8 bytes"},
      {"a picture", std::string("\x89PNG\r\n\x1a\n") + std::string(300, '\0'), "",
       "line 2: a byte the game cannot type"},
      {"empty", "", "touch muut.dat", "it holds no record"},
      {"too large", "", "truncate -s 65M muut.dat", "it is larger than 64 MiB"},
      {"missing", "", "true", "nothing imported: cannot read muut.dat: No such file"},
      {"a folder", "", "mkdir muut.dat", "nothing imported: cannot read muut.dat: not a file"},
      // Refused at once: nothing waits for a writer or reads without end.
      {"a pipe with no writer", "", "mkfifo muut.dat",
       "nothing imported: cannot read muut.dat: not a file (a pipe, a socket, a device or a "
       "folder)"},
      {"a device", "", "ln -s /dev/zero muut.dat", "cannot read muut.dat: not a file"},
  };
  const std::string stored = test::taggedFileBytes("p", 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::writeFile(dir.file("vastot.dat"), stored);
    if (c.shell.empty())
      test::writeFile(dir.file("muut.dat"), c.bytes);
    else
      ASSERT_EQ(std::system(("cd '" + dir.path() + "' && " + c.shell).c_str()), 0);
    const GameRun r = runGame(dir, "--import muut.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::readFile(dir.file("vastot.dat")), stored);
  }
  // Nothing is added to a stored file that is not whole records.
  test::TempDir dir;
  const std::string damaged = stored + "x\r\n";
  test::writeFile(dir.file("vastot.dat"), damaged);
  test::writeFile(dir.file("muut.dat"), one);
  const GameRun r = runGame(dir, "--import muut.dat");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing imported: vastot.dat is damaged"), std::string::npos) << r.err;
  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), damaged);
}

// At a real terminal: util-linux's script(1) gives the game a pseudo-terminal
// as its standard input and types the answer into it.
TEST(AnswerTools, AtATerminalTheRemovalAsksAndTakesTheAnswer) {
  if (std::system("command -v script >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "script(1) from util-linux is not installed";
  test::TempDir dir;
  const std::string three = test::answerFileBytes(3);
  test::writeFile(dir.file("vastot.dat"), three);
  const auto atTerminal = [&](const std::string& answer) {
    const std::string cmd = "cd '" + dir.path() + "' && printf '" + answer +
                            "\\n' | env -u DISPLAY script -q -e -c \"'" VISAMESTARI_GAME_BIN
                            "' --remove 2\" /dev/null >terminal.txt 2>&1";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  };
  EXPECT_EQ(atTerminal("ei"), 1);
  std::string said = test::readFile(dir.file("terminal.txt"));
  EXPECT_NE(said.find("Remove player 2 \"p2\"?"), std::string::npos) << said;
  EXPECT_NE(said.find("nothing removed"), std::string::npos) << said;
  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), three);

  EXPECT_EQ(atTerminal("k"), 0);
  said = test::readFile(dir.file("terminal.txt"));
  EXPECT_NE(said.find("removed player 2 \"p2\"; 2 players left"), std::string::npos) << said;
  EXPECT_EQ(runGame(dir, "--list").out, "1. p1\n2. p3\n");
}

TEST(AnswerTools, DamagedFilesAreReportedNeverPassedOverInSilence) {
  test::TempDir dir;
  // The closing empty line, 2 bytes, is cut off before x, y and z are added, so these three follow
  // directly on the last record and the warning counts 3 lines.
  const std::string two = test::answerFileBytes(2);
  // Two records, then three lines that make no record.
  const std::string damaged = two.substr(0, two.size() - 2) + "x\r\ny\r\nz\r\n";
  test::writeFile(dir.file("vastot.dat"), damaged);
  GameRun r = runGame(dir, "--list");
  // Reading a damaged file succeeds with a warning on standard error, while the removal below,
  // which would have to rewrite the file, refuses and leaves the bytes as they are.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "1. p1\n2. p2\n");
  EXPECT_EQ(r.err,
            "visamestari: warning: 3 lines after the last record of vastot.dat make no whole "
            "record and are left out\n");
  r = runGame(dir, "--remove 1 --yes");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing removed: vastot.dat is damaged"), std::string::npos) << r.err;
  EXPECT_EQ(test::readFile(dir.file("vastot.dat")), damaged);

  // An earlier export is not emptied by a file that is no answer file.
  test::writeFile(dir.file("vastot.dat"), "ostoslista\r\nmaitoa\r\n");
  test::writeFile(dir.file("out.csv"), "earlier");
  for (const char* format : {"csv", "xlsx"}) {
    SCOPED_TRACE(format);
    const std::string out = std::string("out.") + format;
    test::writeFile(dir.file(out), "earlier");
    r = runGame(dir, std::string("--export ") + format + " " + out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vastot.dat is not an answer file"), std::string::npos) << r.err;
    EXPECT_EQ(test::readFile(dir.file(out)), "earlier");
  }
  auto names = test::directoryEntries(dir.path());
  // The two output files come from runGame itself and not from the game. With them out of the
  // list, a temporary file left by a refused export would show up.
  std::erase(names, "stdout.txt");
  std::erase(names, "stderr.txt");
  std::erase(names, "vastot.lck");  // the refused removal's
  EXPECT_EQ(names, (std::vector<std::string>{"out.csv", "out.xlsx", "vastot.dat"}));
}

// A disk that fills up half-way (here a file-size limit, its signal ignored
// so the write fails as on a full disk) leaves the earlier export whole and
// no piece of the new one.
TEST(AnswerTools, AnExportThatFailsHalfWayLeavesTheEarlierOne) {
  test::TempDir dir;
  test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(200));
  test::writeFile(dir.file("out.csv"), "earlier");
  test::writeFile(dir.file("out.xlsx"), "earlier");
  ASSERT_EQ(std::system(("mkdir '" + dir.file("scratch") + "'").c_str()), 0);
  // 200 players with 99 answers of at least 4 characters and a comma make more than 99000 bytes,
  // well past a limit of 64 blocks, so the failure comes in the middle of the data. With XFSZ
  // ignored the write returns "File too large" instead of ending the game.
  GameRun r = runGame(dir, "--export csv out.csv", "trap '' XFSZ; ulimit -f 64;");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write out.csv: File too large"), std::string::npos) << r.err;
  EXPECT_EQ(test::readFile(dir.file("out.csv")), "earlier");
  // The workbook is put together in a scratch file first, where the limit
  // hits it.
  r = runGame(dir, "--export xlsx out.xlsx", "trap '' XFSZ; ulimit -f 8; TMPDIR=$PWD/scratch");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot write out.xlsx: the workbook could not be made"), std::string::npos)
      << r.err;
  EXPECT_EQ(test::readFile(dir.file("out.xlsx")), "earlier");
  auto names = test::directoryEntries(dir.path());
  std::erase(names, "stdout.txt");
  std::erase(names, "stderr.txt");
  EXPECT_EQ(names, (std::vector<std::string>{"out.csv", "out.xlsx", "scratch", "vastot.dat"}));
  EXPECT_EQ(test::directoryEntries(dir.file("scratch")), std::vector<std::string>{});

  // The same exports without a limit succeed, which shows that the failures above came from the
  // limit and that they left nothing to block a later export.
  r = runGame(dir, "--export csv out.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::readFile(dir.file("out.csv")).substr(0, 8), "Pelaaja,");
  r = runGame(dir, "--export xlsx out.xlsx");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::readFile(dir.file("out.xlsx")).substr(0, 2), "PK");
}

// An export over an existing file keeps who may read it: the answers hold
// names and phone numbers. A new file gets what `>` would give it.
TEST(AnswerTools, AnExportKeepsThePermissionsOfTheFileItReplacesAndNeverWidensThem) {
  const bool root = ::geteuid() == 0;
  struct Case {
    std::string what;
    std::string shellFirst;  // umask, or a user of its own
    bool existing;
    mode_t mode;  // of the existing file
    gid_t group;  // of the existing file; (gid_t)-1: as it comes
    mode_t modeAfter;
    gid_t groupAfter;  // (gid_t)-1: not looked at
  };
  // chown also takes this value as "leave unchanged", so the same constant serves in the table and
  // in the calls below.
  const gid_t any = static_cast<gid_t>(-1);
  // A new file gets 0666 without the bits of the umask: 022 gives 0644, 077 gives 0600 and 002
  // gives 0664. For the existing 0640 file the umask is 000, so a mode taken from the umask would
  // come out as 0666 and be noticed.
  std::vector<Case> cases = {
      {"a private file", "umask 022;", true, 0600, any, 0600, any},
      {"a file only others may not read", "umask 000;", true, 0640, any, 0640, any},
      {"a new file, umask 022", "umask 022;", false, 0, any, 0644, any},
      {"a new file, umask 077", "umask 077;", false, 0, any, 0600, any},
      {"a new file, umask 002", "umask 002;", false, 0, any, 0664, any},
  };
  if (root) {
    cases.push_back({"a file of group 100", "umask 022;", true, 0640, 100, 0640, 100});
    // Nobody may not give a file to group 100: its bits go instead.
    cases.push_back({"a file of group 100, replaced by a user outside it",
                     "umask 022; setpriv --reuid=65534 --regid=65534 --clear-groups", true, 0640,
                     100, 0600, 65534});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    // The row that runs as user 65534 has to create and replace files in this folder, which
    // belongs to the user running the test.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(2));
    const std::string out = dir.file("out.csv");
    if (c.existing) {
      test::writeFile(out, "earlier");
      ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
      if (c.shellFirst.find("setpriv") != std::string::npos) {
        ASSERT_EQ(::chown(out.c_str(), 65534, any), 0);
      }
      if (c.group != any) {
        ASSERT_EQ(::chown(out.c_str(), any, c.group), 0);
      }
    }
    const GameRun r = runGame(dir, "--export csv out.csv", c.shellFirst);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The mask 07777 takes in the setuid, setgid and sticky bits too, so one of those turning up
    // would fail the test as well.
    EXPECT_EQ(st.st_mode & 07777, c.modeAfter) << std::oct << (st.st_mode & 07777);
    if (c.groupAfter != any) {
      EXPECT_EQ(st.st_gid, c.groupAfter);
    }
    EXPECT_EQ(test::readFile(out).substr(0, 8), "Pelaaja,");
  }
}

// An export stopped half-way by a signal leaves the earlier file as it was and
// nothing of its own; what a SIGKILL could leave never stops a later export.
// strace(1) sends the signal as the game makes its first write to the file.
TEST(AnswerTools, AnExportStoppedHalfWayLeavesNothingBehind) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace(1) is not installed";
  // A trial run, since strace can be installed and still be forbidden to trace, as in some
  // containers. Without it the cases would fail for a reason that has nothing to do with the game.
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace(1) may not trace here (no ptrace in this container)";
  // The export's file named as it is, and through a symlink (the file it
  // points to is replaced, and the link kept).
  for (const std::string target : {"out.csv", "link.csv"}) {
    for (const char* signal : {"SIGINT", "SIGTERM", "SIGHUP"}) {
      SCOPED_TRACE(target + ", " + signal);
      test::TempDir dir;
      test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(300));
      test::writeFile(dir.file("out.csv"), "earlier");
      std::vector<std::string> expected{"out.csv", "vastot.dat"};
      if (target == "link.csv") {
        ASSERT_EQ(::symlink("out.csv", dir.file("link.csv").c_str()), 0);
        // Goes in front because the list is compared in order and "link.csv" sorts before
        // "out.csv".
        expected.insert(expected.begin(), "link.csv");
      }
      const GameRun r =
          runGame(dir, "--export csv " + target,
                  std::string("strace -f -o /dev/null -e trace=write -e inject=write:signal=") +
                      signal + ":when=1");
      // By the shell's convention a death by a signal is 128 plus its number: 129 for SIGHUP, 130
      // for SIGINT, 143 for SIGTERM. The game may clean up, but it must still be seen to have been
      // stopped and not to have finished or failed by itself.
      EXPECT_GT(r.status, 128) << r.err;
      EXPECT_EQ(test::readFile(dir.file("out.csv")), "earlier");
      auto names = test::directoryEntries(dir.path());
      std::erase(names, "stdout.txt");
      std::erase(names, "stderr.txt");
      EXPECT_EQ(names, expected);
    }
  }
  {
    // Uninterrupted, through the link.
    test::TempDir dir;
    test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(2));
    test::writeFile(dir.file("out.csv"), "earlier");
    ASSERT_EQ(::chmod(dir.file("out.csv").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("out.csv", dir.file("link.csv").c_str()), 0);
    EXPECT_EQ(runGame(dir, "--export csv link.csv").status, 0);
    struct stat st;
    // lstat looks at the link itself and shows that it was not replaced by a plain file; the stat
    // below follows it to out.csv, which has to keep its mode 0600 and hold the new export.
    ASSERT_EQ(::lstat(dir.file("link.csv").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::readFile(dir.file("out.csv")).substr(0, 8), "Pelaaja,");
  }
  // Files by any name beside the target are no obstacle.
  test::TempDir dir;
  test::writeFile(dir.file("vastot.dat"), test::answerFileBytes(2));
  for (int n = 0; n < 100; ++n) test::writeFile(dir.file("out.csv.part" + std::to_string(n)), "x");
  const GameRun r = runGame(dir, "--export csv out.csv");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::readFile(dir.file("out.csv")).substr(0, 8), "Pelaaja,");
}

// A line of many megabytes in an edited file costs every command no more
// memory than any other line: the line is cut as the game's readers cut it,
// and that is said. The game runs under an address-space limit that the
// line itself would break (the sanitizers reserve more than that alone).
TEST(AnswerTools, AnOverLongLineIsCutAndCostsNoMoreMemory) {
#if VM_TEST_UNDER_ASAN
  GTEST_SKIP() << "an address-space limit cannot hold a sanitized program";
#else
  test::TempDir dir;
  // 96 MiB, a whole number of the 1 MiB blocks written below, so the loop ends at exactly this
  // length; the size check at the end relies on it.
  constexpr size_t kLong = size_t{96} << 20;
  {
    // Record 1 has a long second answer; record 2 is plain.
    std::FILE* f = std::fopen(dir.file("vastot.dat").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("p1\r\n", f);
    const std::string block(1 << 20, 'a');
    for (size_t n = 0; n < kLong; n += block.size()) std::fwrite(block.data(), 1, block.size(), f);
    std::fputs("\r\n", f);
    // Questions 3 to 100 give 98 lines, which with the name and the long answer make the 100 lines
    // of a record.
    for (int q = 3; q <= 100; ++q) std::fputs("b\r\n", f);
    const std::string two = test::answerFileBytes(2);
    const std::string second = two.substr(two.find("p2\r\n"));
    std::fwrite(second.data(), 1, second.size(), f);
    ASSERT_EQ(std::fclose(f), 0);
  }
  // ulimit -v counts in KiB: (96 + 8) MiB shifted right by 10 is 106496. A program that held the
  // long line whole would have 8 MiB left for everything else, its code and libraries included.
  const std::string limit = "ulimit -v " + std::to_string((kLong + (8u << 20)) >> 10) + ";";
  const std::string kept(kLineKeptBytes, 'a');
  const std::string warning =
      "visamestari: warning: 1 line of vastot.dat is longer than 2400 bytes; as in the game, "
      "only the first 2400 are taken\n";
  struct Case {
    std::string args;
    std::string out;  // a part of standard output
  };
  const Case cases[] = {
      {"--list", "1. p1\n2. p2\n"},
      {"--export csv", "\r\np1," + kept + ",b,b,"},
      {"--export json", "\"answers\": [\"p1\", \"" + kept + "\", \"b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const GameRun r = runGame(dir, c.args, limit);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, warning);
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out.substr(0, 200);
    // Shows that the cut applies to the output as well: 2400 bytes of the long line and two
    // records of short answers stay far below 64 KiB.
    EXPECT_LT(r.out.size(), size_t{64} << 10);
  }
  // A removal copies the long line whole.
  const GameRun r = runGame(dir, "--remove 2 --yes", limit);
  // Runs under the same limit, so the record that stays has to be copied without holding its long
  // line in memory. The cut to 2400 bytes is for reading and must not reach the file.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "removed player 2 \"p2\"; 1 player left\n");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("vastot.dat").c_str(), &st), 0);
  // What is left of the file: "p1" with its line end (4), the long answer and its line end (kLong
  // + 2), 98 lines of 3 bytes and the closing empty line (2), which makes kLong + 302 bytes.
  EXPECT_EQ(static_cast<size_t>(st.st_size), 4 + kLong + 2 + 98 * 3 + 2);
#endif
}

// A message names the file in its folder and says the reason the system
// gave; a command that only reads makes no folder.
TEST(AnswerTools, MessagesNameTheFolderAndTheRealReason) {
  const bool root = ::geteuid() == 0;
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  test::TempDir dir;
  // Rows that run as user 65534 must be able to enter this folder; otherwise they would fail here
  // and not at the file or folder they are about.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  // The final mode is set last, because a folder made with 0555 from the start would not let an
  // ordinary user put the answer file into it.
  const auto folder = [&](const std::string& name, mode_t mode) {
    ASSERT_EQ(::mkdir(dir.file(name).c_str(), 0755), 0);
    test::writeFile(dir.file(name + "/vastot.dat"), test::answerFileBytes(2));
    ASSERT_EQ(::chmod(dir.file(name).c_str(), mode), 0);
  };
  folder("ro", 0555);  // a folder that may be read but not written
  ASSERT_EQ(::mkdir(dir.file("d").c_str(), 0755), 0);
  // A folder that bears the name of the answer file: it exists, so the message has to say "Is a
  // directory" and not that there are no answers.
  ASSERT_EQ(::mkdir(dir.file("d/vastot.dat").c_str(), 0755), 0);
  folder("p", 0755);
  ASSERT_EQ(::chmod(dir.file("p/vastot.dat").c_str(), 0600), 0);
  const std::string home = dir.file("home");
  // With XDG_DATA_HOME unset the data folder is looked for below HOME. The folder `home` is not
  // created here, so the check at the end can tell whether a command made it.
  const std::string userData = "unset XDG_DATA_HOME; HOME='" + home + "'";
  struct Case {
    std::string shellFirst, args, err;
    bool needsRoot;
  };
  const Case cases[] = {
      {nobody, "--data-dir ro --remove 1 --yes",
       "nothing removed: ro/vastot.lck: Permission denied", true},
      {"", "--data-dir d --list", "cannot read d/vastot.dat: Is a directory", false},
      {"", "--data-dir d --export csv", "cannot read d/vastot.dat: Is a directory", false},
      {nobody, "--data-dir p --list", "cannot read p/vastot.dat: Permission denied", true},
      {nobody, "--data-dir p --export json out.json", "cannot read p/vastot.dat: Permission denied",
       true},
      {userData, "--user-data --list",
       "no answers stored: " + home + "/.local/share/visamestari/vastot.dat does not exist", false},
      {userData, "--user-data --export csv",
       "no answers stored: " + home + "/.local/share/visamestari/vastot.dat does not exist", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Permission bits do not hold root back, so these rows give up root through setpriv, which
    // itself takes root to do. For an ordinary user they are passed over and the other rows still
    // run.
    if (c.needsRoot && !root) continue;  // another user's files need root to set up
    const GameRun r = runGame(dir, c.args, c.shellFirst);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "visamestari: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(home)) << "a command that only reads made " << home;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.json")));
  ASSERT_EQ(::chmod(dir.file("ro").c_str(), 0755), 0);  // for the clean-up
}

}  // namespace
}  // namespace vm
