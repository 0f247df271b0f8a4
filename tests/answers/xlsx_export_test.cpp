// The workbook's column widths; what the workbook holds is read back by
// other readers (export_readers.py).
#include "answers/xlsx_export.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(XlsxExport, ColumnsFitTheirWidestTextWithinBounds) {
  const struct {
    size_t widest;
    double least, most;
  } cases[] = {
      {0, 6, 9},  // an empty column still shows a little
      {1, 6, 9},        {7, 8, 10}, {30, 31, 35}, {68, 69, 77},  // the longest answer or question
      {1000, 120, 140},  // a line of an edited file: no sheet-wide column
  };
  double before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widest);
    const double w = xlsxColumnWidth(c.widest);
    EXPECT_GE(w, c.least);
    EXPECT_LE(w, c.most);
    EXPECT_GE(w, before);
    before = w;
  }
}

TEST(XlsxExport, AnEscapeLikeTextIsKeptAsTyped) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"_x0041_", "_x005F_x0041_"},
      {"a_x00e4_b_x00E4_", "a_x005F_x00e4_b_x005F_x00E4_"},
      {"_x005F_", "_x005F_x005F_"},
      {"__x0041__", "__x005F_x0041__"},
      {"_x004_", "_x004_"},    // three digits
      {"_x00g1_", "_x00g1_"},  // no hex digit
      {"_x0041", "_x0041"},    // no closing underscore
      {"x0041_", "x0041_"},
      {"ääliö_x", "ääliö_x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(xlsxCellText(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vm
