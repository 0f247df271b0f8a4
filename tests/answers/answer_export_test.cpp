// The answers as CSV, JSON and a list: quoting, escaping, every byte kept, and
// the file read and counted as the browser reads it.
#include "answers/answer_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "support/fault_file_system.h"

namespace vm {
namespace {

using namespace std::literals;

// Quotes are expected around a field that holds a comma, a quote or a line break, or that starts
// or ends with a blank. A quote inside is doubled, so the one-character field " comes out as four
// quotes. A blank between words needs none, and an empty field stays empty.
TEST(AnswerExport, CsvFieldsAreQuotedWhenTheyMustBe) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"Matti", "Matti"},
      {"", ""},
      {"ääliö 3 m", "ääliö 3 m"},
      {"a,b", "\"a,b\""},
      {"sanoi \"ei\"", "\"sanoi \"\"ei\"\"\""},
      {"\"", "\"\"\"\""},
      {" alussa", "\" alussa\""},
      {"lopussa ", "\"lopussa \""},
      {" ", "\" \""},
      {"\u00A0x", "\"\u00A0x\""},  // code page 850's 0xFF, a blank to the eye
      {"x\u00A0", "\"x\u00A0\""},
      {"rivi\nrivi", "\"rivi\nrivi\""},
      {"rivi\r", "\"rivi\r\""},
      {"sisällä väli", "sisällä väli"},
      {"'=1+1", "'=1+1"},
      {"␉␁␡", "␉␁␡"},
  };
  for (const auto& c : cases) {
    // The buffer is not empty, so a version that overwrote it would fail. A leading blank must
    // also be judged by the field's own start, since the buffer already holds an x.
    std::string out = "x";
    appendCsvField(out, c.in);
    std::string expected = "x";
    expected += c.out;
    EXPECT_EQ(out, expected) << c.in;
  }
}

// The apostrophe goes in before the need for quotes is judged. A tab followed by =1 is quoted as
// typed because it starts with a blank, but the safe form starts with the apostrophe and needs no
// quotes. A trailing blank, a comma or a carriage return still forces quotes in both forms, and
// then the apostrophe stands inside them.
TEST(AnswerExport, CsvFieldsThatStartLikeAFormulaGetAnApostropheUnlessAsTyped) {
  const struct {
    std::string_view in, safe, asTyped;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"",
       "\"=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0"},
      {"+358 40 123", "'+358 40 123", "+358 40 123"},
      {"-3", "'-3", "-3"},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)"},
      {"\t=1", "'\t=1", "\"\t=1\""},
      {"\r=1", "\"'\r=1\"", "\"\r=1\""},
      {"=,", "\"'=,\"", "\"=,\""},
      {"- ", "\"'- \"", "\"- \""},
      // Only the first character counts; a blank in front is no formula.
      {" =1", "\" =1\"", "\" =1\""},
      {"1+1", "1+1", "1+1"},
      {"a=b", "a=b", "a=b"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    for (bool asTyped : {false, true}) {
      std::string out;
      appendCsvField(out, c.in, asTyped);
      EXPECT_EQ(out, asTyped ? c.asTyped : c.safe) << c.in << (asTyped ? " as typed" : "");
    }
  }
}

TEST(AnswerExport, JsonEscapesQuotesBackslashesAndEveryControlCharacter) {
  std::string controls;
  // push_back takes the bytes one by one, so the zero byte is kept; a string literal would end
  // there.
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  controls.push_back('\x7F');
  std::string out;
  appendJsonString(out, controls);
  // Backspace, tab, line feed, form feed and carriage return have short escapes, and the rest take
  // four hex digits. 0x7F is escaped as well, though JSON does not demand it.
  EXPECT_EQ(out,
            "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
            "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018"
            "\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\\u007f\"");
  // appendJsonString adds to what is there, so the first result has to go. The slash, the Finnish
  // letters and the visible symbol for a control character must pass through unescaped.
  out.clear();
  appendJsonString(out, "\"a\\b\" / äö ␁");
  EXPECT_EQ(out, "\"\\\"a\\\\b\\\" / äö ␁\"");
}

