/*
 * Runs a table of cases against an answer store, each case a starting file and a list of steps
 * paired with the exact text they must return. The functions that make steps only capture their
 * arguments by value; the work happens when checkStoreContract calls the step with the case's
 * place. The steps of a case share that place and run in order, so each meets the file and
 * whatever the store has learnt from the steps before it. Most go through the store, while put
 * changes the file beside it and fileIs reads it from outside.
 */
#include "support/store_contract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/fault_file_system.h"

namespace vm::test {

namespace {

// Each step does one thing through the store (or beside it) and writes down
// what it saw, so that a case reads as what the store must answer.
using Step = std::function<std::string(StorePlace&)>;

// A count that succeeds can still mean no answer file: the line count decides that before the
// record count is shown.
std::string counted(const RecordCount& c) {
  switch (c.result) {
    case StoreOutcome::kDone:
      return holdsNoWholeRecord(c.lineCount) ? "no answer file"
                                             : std::to_string(c.recordCount) + " records";
    case StoreOutcome::kMissing:
      return "missing";
    default:
      return "failed";
  }
}

Step open() {
  return [](StorePlace& p) { return "open: " + counted(p.store().open()); };
}

Step count() {
  return [](StorePlace& p) { return "count: " + counted(p.store().count()); };
}

Step line(uint64_t record, int line) {
  return [=](StorePlace& p) {
    Text text;
    return "line " + std::to_string(record) + "." + std::to_string(line) + ": " +
           (p.store().readRecordLine(record, line, text) ? text : "(failed)");
  };
}

// Shows the first and the last answer even after a failed read, so "record 4: .. (failed)" also
// demands that both are empty.
Step record(uint64_t number) {
  return [=](StorePlace& p) {
    AnswerRecord r;
    const bool read = p.store().readRecord(number, r);
    return "record " + std::to_string(number) + ": " + r[0] + ".." + r[99] +
           (read ? "" : " (failed)");
  };
}

// Rows delivered before a failure stay in the text: asking for two records from record 3 of three
// shows p3 and then "(failed)".
Step rows(uint64_t first, uint64_t n, int line) {
  return [=](StorePlace& p) {
    std::string seen;
    const bool read = p.store().readLineOfRecords(
        first, n, line,
        [&](const Text& name, const Text& text) { seen += name + "=" + text + " "; });
    return "rows: " + seen + (read ? "ok" : "(failed)");
  };
}

// A save, and where the record went: into the file, or, where it cannot go
// there, into the store's outbox (saved) or nowhere (refused, and why); never
// lost without a word.
Step save(const std::string& tag) {
  return [=](StorePlace& p) {
    // The file and the outbox are looked at before the save, since only the difference afterwards
    // tells where the record went.
    const std::optional<std::string> before = p.file();
    const size_t waitingBefore = p.waiting();
    std::string why;
    const bool saved = p.store().save(taggedRecordOf(tag), &why);
    const bool inFile = p.file() != before;
    const bool waits = p.waiting() > waitingBefore;
    if (saved && inFile && !waits) return std::string("save: in the file");
    // Waiting in the outbox and being refused with a reason give the same text, so one table
    // serves stores with and without an outbox.
    if ((saved && !inFile && waits) || (!saved && !inFile && !waits && !why.empty()))
      return std::string("save: not in the file, and said so");
    // Every other mix is spelled out, so that the failed comparison shows what happened: a record
    // both stored and waiting reads "saved, file changed, waits".
    return "save: " + std::string(saved ? "saved" : "refused") + (inFile ? ", file changed" : "") +
           (waits ? ", waits" : "") + ", why: " + why;
  };
}

// nullopt stands for no file at all, which is not the same as an empty one.
Step fileIs(const std::optional<std::string>& expected) {
  return [=](StorePlace& p) {
    return std::string("file: ") + (p.file() == expected ? "as expected" : "differs");
  };
}

// Until the file is old enough for a store to trust what it learns of it
// (a change within the file clock's tick, or a server's weak tag, could go
// unseen before): the reads that follow go through the record index, which
// must see the change. Only a hang takes 10 s.
void settle(StorePlace& p) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // The file is opened anew in each round, and the wait ends once the opened file has an
    // identity. With no file there is nothing to wait for. Running out of time is not reported
    // here; the steps that follow run all the same.
    OpenResult result;
    auto in = p.store().files().openRead(kAnswerFileName, result);
    if (!in || in->identity() || std::chrono::steady_clock::now() > end) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Step put(const std::string& bytes) {
  return [=](StorePlace& p) {
    p.put(bytes);
    // Waits before the step returns, so the next step starts on a settled file.
    settle(p);
    return std::string("another program saved");
  };
}

Step scan() {
  return [](StorePlace& p) {
    std::string names;
    const ScanReport r = p.store().scan([] { return true; },
                                        [&](const AnswerRecord& rec) {
                                          names += rec[0] + " ";
                                          return true;
                                        });
    // A file that is no answer file has its own words, so a scan that fails in another way cannot
    // pass for it.
    return "scan: " + names +
           (r.outcome == StoreOutcome::kDone            ? "done"
            : r.outcome == StoreOutcome::kNotAnswerFile ? "no answer file"
                                                        : "other");
  };
}

Step removeRecord(uint64_t number) {
  return [=](StorePlace& p) {
    Text name;
    RecordDigest digest;
    // The look comes first because it fills the digest that remove takes along with the number.
    // The name shown later is the one remove reports, not the one seen here.
    if (!p.store().lookAt(number, name, digest)) return std::string("remove: nothing to look at");
    const RemoveResult r = p.store().remove(number, &digest);
    return "remove: " + r.name + (r.outcome == StoreOutcome::kDone ? " removed" : " kept");
  };
}

Step wholeFileMatches() {
  return [](StorePlace& p) {
    std::string bytes;
    const StoreOutcome o = p.store().readWhole(bytes);
    // Compares the store's reading with the file as seen from outside; where there is no file,
    // even empty bytes differ.
    return std::string("whole: ") + (o != StoreOutcome::kDone ? "failed"
                                     : bytes == p.file()      ? "as stored"
                                                              : "differs");
  };
}

// After p2 is removed, offering p1, p2 and p3 adds one and skips two, and p2 then stands last: p1,
// p3, p2.
Step add(const std::string& bytes) {
  return [=](StorePlace& p) {
    const AddResult r = p.store().addOffered(bytes);
    return "add: " + std::to_string(r.added) + " added, " + std::to_string(r.skipped) + " skipped" +
           (r.outcome == StoreOutcome::kDone ? "" : " (failed)");
  };
}

Step replaceWith(const std::string& bytes) {
  return [=](StorePlace& p) {
    // Starts at 0 and is shown whatever the outcome, so "replace: 0 (refused)" also checks that a
    // refusal reports no records.
    uint64_t records = 0;
    std::string why;
    const StoreOutcome o = p.store().replaceWhole(bytes, &records, &why);
    return "replace: " + std::to_string(records) +
           (o == StoreOutcome::kDone            ? " records"
            : o == StoreOutcome::kNotAnswerFile ? " (refused)"
                                                : " (failed: " + why + ")");
  };
}

// The file is what the place starts with, nullopt for none. The order of the steps matters, as
// later ones build on what earlier ones changed.
struct Case {
  const char* what;
  std::optional<std::string> file;
  std::vector<std::pair<Step, std::string>> steps;
};

}  // namespace

void checkStoreContract(const MakeStorePlace& make) {
  // The bytes end in a blank line. A save puts its record in place of those last two bytes and
  // writes the blank line again after it, which is why the expected file is built from all but the
  // last two bytes.
  const std::string three = answerFileBytes(3);
  const std::string notAnswers = "Matti\r\n";
  const Case cases[] = {
      {"no answer file yet: the first save makes it",
       std::nullopt,
       {{open(), "open: missing"},
        {line(1, 1), "line 1.1: (failed)"},
        {save("uusi"), "save: in the file"},
        {fileIs(taggedRecord("uusi") + "\r\n"), "file: as expected"},
        {count(), "count: 1 records"},
        {line(1, 100), "line 1.100: uusi"}}},
      {"three records read back by record, by line and by rows",
       three,
       {{open(), "open: 3 records"},
        {record(2), "record 2: p2..a2q100"},
        {line(3, 99), "line 3.99: a3q99"},
        {line(1, 1), "line 1.1: p1"},
        {line(4, 2), "line 4.2: (failed)"},
        {rows(1, 3, 5), "rows: p1=a1q5 p2=a2q5 p3=a3q5 ok"},
        {rows(2, 1, 1), "rows: p2=p2 ok"},
        {rows(3, 2, 50), "rows: p3=a3q50 (failed)"},
        {record(4), "record 4: .. (failed)"},
        {scan(), "scan: p1 p2 p3 done"}}},
      {"a save goes after the stored records",
       three,
       {{count(), "count: 3 records"},
        {save("uusi"), "save: in the file"},
        {fileIs(three.substr(0, three.size() - 2) + taggedRecord("uusi") + "\r\n"),
         "file: as expected"},
        {count(), "count: 4 records"},
        {line(4, 1), "line 4.1: uusi"},
        {line(3, 1), "line 3.1: p3"}}},
      // What the store learnt of the file must not outlive another
      // program's change: the reads after it are those of the new file.
      {"another program's save between two keys is seen",
       three,
       {{count(), "count: 3 records"},
        {line(3, 1), "line 3.1: p3"},
        {rows(2, 2, 7), "rows: p2=a2q7 p3=a3q7 ok"},
        {put(taggedFileBytes("toinen", 4)), "another program saved"},
        {count(), "count: 4 records"},
        {line(3, 1), "line 3.1: toinen3"},
        {rows(2, 3, 7), "rows: toinen2=toinen2 toinen3=toinen3 toinen4=toinen4 ok"},
        {put(answerFileBytes(2)), "another program saved"},
        {line(3, 1), "line 3.1: "},
        {record(2), "record 2: p2..a2q100"},
        {count(), "count: 2 records"}}},
      {"a file that is no answer file is read as none and never written over",
       notAnswers,
       {{open(), "open: no answer file"},
        {scan(), "scan: no answer file"},
        {save("uusi"), "save: not in the file, and said so"},
        {fileIs(notAnswers), "file: as expected"}}},
      {"the tools' changes: a removal, an addition, a replacement",
       three,
       {{count(), "count: 3 records"},
        {wholeFileMatches(), "whole: as stored"},
        {removeRecord(2), "remove: p2 removed"},
        {count(), "count: 2 records"},
        {line(2, 1), "line 2.1: p3"},
        {add(three), "add: 1 added, 2 skipped"},
        {rows(1, 3, 1), "rows: p1=p1 p3=p3 p2=p2 ok"},
        {replaceWith(answerFileBytes(1)), "replace: 1 records"},
        {count(), "count: 1 records"},
        {fileIs(answerFileBytes(1)), "file: as expected"},
        {replaceWith(notAnswers), "replace: 0 (refused)"},
        {wholeFileMatches(), "whole: as stored"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new place for each case keeps one case's file and store from reaching the next.
    const std::unique_ptr<StorePlace> place = make(c.file);
    // Without a place the whole function returns and the remaining cases do not run, whereas a
    // step with the wrong text is noted and the next step still runs.
    ASSERT_TRUE(place);
    // The starting file is fresh too, so it must settle before the first step.
    settle(*place);
    for (const auto& [step, expected] : c.steps) EXPECT_EQ(step(*place), expected);
  }
}

}  // namespace vm::test
