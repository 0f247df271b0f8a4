#pragma once
// The answers as a workbook (xlsx) for spreadsheets: one sheet "Vastaukset",
// the question texts as a bold header row that stays in view, one row per
// record in file order, every answer a text cell. A text cell is never
// read as a number or run as a formula, whatever the player typed, so no
// apostrophe is needed as in the CSV.
#include <cstddef>
#include <string>

#include "answers/answer_export.h"
#include "platform/file_system.h"

namespace vm {

inline constexpr const char* kXlsxSheetName = "Vastaukset";

// The width of a column (in the spreadsheet's units, about one character of
// its standard font) whose widest text, the heading included, is `widest`
// characters: room for all of it and a little more for the bold heading,
// within the bounds of a readable sheet.
double xlsxColumnWidth(size_t widest);

// The text of a cell as the workbook's XML must hold it: a reader takes
// "_xHHHH_" (four hex digits) for the character U+HHHH, so a player's own
// "_x0041_" is kept by escaping its underscore as "_x005F_".
std::string xlsxCellText(std::string_view utf8);

// Writes the answer file as a workbook to `out`. The text is the CSV's:
// UTF-8 with every byte kept, the control bytes as their pictures. The
// workbook, a zip archive, is put together in a scratch file of the
// temporary folder (TMPDIR) and handed on once whole; the scratch file is
// removed again. Nothing is handed on unless the file is an answer file.
// `error` gets one line when the workbook could not be made (the report
// then says kStopped). `playerHeading` heads the names.
ScanReport exportXlsx(AnswerStore& store, const QuestionTexts& questions, const ExportOutput& out,
                      std::string& error, std::string_view playerHeading = kPlayerHeading);

}  // namespace vm
