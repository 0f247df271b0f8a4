// What a screen reader is told of the real screens, key by key: the rules of
// readerNews and the chooser's note against what the menu, the editor and
// the chooser really draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/browser.h"
#include "platform/screen_text.h"
#include "shell/main_menu.h"
#include "survey/survey_driver.h"

namespace vm {
namespace {

// A stored record: the name and 99 answers, CR LF after each line.
std::string record(const std::string& name) {
  std::string r = name + "\r\n";
  for (int i = 2; i <= 100; ++i) r += "vastaus " + std::to_string(i) + "\r\n";
  return r;
}

using News = std::vector<std::string>;

// The menu from its first drawing: the news at every key wait, keys given
// one per wait.
std::vector<News> newsOfKeys(test::SurveyDriver& d, const std::vector<std::string>& keys) {
  std::vector<News> said;
  TextGrid shown;
  std::string note;
  size_t next = 0;
  d.onWait = [&] {
    const TextGrid& now = d.program().screen.framebuffer().text;
    const ReaderWords words = readerWords(d.program(), now);
    said.push_back(readerNews(shown, note, now, words));
    shown = now;
    note = words.note;
    if (next < keys.size()) d.type(keys[next++]);
  };
  d.run(runMainMenu);
  return said;
}

TEST(ScreenReading, TheMenuTheEditorAndTheChooserSayWhatChangedOnce) {
  test::SurveyDriver d;
  d.files().files[kAnswerFileName] = record("Anna") + record("Ben") + record("Ben") + "\r\n";
  const News menu = {"Valitse:", "1. Aloita kysely",
                     "2. Lue vastauksia ryhmiteltynä pelaajien mukaan",
                     "3. Lue vastauksia ryhmiteltynä kysymysten mukaan", "4. Poistu ohjelmasta"};
  const auto menuWith = [&](const std::string& chosen) {
    News n = menu;
    n.push_back("Valittuna: " + chosen);
    return n;
  };
  const News abort = {"Aiotko tosiaan keskeyttää kyselyn?", "Paina Esc, jos haluat keskeyttää.",
                      "Muulla näppäimellä testiä jatketaan."};
  const std::string question1 = utf8FromCp850(d.state().QuestionTable[1]);
  const std::string question2 = utf8FromCp850(d.state().QuestionTable[2]);
  // Each key, and what the screen reader is told once the program waits
  // for the next one.
  const std::vector<std::pair<std::string, News>> steps = {
      {"{Down}", {menu[2]}},
      {"4", {menu[4]}},
      {"{Down}", {menu[1]}},  // round to the first
      {"1", {}},              // the highlight stays where it was
      {"{Enter}", {"Kysymys numero 1 / 100", question1}},
      {"V", {}},
      {"i", {}},
      {"{Bksp}", {}},
      {"{Esc}", abort},
      {"x", {"Kysymys numero 1 / 100", question1, "Vx"}},
      {"{Enter}", {"Kysymys numero 2 / 100", question2}},
      {"{Esc}", abort},
      {"{Esc}", menuWith(menu[1])},
      {"2", {menu[2]}},
      {"{Enter}", {"Valitse pelaaja:", "Anna", "pelaaja 1 / 3"}},
      {"{Right}", {"Ben", "pelaaja 2 / 3"}},
      {"{Right}", {"pelaaja 3 / 3"}},  // a player of the same name
      {"{Right}", {}},                 // there is no fourth
      {"{Esc}", menuWith(menu[2])},
  };
  std::vector<std::string> keys;
  for (const auto& s : steps) keys.push_back(s.first);
  const auto said = newsOfKeys(d, keys);
  ASSERT_EQ(said.size(), steps.size() + 1);
  EXPECT_EQ(said[0], menuWith(menu[1])) << "the first menu";
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(said[i + 1], steps[i].second) << "after " << i + 1 << ": " << steps[i].first;
}

}  // namespace
}  // namespace vm
