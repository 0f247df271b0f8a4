#pragma once
// The stored answers taken out of the game: a CSV table for spreadsheets, a
// JSON array for programs, the list of players. The answer file is read by
// the store's pass over its records (scanRecords), as the game counts them;
// the text becomes UTF-8 with every byte kept (visibleUnicodeFromCp850).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/survey_state.h"
#include "platform/file_system.h"
#include "store/answer_store.h"

namespace vm {

// Whether a spreadsheet would take a field that starts like `utf8` for a
// formula (or a command): it starts with "=", "+", "-", "@", a tab or a
// carriage return.
bool startsLikeFormula(std::string_view utf8);

// One CSV field (RFC 4180), appended to `out`: quoted when it holds a comma, a
// quotation mark, a line break or a blank at either end, with every quotation
// mark inside doubled; otherwise as it is. Unless `asTyped`, a field that
// starts like a formula gets an apostrophe in front, so that a spreadsheet
// shows it as text and never runs it (the answers come from other people).
void appendCsvField(std::string& out, std::string_view utf8, bool asTyped = false);
// A JSON string of UTF-8 text, appended to `out`: the quotation mark and the
// backslash escaped, and every control character (U+0000..U+001F, U+007F).
void appendJsonString(std::string& out, std::string_view utf8);

// The same of code page 850 text, in one pass over its bytes: the bytes that
// appendVisibleUtf8 and then appendCsvField or appendJsonString would write.
void appendCsvFieldFromCp850(std::string& out, std::string_view cp850, bool asTyped = false);
void appendJsonStringFromCp850(std::string& out, std::string_view cp850);

// kXlsx is written by exportXlsx (answers/xlsx_export.h), the others here.
enum class ExportFormat { kCsv, kJson, kXlsx };

// The texts above the CSV columns, one per question (question 1 is headed
// by the player's heading below instead), in code page 850.
using QuestionTexts = std::array<std::string_view, kQuestionCount>;

// The heading of the names' column, in Finnish and in English.
inline constexpr std::string_view kPlayerHeading = "Pelaaja";
inline constexpr std::string_view kPlayerHeadingEn = "Player";

// Pieces of the output as they are made; false stops the export.
using ExportOutput = std::function<bool(std::string_view)>;

// Writes the answer file as CSV (a header row, then one row per record: the
// name and answers 2..100; CR LF after every row; with `bom`, a UTF-8 byte
// order mark first; fields that start like a formula neutralised unless
// `asTyped`) or as JSON (an array of {"name": ..., "answers": [the 100
// answers]}, always as typed). Nothing is written unless the file is an
// answer file. `playerHeading` heads the CSV's names.
ScanReport exportAnswers(AnswerStore& store, ExportFormat format, bool bom,
                         const QuestionTexts& questions, const ExportOutput& out,
                         bool asTyped = false, std::string_view playerHeading = kPlayerHeading);

// The players' names in file order, in code page 850.
ScanReport listPlayers(AnswerStore& store, std::vector<Text>& names);

// The list as it is shown: "N. name" (UTF-8), the numbers aligned, one line
// each.
std::string formatPlayerList(const std::vector<Text>& names);

}  // namespace vm
