// Every seed of the fuzzers' corpora through the fuzzers' own checks, so the
// rules they guard hold in every build and not only under libFuzzer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/fuzz_targets.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using Check = std::string (*)(const uint8_t*, size_t);

void replayCorpus(const std::string& target, Check check) {
  const std::filesystem::path dir =
      std::filesystem::path(VISAMESTARI_SOURCE_DIR) / "fuzz" / "corpus" / target;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string bytes = test::readFile(entry.path().string());
    EXPECT_EQ(check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "")
        << entry.path().filename();
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "an empty corpus checks nothing";
}

TEST(FuzzCorpus, AnswerFileReader) {
  replayCorpus("answer_file", fuzz::checkAnswerFileReader);
}

TEST(FuzzCorpus, BrowserViews) {
  replayCorpus("browser", fuzz::checkBrowserViews);
}

TEST(FuzzCorpus, ScriptParser) {
  replayCorpus("script", fuzz::checkScriptParser);
}

}  // namespace
}  // namespace vm
