/*
 * Compares a replay's screenshot with a stored picture pixel by pixel and returns a report, which
 * is empty when they match. In rebaseline mode the shot replaces the stored picture and nothing is
 * compared.
 */
#include "support/golden.h"

#include <cstdlib>
#include <filesystem>

namespace vm::test {

std::string compareWithGolden(const ReplayResult& run, const std::string& shot,
                              const std::string& golden) {
  const std::string goldenPath =
      std::string(VISAMESTARI_SOURCE_DIR) + "/tests/golden/" + golden + ".png";
  const std::string shotPath = run.shotsDir + "/" + shot + ".png";
  const char* rebaseline = std::getenv("VISAMESTARI_REBASELINE");
  // Only the exact value "1" switches this on. It comes before the existence check, so a golden
  // that does not exist yet can be created.
  if (rebaseline && std::string(rebaseline) == "1") {
    std::filesystem::copy_file(shotPath, goldenPath,
                               std::filesystem::copy_options::overwrite_existing);
    return {};
  }
  if (!std::filesystem::exists(goldenPath))
    return "no golden " + goldenPath + " (run with VISAMESTARI_REBASELINE=1)";
  ReplayResult goldenRun;
  goldenRun.shotsDir = std::string(VISAMESTARI_SOURCE_DIR) + "/tests/golden";
  const Framebuffer expected = goldenRun.pixels(golden);
  const Framebuffer actual = run.pixels(shot);
  std::string report;
  int differences = 0;
  // Every differing pixel is counted but only the first five are listed: 12 differences give five
  // lines and the total 12.
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (expected.at(x, y) != actual.at(x, y) && ++differences <= 5) {
        report += numbered("(", x);
        report += numbered(",", y);
        report += numbered("): expected colour ", expected.at(x, y));
        report += numbered(", got ", actual.at(x, y)) + "\n";
      }
  if (differences) report += std::to_string(differences) + " pixels differ from " + goldenPath;
  return report;
}

}  // namespace vm::test
