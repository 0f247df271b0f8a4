// The README's pictures are the replay runner's shots of these keys, in
// Finnish and in English: a change of a screen shows here until the pictures
// are made again (VISAMESTARI_REBASELINE=1 writes them).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/replay_harness.h"

namespace vm::test {
namespace {

// The menu, question 13, the analysis and question 13 again by question.
std::string pictureKeys() {
  std::string keys = kIntroKeys + "{shot menu}{Enter}";
  for (int n = 1; n <= 100; ++n) {
    if (n == 13) keys += "{shot question}";
    keys += n == 1 ? std::string("Mary") : numbered("answer ", n);
    keys += "{Enter}";
  }
  keys += "{shot analysis}{Enter}3{Enter}";
  for (int n = 1; n < 13; ++n) keys += "{Right}";
  return keys + "{shot by_question}";
}

TEST(ReadmePictures, AreTheRunnersShotsInBothLanguages) {
  const std::string docs = std::string(VISAMESTARI_SOURCE_DIR) + "/docs";
  const bool rebaseline = std::getenv("VISAMESTARI_REBASELINE") != nullptr;
  for (const Language language : {Language::kFinnish, Language::kEnglish}) {
    SCOPED_TRACE(std::string(codeOfLanguage(language)));
    TempDir dir;
    replay::Options options = withSeed(1);
    options.language = language;
    const ReplayResult r = runScript(dir, pictureKeys(), options);
    ASSERT_EQ(r.status, 3);
    ReplayResult kept;
    kept.shotsDir = docs;
    for (std::string shot : {"menu", "question", "analysis", "by_question"}) {
      std::string name = "screenshot-" + shot;
      for (char& c : name)
        if (c == '_') c = '-';
      if (language == Language::kEnglish) name += "-en";
      if (rebaseline)
        std::filesystem::copy_file(r.shotsDir + "/" + shot + ".png", docs + "/" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
      EXPECT_TRUE(r.pixels(shot).pixels == kept.pixels(name).pixels) << name;
    }
  }
}

}  // namespace
}  // namespace vm::test
