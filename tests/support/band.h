#pragma once
// The content band (rows 5..17) of a shot compared as a whole: every text
// where it belongs, in its colour, and nothing else on those rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/replay_harness.h"

namespace vm::test {

struct Piece {
  int row;
  int column;
  std::string text;  // UTF-8, as the shot reads it back
  char color;        // the shot's colour code, '0'..'f'
};

// One cell per UTF-8 character.
inline std::vector<std::string> utf8Cells(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Cells left out of a comparison: those of row `row` in `columns` (1-based),
// where something that reads back as no glyph (an arrow, say) is drawn.
struct MaskedCells {
  int row = 0;
  std::vector<int> columns;
};

inline void expectBand(const ReplayResult& r, const std::string& shot,
                       const std::vector<Piece>& pieces, const MaskedCells& masked = {}) {
  for (int row = 5; row <= 17; ++row) {
    std::vector<std::string> text(80, " ");
    std::string colors(80, '.');
    for (const auto& p : pieces) {
      if (p.row != row) continue;
      int col = p.column;
      for (const auto& cell : utf8Cells(p.text)) {
        text.at(col - 1) = cell;
        colors.at(col - 1) = cell == " " ? '.' : p.color;
        ++col;
      }
    }
    auto actual = utf8Cells(r.row(shot, row));
    std::string actualColors = r.colors(shot, row);
    ASSERT_EQ(actual.size(), 80u) << "shot " << shot << ", row " << row;
    if (row == masked.row)
      for (int c : masked.columns) {
        text[c - 1] = actual[c - 1] = "#";
        colors[c - 1] = actualColors[c - 1] = '#';
      }
    std::string expected, got;
    for (const auto& cell : text) expected += cell;
    for (const auto& cell : actual) got += cell;
    EXPECT_EQ(got, expected) << "shot " << shot << ", row " << row;
    EXPECT_EQ(actualColors, colors) << "shot " << shot << ", row " << row;
  }
}

// The header, the question and the answer line with its cursor, as the
// question step draws them.
inline std::vector<Piece> questionScreen(int number, const std::string& question,
                                         const std::string& answer) {
  return {
      {7, 8, "Kysymys numero " + std::to_string(number) + " / 100", 'e'},
      {10, 5, question, 'a'},
      {12, 7, answer, 'e'},
      {12, 7 + static_cast<int>(utf8Cells(answer).size()), "_", 'c'},
  };
}

// As above before the answer line is drawn again (after the abort dialog
// was dismissed with a key that accepted the answer, say).
inline std::vector<Piece> questionWithoutAnswerLine(int number, const std::string& question) {
  auto pieces = questionScreen(number, question, "");
  pieces.resize(2);
  return pieces;
}

inline const std::vector<Piece> kAbortDialog = {
    {7, 15, "Aiotko tosiaan keskeyttää kyselyn?", 'b'},
    {8, 15, "Paina Esc, jos haluat keskeyttää.", 'b'},
    {9, 15, "Muulla näppäimellä testiä jatketaan.", 'b'},
};

inline const std::vector<Piece> kContinuePrompt = {
    {7, 15, "Sinulla on kysely kesken.", 'b'},
    {8, 15, "Jos haluat jatkaa kesken olevaa kyselyä,", 'b'},
    {9, 15, "paina Enter. Muulla näppäimellä kysely aloitetaan alusta.", 'b'},
};

inline const std::string kQuestion1 = "Anna ihan ensimmäiseksi nimesi (max 8 kirjainta).";
inline const std::string kQuestion2 = "Anna puhelinnumerosi.";

// The menu is on screen with item `selected` highlighted.
inline void expectMenu(const ReplayResult& r, const std::string& shot, int selected) {
  EXPECT_EQ(cells(r.row(shot, 7), 5, 8), "Valitse:") << shot;
  EXPECT_EQ(cells(r.row(shot, 9), 10, 16), "1. Aloita kysely") << shot;
  std::string highlight;
  for (int row = 9; row <= 12; ++row) highlight += cells(r.colors(shot, row), 10, 1);
  std::string expected = "3333";
  expected[selected - 1] = 'b';
  EXPECT_EQ(highlight, expected) << shot;
}

}  // namespace vm::test
