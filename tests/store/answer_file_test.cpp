#include "store/answer_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "platform/memory_file_system.h"
#include "platform/posix/posix_file_system.h"
#include "store/answer_store.h"
#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::readFile;
using test::taggedFileBytes;
using test::taggedRecord;
using test::TempDir;
using test::writeFile;

std::string crLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string repeatLine(const std::string& line, int times, const std::string& end = "\r\n") {
  std::string out;
  for (int i = 0; i < times; ++i) out += line + end;
  return out;
}

// `n` bytes running through every value but CR and LF.
std::string allBytes(size_t n) {
  std::string out;
  for (size_t i = 0; out.size() < n; ++i) {
    const char c = static_cast<char>(i % 256);
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

// A record whose first line is `first` and whose other 99 lines are "b".
std::string recordStartingWith(const std::string& first) {
  return first + "\r\n" + repeatLine("b", 99);
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const std::string kNew = taggedRecord("uusi");

// Each start state of the folder, the save, and the exact bytes after it. A
// refused save leaves the old bytes; no case leaves anything but the answer
// file behind.
TEST(AnswerFile, SaveFromEachStartingFile) {
  std::vector<Text> quotedAnswers = {
      " Matti", Text("\"Kyllä\", sanoi hän"_cp), "1,2,3", "  ", "'\"'\"'", " , ", "a\"b,c "};
  while (quotedAnswers.size() < kQuestionCount) quotedAnswers.push_back("x");

  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;
    std::vector<Text> answers;  // empty: every answer "uusi"
    bool saved;
    std::string expected;  // the bytes of vastot.dat afterwards
    bool datIsDirectory = false;
  };
  auto dat = [](const std::string& bytes) {
    return [bytes](const TempDir& d) { writeFile(d.file("vastot.dat"), bytes); };
  };
  const std::string longLines = recordStartingWith(allBytes(65535)) +  // CR ends the buffer
                                recordStartingWith(allBytes(200000));
  const std::string lfFile = test::answerFileBytes(2, "\n");
  const std::string crFile = test::answerFileBytes(2, "\r");
  const std::string twoRecords = test::answerFileBytes(2);
  const std::string twoCopied = twoRecords.substr(0, twoRecords.size() - 2);
  const std::string belowOne("muistiinpanoja\r\nlisää\r\n"_cp);
  const std::string ninetyEight = repeatLine("rivi", 98);
  const std::string shortCopy = taggedRecord("vanha1") + repeatLine("ylim", 99);

  const std::vector<Case> cases = {
      {"no file", [](const TempDir&) {}, {}, true, kNew + "\r\n"},
      {"one record",
       dat(taggedFileBytes("vanha", 1)),
       {},
       true,
       taggedRecord("vanha1") + kNew + "\r\n"},
      {"records without the closing line",
       dat(taggedRecord("vanha1") + taggedRecord("vanha2")),
       {},
       true,
       taggedRecord("vanha1") + taggedRecord("vanha2") + kNew + "\r\n"},
      {"98 lines after the records are dropped",
       dat(taggedRecord("vanha1") + repeatLine("ylim", 98)),
       {},
       true,
       taggedRecord("vanha1") + kNew + "\r\n"},
      {"99 lines after the records count one more: the copy ends short",
       dat(shortCopy),
       {},
       false,
       shortCopy},
      {"commas, quotes and blanks", dat(crLfLines(quotedAnswers) + "\r\n"), quotedAnswers, true,
       crLfLines(quotedAnswers) + crLfLines(quotedAnswers) + "\r\n"},
      {"every byte, lines longer than the buffer",
       dat(longLines + "\r\n"),
       {},
       true,
       longLines + kNew + "\r\n"},
      {"stale vastot.tmp",
       [](const TempDir& d) {
         writeFile(d.file("vastot.dat"), taggedFileBytes("vanha", 1));
         writeFile(d.file("vastot.tmp"), taggedFileBytes("roska", 3) + "keskener");
       },
       {},
       true,
       taggedRecord("vanha1") + kNew + "\r\n"},
      {"LF line ends", dat(lfFile), {}, true, twoCopied + kNew + "\r\n"},
      {"lone CR line ends", dat(crFile), {}, true, twoCopied + kNew + "\r\n"},
      {"empty file", dat(""), {}, true, kNew + "\r\n"},
      {"a few lines", dat(belowOne), {}, false, belowOne},
      {"one empty line", dat("\r\n"), {}, false, "\r\n"},
      {"98 lines", dat(ninetyEight), {}, false, ninetyEight},
      {"a directory named vastot.dat",
       [](const TempDir& d) {
         std::filesystem::create_directory(d.file("vastot.dat"));
         writeFile(d.file("vastot.dat") + "/sisalla", "x");
       },
       {},
       false,
       "",
       true},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup(dir);
    auto files = makePosixFileSystem(dir.path());
    const AnswerRecord record =
        c.answers.empty() ? test::taggedRecordOf("uusi") : test::recordOf(c.answers);
    EXPECT_EQ(appendRecord(*files, record), c.saved);
    if (c.datIsDirectory) {
      EXPECT_TRUE(isDirectory(dir.file("vastot.dat")));
      EXPECT_EQ(readFile(dir.file("vastot.dat") + "/sisalla"), "x");
    } else {
      EXPECT_TRUE(isRegularFile(dir.file("vastot.dat")));
      EXPECT_EQ(readFile(dir.file("vastot.dat")), c.expected);
    }
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
  }
}

// Whatever stands at either name, the save ends in a defined outcome and
// writes nothing outside the folder.
TEST(AnswerFile, LinksDirectoriesAndPipesAtTheTwoNames) {
  const std::string old = taggedFileBytes("vanha", 1);
  const std::string saved = taggedRecord("vanha1") + kNew + "\r\n";
  const std::string target = "kohde\r\n";

  struct Case {
    const char* name;
    std::function<void(const TempDir& dir, const TempDir& outside)> setup;
    bool saved;
    std::vector<std::string> entries;  // of the folder afterwards
  };
  const std::vector<Case> cases = {
      {"vastot.tmp a link to a file elsewhere",
       [&](const TempDir& d, const TempDir& o) {
         writeFile(d.file("vastot.dat"), old);
         writeFile(o.file("kohde"), target);
         ASSERT_EQ(::symlink(o.file("kohde").c_str(), d.file("vastot.tmp").c_str()), 0);
       },
       true,
       {"vastot.dat", "vastot.lck"}},
      {"vastot.tmp a link to nothing",
       [&](const TempDir& d, const TempDir& o) {
         writeFile(d.file("vastot.dat"), old);
         ASSERT_EQ(::symlink(o.file("kohde").c_str(), d.file("vastot.tmp").c_str()), 0);
       },
       true,
       {"vastot.dat", "vastot.lck"}},
      {"vastot.tmp a directory",
       [&](const TempDir& d, const TempDir&) {
         writeFile(d.file("vastot.dat"), old);
         std::filesystem::create_directory(d.file("vastot.tmp"));
       },
       false,
       {"vastot.dat", "vastot.lck", "vastot.tmp"}},
      // The link itself is replaced by a regular file; the file it pointed
      // to keeps its records as they were.
      {"vastot.dat a link to a file elsewhere",
       [&](const TempDir& d, const TempDir& o) {
         writeFile(o.file("kohde"), old);
         ASSERT_EQ(::symlink(o.file("kohde").c_str(), d.file("vastot.dat").c_str()), 0);
       },
       true,
       {"vastot.dat", "vastot.lck"}},
      // A link that points nowhere may be a drive that is not there just now:
      // it is not taken for a missing file.
      {"vastot.dat a link to nothing",
       [&](const TempDir& d, const TempDir& o) {
         ASSERT_EQ(::symlink(o.file("kohde").c_str(), d.file("vastot.dat").c_str()), 0);
       },
       false,
       {"vastot.dat", "vastot.lck"}},
      {"vastot.dat a named pipe",
       [&](const TempDir& d, const TempDir&) {
         ASSERT_EQ(::mkfifo(d.file("vastot.dat").c_str(), 0644), 0);
       },
       false,
       {"vastot.dat", "vastot.lck"}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, outside;
    c.setup(dir, outside);
    const bool targetExisted = test::fileExists(outside.file("kohde"));
    const std::string targetBefore = readFile(outside.file("kohde"));
    struct stat before;
    ASSERT_EQ(::lstat(dir.file("vastot.dat").c_str(), &before) == 0,
              test::fileExists(dir.file("vastot.dat")));

    auto files = makePosixFileSystem(dir.path());
    EXPECT_EQ(appendRecord(*files, test::taggedRecordOf("uusi")), c.saved);

    EXPECT_EQ(test::directoryEntries(dir.path()), c.entries);
    EXPECT_EQ(test::fileExists(outside.file("kohde")), targetExisted);
    EXPECT_EQ(readFile(outside.file("kohde")), targetBefore);
    if (c.saved) {
      EXPECT_TRUE(isRegularFile(dir.file("vastot.dat")));
      EXPECT_EQ(readFile(dir.file("vastot.dat")), saved);
    } else {
      // The same thing still stands at the name.
      struct stat after;
      ASSERT_EQ(::lstat(dir.file("vastot.dat").c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(readFile(dir.file("vastot.dat")), old);
      }
    }
  }
}

// The reads of three records, whole and with the last line of the third cut
// off (it still counts as a record): what comes out, where each read stops,
// and that every read closes the file again.
TEST(AnswerFile, ReadsRecordsLinesAndOneLineOfEachRecord) {
  MemoryFileSystem memory;
  fuzz::WatchedFileSystem files(memory);
  std::string cut = test::answerFileBytes(3);
  cut.resize(cut.size() - 2);                         // the closing empty line
  cut.resize(cut.rfind("\r\n", cut.size() - 3) + 2);  // and the record's last line
  for (const bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "cut");
    memory.files[kAnswerFileName] = whole ? test::answerFileBytes(3) : cut;
    LocalAnswerStore store(files);
    EXPECT_EQ(store.count().recordCount, 3u);

    Text line;
    EXPECT_TRUE(store.readRecordLine(2, 1, line));
    EXPECT_EQ(line, "p2");
    EXPECT_TRUE(store.readRecordLine(3, 99, line));
    EXPECT_EQ(line, "a3q99");
    EXPECT_EQ(store.readRecordLine(3, 100, line), whole);
    // After the records only the closing empty line.
    EXPECT_EQ(store.readRecordLine(4, 1, line), whole);
    if (whole) {
      EXPECT_EQ(line, "");
    }
    EXPECT_FALSE(store.readRecordLine(4, 2, line));

    AnswerRecord record;
    EXPECT_TRUE(store.readRecord(2, record));
    EXPECT_EQ(record[0], "p2");
    EXPECT_EQ(record[99], "a2q100");
    EXPECT_EQ(store.readRecord(3, record), whole);

    std::vector<std::string> rows;
    const auto row = [&](const Text& name, const Text& text) { rows.push_back(name + ":" + text); };
    EXPECT_EQ(store.readLineOfRecords(1, 3, 5, row), whole);
    std::vector<std::string> handed = {"p1:a1q5", "p2:a2q5"};
    if (whole) handed.push_back("p3:a3q5");
    EXPECT_EQ(rows, handed) << "only whole records are handed on";
    rows.clear();
    EXPECT_TRUE(store.readLineOfRecords(2, 1, 1, row));
    EXPECT_EQ(rows, std::vector<std::string>{"p2:p2"});
    EXPECT_EQ(files.openInputs(), 0);
  }
  memory.files.clear();
  LocalAnswerStore store(files);
  Text line;
  EXPECT_FALSE(store.readRecordLine(1, 1, line));
  EXPECT_EQ(store.count().result, StoreOutcome::kMissing);
}

// Every reader and writer tells the game's file from something else by the
// same rule: a count, a pass, a save and a removal agree on each shape, and
// what is no answer file is left as it is.
TEST(AnswerFile, EveryReaderAndWriterTellsAnAnswerFileByOneRule) {
  struct Case {
    const char* what;
    std::string bytes;
    bool answerFile;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"one line", "Matti\r\n", false},
      {"a lone closing line", "\r\n", false},
      {"98 lines", repeatLine("x", 98), false},
      {"99 lines: a record lacking its last", repeatLine("x", 99), true},
      {"one record", taggedFileBytes("p", 1), true},
      {"bytes without a line end", "abc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    files.files[kAnswerFileName] = c.bytes;
    const RecordCount counted = LocalAnswerStore(files).count();
    ASSERT_EQ(counted.result, StoreOutcome::kDone);
    EXPECT_EQ(holdsNoWholeRecord(counted.lineCount), !c.answerFile);
    const ScanReport scanned = scanRecords(
        files, [] { return true; }, [](const AnswerRecord&) { return true; });
    EXPECT_EQ(scanned.outcome == StoreOutcome::kNotAnswerFile, !c.answerFile);
    EXPECT_EQ(removeRecord(files, 1).outcome == StoreOutcome::kNotAnswerFile, !c.answerFile);
    std::string why;
    const bool saved = appendRecord(files, test::taggedRecordOf("uusi"), &why);
    if (!c.answerFile) {
      EXPECT_FALSE(saved);
      EXPECT_NE(why.find("no whole record"), std::string::npos) << why;
      EXPECT_EQ(files.files[kAnswerFileName], c.bytes);
    }
  }
}

}  // namespace
}  // namespace vm
