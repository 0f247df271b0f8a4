#include "answers/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace vm {

namespace {

// Characters, not bytes: the continuation bytes of UTF-8 do not count.
size_t charactersOf(std::string_view utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

struct WorkbookCloser {
  void operator()(lxw_workbook* wb) const {
    if (wb) workbook_close(wb);
  }
};

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string xlsxCellText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
        isHex(s[i + 4]) && isHex(s[i + 5]) && s[i + 6] == '_')
      out += "_x005F";
    out.push_back(s[i]);
  }
  return out;
}

double xlsxColumnWidth(size_t widest) {
  // Bold letters are wider than the standard ones the width is measured in.
  constexpr size_t kNarrowest = 6, kWidest = 120;
  const size_t chars = std::clamp(widest, kNarrowest, kWidest);
  return std::ceil(static_cast<double>(chars) * 1.1) + 1;
}

ScanReport exportXlsx(FileSystem& files, const QuestionTexts& questions, const std::string& file,
                      std::string& error) {
  // Constant memory: each row goes to the disk once the next one starts, so
  // a large file takes no more memory than a small one. The strings are then
  // kept in their cells, not in a shared table.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  std::unique_ptr<lxw_workbook, WorkbookCloser> workbook;
  lxw_worksheet* sheet = nullptr;
  lxw_format* text = nullptr;
  lxw_format* heading = nullptr;
  std::array<size_t, kQuestionCount> widest{};
  lxw_row_t row = 0;
  std::string cell;
  const auto failed = [&](lxw_error e) {
    error = file + ": " + lxw_strerror(e);
    return false;
  };
  const auto write = [&](size_t column, std::string_view cp850, lxw_format* format) {
    cell.clear();
    appendVisibleUtf8(cell, cp850);
    widest[column] = std::max(widest[column], charactersOf(cell));
    if (cell.find("_x") != cell.npos) cell = xlsxCellText(cell);
    const lxw_error e =
        worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column), cell.c_str(), format);
    return e == LXW_NO_ERROR || failed(e);
  };
  const auto start = [&] {
    workbook.reset(workbook_new_opt(file.c_str(), &options));
    if (!workbook) return failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
    sheet = workbook_add_worksheet(workbook.get(), kXlsxSheetName);
    text = workbook_add_format(workbook.get());
    heading = workbook_add_format(workbook.get());
    if (!sheet || !text || !heading) return failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
    // "@": text, also for what is typed into the cell later.
    format_set_num_format(text, "@");
    format_set_num_format(heading, "@");
    format_set_bold(heading);
    worksheet_freeze_panes(sheet, 1, 0);
    if (!write(0, "Pelaaja", heading)) return false;
    for (size_t q = 1; q < kQuestionCount; ++q)
      if (!write(q, questions[q], heading)) return false;
    ++row;
    return true;
  };
  const auto record = [&](const AnswerRecord& rec) {
    if (row > LXW_ROW_MAX - 1) {
      error = file + ": more players than the " + std::to_string(LXW_ROW_MAX - 1) +
              " rows a sheet can hold";
      return false;
    }
    for (size_t q = 0; q < kQuestionCount; ++q)
      if (!write(q, rec[q], text)) return false;
    ++row;
    return true;
  };
  ScanReport report = scanRecords(files, start, record);
  if (!workbook) return report;
  if (report.outcome == StoreOutcome::kDone) {
    for (size_t q = 0; q < kQuestionCount; ++q) {
      const auto column = static_cast<lxw_col_t>(q);
      worksheet_set_column(sheet, column, column, xlsxColumnWidth(widest[q]), text);
    }
  }
  // The workbook is put together and written only now.
  const lxw_error closed = workbook_close(workbook.release());
  if (closed != LXW_NO_ERROR && report.outcome == StoreOutcome::kDone) {
    failed(closed);
    report.outcome = StoreOutcome::kStopped;
  }
  return report;
}

}  // namespace vm