// The export writes code page 850 straight through its tables; the bytes
// must be those of the long way, text made UTF-8 and then quoted or escaped.
// Every byte alone and at the start, inside and at the end of a field, and
// fields that mix the cases, in both CSV modes and JSON.
TEST(AnswerExport, CodePageFieldsComeOutAsTheirUtf8Would) {
  std::vector<std::string> fields = {"",    "\x84iti sanoi, ett\x84 \"kyll\x84\"", " \xFF", "=\x94",
                                     "-, ", "\x8F\x86 \\ \x01\x7F\r\n\t"};
  // Six shapes for each of 256 bytes make 1536 fields, besides the six written out above. The
  // doubled byte and the pair around a comma catch a state carried wrongly from one byte to the
  // next.
  for (int c = 0; c < 256; ++c) {
    const std::string b(1, static_cast<char>(c));
    for (const std::string& f : {b, b + "x", "x" + b, "x" + b + "y", b + "," + b, b + b})
      fields.push_back(f);
  }
  for (const std::string& field : fields) {
    std::string utf8;
    // This is the reference path: the whole field becomes UTF-8 first, and the plain functions
    // tested above then quote or escape it. Any difference therefore lies in the direct code page
    // path.
    appendVisibleUtf8(utf8, field);
    for (bool asTyped : {false, true}) {
      std::string expected = "a", got = "a";
      appendCsvField(expected, utf8, asTyped);
      appendCsvFieldFromCp850(got, field, asTyped);
      // PrintToString keeps control and high bytes legible in a failure message.
      EXPECT_EQ(got, expected) << testing::PrintToString(field) << (asTyped ? " as typed" : "");
    }
    std::string expected = "a", got = "a";
    appendJsonString(expected, utf8);
    appendJsonStringFromCp850(got, field);
    EXPECT_EQ(got, expected) << testing::PrintToString(field);
  }
}

// "K7?": the text of question 7 in the fixture.
std::string heading(size_t q) {
  // q counts from 1. The text has no comma, quote or blank, so expectedCsv can use it without
  // quotes.
  std::string h = "K";
  h += std::to_string(q);
  h += "?";
  return h;
}

// A small file with records that show every rule: a comma, quotes, blanks,
// Finnish letters and control bytes in code page 850.
struct Fixture {
  MemoryFileSystem files;
  QuestionTexts questions;
  // The strings behind the question texts. They live as long as the fixture and are not changed
  // once questions has been filled from them.
  std::vector<std::string> store;

  explicit Fixture(const std::string& lineEnd = "\r\n") {
    for (size_t q = 0; q < kQuestionCount; ++q) store.push_back(heading(q + 1));
    // Question 2 gets a comma, so that one heading needs quotes, and byte 0x84, which must come
    // out as ä.
    store[1] = "Kuinka vanha olet, jos saa kysy\x84?";
    for (size_t q = 0; q < kQuestionCount; ++q) questions[q] = store[q];
    std::string bytes;
    for (const auto& rec : records())
      for (const auto& line : rec) bytes += line + lineEnd;
    // After the 200 answer lines comes one empty line, which closes the file.
    files.files["vastot.dat"] = bytes + lineEnd;
  }
  static std::vector<std::vector<std::string>> records() {
    std::vector<std::string> first(kQuestionCount, "x");
    first[0] = "\x8E\x84li\x94";  // Ääliö
    first[1] = "a,b";
    first[2] = "\"lainaus\"";
    first[3] = "  kaksi";
    // The control bytes stand in the last answer, right before the row's end. They are expected as
    // visible symbols, so the tab among them calls for no quotes.
    first[99] = "\x01\x09\x1F\x7F";
    std::vector<std::string> second(kQuestionCount, "y");
    second[0] = "Bo";
    return {first, second};
  }
  std::string exportAs(ExportFormat format, bool bom, ScanReport* report = nullptr,
                       bool asTyped = false) {
    std::string out;
    // Within this function the name store means the answer store and hides the member that holds
    // the question texts.
    LocalAnswerStore store(files);
    const ScanReport r = exportAnswers(
        store, format, bom, questions,
        [&](std::string_view p) {
          // The output arrives in pieces and is joined here; returning true asks for the next one.
          out.append(p);
          return true;
        },
        asTyped);
    if (report) *report = r;
    return out;
  }
};

std::string expectedCsv(bool bom) {
  // The first column is headed Pelaaja instead of the text of question 1, because answer 1 serves
  // as the player's name. The byte order mark comes before everything, outside any field.
  std::string header = bom ? "\xEF\xBB\xBFPelaaja" : "Pelaaja";
  header += ",\"Kuinka vanha olet, jos saa kysyä?\"";
  for (size_t q = 3; q <= 100; ++q) {
    header += ",";
    header += heading(q);
  }
  std::string first = "Ääliö,\"a,b\",\"\"\"lainaus\"\"\",\"  kaksi\"";
  for (int q = 5; q <= 99; ++q) first += ",x";
  first += ",␁␉␟␡";
  std::string second = "Bo";
  for (int q = 2; q <= 100; ++q) second += ",y";
  return header + "\r\n" + first + "\r\n" + second + "\r\n";
}

