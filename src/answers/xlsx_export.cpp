#include "answers/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/messages.h"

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

// A file of its own in the temporary folder, made fresh ("x": never one that
// somebody else has put there, nor through a link), removed however the
// export ends.
struct ScratchFile {
  std::string path;
  bool make(std::string& error) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
      error = "no temporary folder for the workbook: " + ec.message();
      return false;
    }
    std::random_device random;
    for (int n = 0; n < 100; ++n) {
      path = (folder / ("visamestari-" + std::to_string(random()) + ".xlsx")).string();
      if (std::FILE* f = std::fopen(path.c_str(), "wbx")) {
        std::fclose(f);
        return true;
      }
      if (errno != EEXIST) break;
    }
    error = fillIn(message("no scratch file for the workbook in %s: %s"),
                   {folder.string(), std::strerror(errno)});
    path.clear();
    return false;
  }
  ~ScratchFile() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove(path, ec);
  }
};

// The finished workbook handed on in pieces.
bool handOn(const std::string& path, const ExportOutput& out, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string piece(256 * 1024, '\0');
  for (;;) {
    const size_t n = std::fread(piece.data(), 1, piece.size(), in.get());
    if (n > 0 && !out(std::string_view(piece.data(), n))) return false;
    if (n < piece.size()) break;
  }
  if (std::ferror(in.get())) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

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

ScanReport exportXlsx(AnswerStore& store, const QuestionTexts& questions, const ExportOutput& out,
                      std::string& error, std::string_view playerHeading) {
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
  ScratchFile scratch;
  const auto failed = [&](lxw_error e) {
    error = fillIn(message("the workbook could not be made: %s"), {lxw_strerror(e)});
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
    if (!scratch.make(error)) return false;
    workbook.reset(workbook_new_opt(scratch.path.c_str(), &options));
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
    if (!write(0, playerHeading, heading)) return false;
    for (size_t q = 1; q < kQuestionCount; ++q)
      if (!write(q, questions[q], heading)) return false;
    ++row;
    return true;
  };
  const auto record = [&](const AnswerRecord& rec) {
    if (row > LXW_ROW_MAX - 1) {
      error = fillIn(message("more players than the %s rows a sheet can hold"),
                     {std::to_string(LXW_ROW_MAX - 1)});
      return false;
    }
    for (size_t q = 0; q < kQuestionCount; ++q)
      if (!write(q, rec[q], text)) return false;
    ++row;
    return true;
  };
  ScanReport report = store.scan(start, record);
  if (!workbook) return report;
  if (report.outcome == StoreOutcome::kDone) {
    for (size_t q = 0; q < kQuestionCount; ++q) {
      const auto column = static_cast<lxw_col_t>(q);
      worksheet_set_column(sheet, column, column, xlsxColumnWidth(widest[q]), text);
    }
  }
  // The workbook is put together and written only now.
  const lxw_error closed = workbook_close(workbook.release());
  if (report.outcome != StoreOutcome::kDone) return report;
  if (closed != LXW_NO_ERROR) {
    failed(closed);
    if (closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_CREATING_TMPFILE)
      error += std::string(" (") + std::strerror(errno) + ")";
    report.outcome = StoreOutcome::kStopped;
  } else if (!handOn(scratch.path, out, error)) {
    report.outcome = StoreOutcome::kStopped;
  }
  return report;
}

}  // namespace vm
