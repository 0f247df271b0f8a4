// The game in English: every screen's texts where the Finnish ones stand, in
// their colours, and the same answer file as a Finnish game of the same keys.
#include <gtest/gtest.h>

#include <string>

#include "results/analysis.h"
#include "support/replay_harness.h"
#include "support/survey_script.h"
#include "survey/question_table.h"

namespace vm::test {
namespace {

// A survey that touches every screen: the abort dialog, the resume prompt,
// the analysis and its print-out, both views of the answers.
const Answers kAnswers = makeAnswers("Mary", [](int n) {
  return n == 13 ? std::string("the seagull, every time") : numbered("answer ", n);
});

std::string everyScreen() {
  std::string keys = "{shot title}{Enter}{shot welcome}{Enter}{shot menu}";
  keys += "{Enter}{shot question}Ma{shot typed}{Esc}{shot abort}{Esc}{shot resume_menu}";
  keys += "{Enter}{shot resume}{Bksp}{Bksp}";
  for (const auto& a : kAnswers) keys += a + "{Enter}";
  keys += "{shot analysis}T{shot after_print}";
  keys += "2{Enter}{shot chooser}{Enter}{shot player}{Esc}{Esc}";
  keys += "3{Enter}{Right}{shot by_question}";
  return keys;
}

replay::Options inLanguage(const TempDir& dir, Language language) {
  replay::Options o = withSeed(4);
  o.printerFile = dir.file("printer.out");
  o.language = language;
  return o;
}

TEST(EnglishGame, EveryScreenSpeaksEnglishInTheFinnishPlacesAndColours) {
  TempDir en, fi;
  const ReplayResult e = runScript(en, everyScreen(), inLanguage(en, Language::kEnglish));
  const ReplayResult f = runScript(fi, everyScreen(), inLanguage(fi, Language::kFinnish));
  ASSERT_EQ(e.status, 3);
  ASSERT_EQ(f.status, 3);
  struct Place {
    const char* shot;
    int row, column;
    std::string english, finnish;
  };
  const Place places[] = {
      {"title", 7, 25, "VISAMESTARI!!!!", "VISAMESTARI!!!!"},
      {"welcome", 7, 15, "Welcome to the questions!", "Tervetuloa kysymysten pariin!"},
      {"welcome", 13, 10, "Do not peek at the questions", "Älä katsele kysymyksiä ennenkuin"},
      {"menu", 7, 5, "Choose:", "Valitse:"},
      {"menu", 9, 10, "1. Start the survey", "1. Aloita kysely"},
      {"menu", 12, 10, "4. Leave the program", "4. Poistu ohjelmasta"},
      {"question", 7, 8, "Question number 1 / 100", "Kysymys numero 1 / 100"},
      {"question", 10, 5, "First of all, give your name (max 8 letters).",
       "Anna ihan ensimmäiseksi nimesi (max 8 kirjainta)."},
      {"typed", 12, 7, "Ma_", "Ma_"},
      {"abort", 7, 15, "Do you really mean to abandon the survey?",
       "Aiotko tosiaan keskeyttää kyselyn?"},
      {"abort", 8, 15, "Press Esc if you want to abandon it.", "Paina Esc, jos haluat keskeyttää."},
      {"resume", 7, 15, "You have a survey in progress.", "Sinulla on kysely kesken."},
      {"resume", 9, 15, "press Enter. Any other key starts the survey from the top.",
       "paina Enter. Muulla näppäimellä kysely aloitetaan alusta."},
      {"analysis", 6, 10, "Test results:", "Testin tulokset:"},
      {"analysis", 8, 5, "The letter you used most in your answers was e.",
       "Käytit vastauksissasi eniten kirjainta e."},
      {"analysis", 17, 5, "Press T if you want to print your analysis.",
       "Paina T, jos haluat tulostaa analyysisi."},
      {"after_print", 7, 5, "Choose:", "Valitse:"},
      {"chooser", 7, 10, "Choose a player:", "Valitse pelaaja:"},
      {"by_question", 7, 4, "2. Give your telephone number.", "2. Anna puhelinnumerosi."},
      {"by_question", 8, 1, "Mary: answer 2", "Mary: answer 2"},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(std::string(p.shot) + " row " + std::to_string(p.row));
    const int length = static_cast<int>(cp850FromUtf8(p.english)->size());
    EXPECT_EQ(cells(e.row(p.shot, p.row), p.column, length), p.english);
    const int fiLength = static_cast<int>(cp850FromUtf8(p.finnish)->size());
    EXPECT_EQ(cells(f.row(p.shot, p.row), p.column, fiLength), p.finnish);
    // The same colour where both texts begin.
    EXPECT_EQ(e.colors(p.shot, p.row).substr(p.column - 1, 1),
              f.colors(p.shot, p.row).substr(p.column - 1, 1));
  }
  // The frame the intro drew and every row outside the texts are the same.
  for (const char* shot : {"menu", "question", "analysis", "chooser", "by_question"})
    for (int row : {1, 2, 3, 4, 18, 19, 30}) EXPECT_EQ(e.row(shot, row), f.row(shot, row)) << shot;

  // The reading of the same draw, from each language's own table.
  const size_t group = shownGroup(e, "analysis", AnalysisTableEn);
  ASSERT_NE(group, 0u);
  EXPECT_EQ(shownGroup(f, "analysis"), group);

  // The same answer file, byte for byte.
  EXPECT_EQ(readFile(en.file("vastot.dat")), recordBytes({kAnswers}));
  EXPECT_EQ(readFile(en.file("vastot.dat")), readFile(fi.file("vastot.dat")));

  // The print-out in English, its twelve lines as the Finnish one has them.
  std::string expected = "               Test results:\r\n  Player: Mary\r\n" +
                         std::string(38, '-') +
                         "\r\n\r\n\r\nThe letter you used most in your answers was e.\r\n"
                         "The computer's analysis based on your answers:\r\n\r\n";
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i)
    expected += "   " + std::string(AnalysisTableEn[group][i]) + "\r\n";
  EXPECT_EQ(readFile(en.file("printer.out")), expected);
  EXPECT_EQ(readFile(fi.file("printer.out")), *cp850FromUtf8(printOutUtf8("Mary", "e", group)));
}

// The browser's failure screen, and every English question shown in the view
// by question exactly where the Finnish one stands.
TEST(EnglishGame, TheViewByQuestionShowsEachEnglishQuestionOnItsRow) {
  TempDir empty;
  const ReplayResult none =
      runScript(empty, kIntroKeys + "2{Enter}{shot none}", inLanguage(empty, Language::kEnglish));
  EXPECT_EQ(cells(none.row("none", 7), 10, 11), "No answers!");

  TempDir dir;
  writeFile(dir.file("vastot.dat"), recordBytes({kAnswers}));
  std::string keys = kIntroKeys + "3{Enter}";
  for (int n = 1; n <= 100; ++n) keys += numbered("{shot q", n) + "}{Right}";
  const ReplayResult r = runScript(dir, keys, inLanguage(dir, Language::kEnglish));
  ASSERT_EQ(r.status, 3);
  for (size_t n = 1; n <= kQuestionCount; ++n) {
    const std::string shot = numbered("q", static_cast<long long>(n));
    const std::string question = utf8FromCp850(kQuestionTextsEn[n - 1]);
    const std::string shown = r.row(shot, 7);
    EXPECT_NE(shown.find(numbered("", static_cast<long long>(n)) + ". " + question),
              std::string::npos)
        << shown;
  }
}

}  // namespace
}  // namespace vm::test