TEST(AnswerExport, CsvHasTheHeaderAndOneRowPerRecordWhateverTheLineEnds) {
  for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
    // The trace reads "2" for CR LF, "1 LF" for LF and "1" for CR, since the line ends themselves
    // would not show.
    SCOPED_TRACE(std::to_string(std::string(lineEnd).size()) + (lineEnd[0] == '\n' ? " LF" : ""));
    Fixture f(lineEnd);
    f.files.readChunk = 7;  // line ends split across reads
    ScanReport r;
    EXPECT_EQ(f.exportAs(ExportFormat::kCsv, false, &r), expectedCsv(false));
    EXPECT_EQ(r.outcome, StoreOutcome::kDone);
    EXPECT_EQ(r.records, 2u);
    EXPECT_FALSE(r.lastRecordCut);
    // The empty closing line is not counted as a line after the records.
    EXPECT_EQ(r.linesAfterRecords, 0u);
    EXPECT_EQ(f.exportAs(ExportFormat::kCsv, true), expectedCsv(true));
  }
}

// Plain ASCII answers take a shorter way through the export than the others;
// both neutralise, and JSON keeps every answer as it was typed.
TEST(AnswerExport, FormulasAreNeutralisedInTheCsvOnly) {
  MemoryFileSystem files;
  QuestionTexts questions;
  for (auto& q : questions) q = "K";
  std::vector<std::string> rec(kQuestionCount, "x");
  rec[0] = "=Bo";
  rec[1] = "=1+1";
  rec[2] = "+358";
  // This answer and the next hold a byte outside printable ASCII, so they take the longer way; the
  // three before them take the shorter one. The last special answer, a=1, has its sign inside and
  // must stay unchanged.
  rec[3] = "-\x84";  // -ä
  rec[4] = "@\x01";
  rec[5] = "a=1";
  std::string bytes;
  for (const auto& line : rec) bytes += line + "\r\n";
  files.files["vastot.dat"] = bytes + "\r\n";
  const auto run = [&](ExportFormat format, bool asTyped) {
    std::string out;
    LocalAnswerStore store(files);
    exportAnswers(
        store, format, false, questions,
        [&](std::string_view p) {
          out.append(p);
          return true;
        },
        asTyped);
    return out;
  };
  std::string rest;
  for (int q = 7; q <= 100; ++q) rest += ",x";
  const std::string csv = run(ExportFormat::kCsv, false);
  // The header holds no line break, so the first CR LF ends it and the comparison starts at the
  // record's row.
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2), "'=Bo,'=1+1,'+358,'-ä,'@␁,a=1" + rest + "\r\n");
  const std::string typed = run(ExportFormat::kCsv, true);
  EXPECT_EQ(typed.substr(typed.find("\r\n") + 2), "=Bo,=1+1,+358,-ä,@␁,a=1" + rest + "\r\n");
  const std::string json = run(ExportFormat::kJson, false);
  EXPECT_NE(json.find("\"name\": \"=Bo\", \"answers\": [\"=Bo\", \"=1+1\", \"+358\", \"-ä\", "
                      "\"@␁\", \"a=1\""),
            std::string::npos)
      << json;
  // No answer or question here contains an apostrophe, so one found in the JSON could only have
  // been added by the export.
  EXPECT_EQ(json.find('\''), std::string::npos);
}

TEST(AnswerExport, JsonHoldsEveryAnswerOfEveryRecord) {
  Fixture f;
  std::string expected =
      "[\n{\"name\": \"Ääliö\", \"answers\": [\"Ääliö\", \"a,b\", "
      "\"\\\"lainaus\\\"\", \"  kaksi\"";
  for (int q = 5; q <= 99; ++q) expected += ", \"x\"";
  expected += ", \"␁␉␟␡\"]},\n{\"name\": \"Bo\", \"answers\": [\"Bo\"";
  for (int q = 2; q <= 100; ++q) expected += ", \"y\"";
  expected += "]}\n]\n";
  EXPECT_EQ(f.exportAs(ExportFormat::kJson, false), expected);
}

std::string lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "l\r\n";
  return s;
}

