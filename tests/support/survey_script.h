#pragma once
// Key scripts for whole surveys, and reading the analysis screen back.
#include <array>
#include <string>
#include <vector>

#include "platform/cp850.h"
#include "results/analysis.h"
#include "support/replay_harness.h"

namespace vm::test {

// Answers as UTF-8, answer 1 (the name) first; 100 of them.
using Answers = std::vector<std::string>;

// Answer 1 is `name`, answers 2..100 come from `answer(n)`.
template <typename F>
Answers makeAnswers(const std::string& name, F answer) {
  Answers a{name};
  for (int n = 2; n <= 100; ++n) a.push_back(answer(n));
  return a;
}

// From the main menu with item 1 highlighted: Enter, then the 100 answers.
inline std::string surveyKeys(const Answers& answers) {
  std::string keys = "{Enter}";
  for (const auto& a : answers) keys += a + "{Enter}";
  return keys;
}

// The answer file bytes of these records, in order.
inline std::string recordBytes(const std::vector<Answers>& records) {
  std::string out;
  for (const auto& r : records)
    for (const auto& a : r) out += *cp850FromUtf8(a) + "\r\n";
  return out + "\r\n";
}

// The number of the reading group of `table` shown on an analysis shot, 0 if
// none matches.
inline size_t shownGroup(const ReplayResult& r, const std::string& shot,
                         const Table<AnalysisGroup, kAnalysisGroupCount>& table = AnalysisTable) {
  for (size_t g = 1; g <= kAnalysisGroupCount; ++g) {
    bool all = true;
    for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) {
      const std::string line = utf8FromCp850(table[g][i]);
      const std::string shown = r.row(shot, 11 + static_cast<int>(i));
      // A trailing blank cannot be told from the empty cell after it.
      all = all && shown == cells(std::string(9, ' ') + line + std::string(80, ' '), 1, 80);
    }
    if (all) return g;
  }
  return 0;
}

// The twelve lines of the print-out in UTF-8, as a printer receives them: the
// player's name, the most used letter and the four lines of the reading.
inline std::string printOutUtf8(const std::string& name, const std::string& letter,
                                const std::array<std::string, 4>& reading) {
  std::string out =
      "               Testin tulokset:\r\n"
      "  Pelaaja: " +
      name +
      "\r\n"
      "--------------------------------------\r\n"
      "\r\n"
      "\r\n"
      "Käytit vastauksissasi eniten kirjainta " +
      letter +
      ".\r\n"
      "Tietokoneen tekemä analyysi vastaustesi pohjalta:\r\n"
      "\r\n";
  for (const auto& line : reading) out += "   " + line + "\r\n";
  return out;
}

// The same with the reading of analysis group `group`.
inline std::string printOutUtf8(const std::string& name, const std::string& letter, size_t group) {
  std::array<std::string, 4> reading;
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i)
    reading.at(i - 1) = utf8FromCp850(AnalysisTable[group][i]);
  return printOutUtf8(name, letter, reading);
}

}  // namespace vm::test