TEST(AnswerExport, FilesThatAreNotWholeAreCountedAsTheBrowserCountsThem) {
  const std::string two = test::answerFileBytes(2);
  // Dropping the final CR LF leaves exactly 200 lines, so the cases below can append lines
  // directly after the second record.
  const std::string body = two.substr(0, two.size() - 2);  // no closing line
  struct Case {
    const char* what;
    std::string bytes;
    // Keeps an absent file apart from an empty one: the first is kMissing, the second a valid file
    // with no records.
    bool missing;
    StoreOutcome outcome;
    uint64_t records;
    bool cut;
    uint64_t after;
  };
  // The counts follow from 100 lines to a record. 200 and 99 lines give three records with the
  // last one cut, while 200 and 2 give two records and two lines left over. 98 lines alone are too
  // few even for a cut record.
  const Case cases[] = {
      {"whole", two, false, StoreOutcome::kDone, 2, false, 0},
      {"no closing line", body, false, StoreOutcome::kDone, 2, false, 0},
      {"empty", "", false, StoreOutcome::kDone, 0, false, 0},
      {"missing", "", true, StoreOutcome::kMissing, 0, false, 0},
      {"one line", "Matti\r\n", false, StoreOutcome::kNotAnswerFile, 0, false, 0},
      {"a lone closing line", "\r\n", false, StoreOutcome::kNotAnswerFile, 0, false, 0},
      {"98 lines", lines(98), false, StoreOutcome::kNotAnswerFile, 0, false, 0},
      // 99 lines are a record that lacks its last answer, for the count.
      {"one record cut", lines(99), false, StoreOutcome::kDone, 1, true, 0},
      {"two records and 99 lines", body + lines(99), false, StoreOutcome::kDone, 3, true, 0},
      {"lines after", body + "x\r\ny\r\n", false, StoreOutcome::kDone, 2, false, 2},
      {"a closing line that is not empty", body + "x\r\n", false, StoreOutcome::kDone, 2, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem files;
    if (!c.missing) files.files["vastot.dat"] = c.bytes;
    std::vector<Text> names;
    LocalAnswerStore store(files);
    const ScanReport r = listPlayers(store, names);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.records, c.records);
    // A cut record is listed too, since its name is its first line and only the last answer is
    // lacking.
    EXPECT_EQ(names.size(), c.records);
    EXPECT_EQ(r.lastRecordCut, c.cut);
    EXPECT_EQ(r.linesAfterRecords, c.after);
    // Nothing at all is written for a file that is not an answer file.
    QuestionTexts questions{};
    std::string out;
    exportAnswers(store, ExportFormat::kCsv, false, questions, [&](std::string_view p) {
      out.append(p);
      return true;
    });
    if (c.outcome != StoreOutcome::kDone) {
      EXPECT_EQ(out, "");
    } else {
      // One line feed ends the header and one each row, so an empty file still gives the header
      // alone.
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(1 + c.records));
    }
  }
}

TEST(AnswerExport, ListNumbersThePlayersInFileOrder) {
  std::vector<Text> names = {"\x8E\x84li\x94", "Bo"};
  EXPECT_EQ(formatPlayerList(names), "1. Ääliö\n2. Bo\n");
  // With ten players the numbers are padded to two places, so the first line starts with a blank.
  // The last line is 13 bytes: four for "10. ", eight for the name and the line feed.
  names.assign(10, "x");
  names[9] = "kymmenes";
  const std::string list = formatPlayerList(names);
  EXPECT_EQ(list.substr(0, 6), " 1. x\n");
  EXPECT_EQ(list.substr(list.size() - 13), "10. kymmenes\n");
  EXPECT_EQ(formatPlayerList({}), "");
}

TEST(AnswerExport, AFailingReadOrOutputStopsTheExport) {
  Fixture f;
  std::string out;
  long calls = 0;
  LocalAnswerStore store(f.files);
  const ScanReport r = exportAnswers(store, ExportFormat::kJson, false, f.questions,
                                     [&](std::string_view) { return ++calls < 1; });
  EXPECT_EQ(r.outcome, StoreOutcome::kStopped);
  EXPECT_EQ(calls, 1);

  test::FaultFileSystem faulty(f.files);
  // The header must not go out before the first read has succeeded, which is why the output is
  // expected to be empty below. The earlier export never wrote to this string.
  faulty.failAt(2);  // the first read after the open
  LocalAnswerStore faultyStore(faulty);
  const ScanReport failed =
      exportAnswers(faultyStore, ExportFormat::kCsv, false, f.questions, [&](std::string_view p) {
        out.append(p);
        return true;
      });
  EXPECT_EQ(failed.outcome, StoreOutcome::kFailed);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vm
