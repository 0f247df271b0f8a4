// Many saves against kills at random moments and against each other.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Reads what the pipe holds until its writers are gone.
std::string drain(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

void writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The test command runs these at a size that still shows each fault they
// are for; the long soak (scripts/soak.sh) sets VISAMESTARI_SOAK=N and runs
// N times the full size. 0 when not soaking.
int soakFactor() {
  const char* soak = std::getenv("VISAMESTARI_SOAK");
  return soak ? std::max(0, std::atoi(soak)) : 0;
}

// A program saves over and over and says after each save that it is made;
// it is killed at a random moment. Every save it reported is in the file,
// at most one more got in, and the file keeps its form.
TEST(SaveStress, RandomKillsLoseNoReportedSave) {
  const int soak = soakFactor();
  const int trials = soak > 0 ? 1000 * soak : 250;
  std::mt19937 random(20261223);  // fixed, so that a failure can be replayed
  TempDir dir;
  std::vector<std::string> tags;
  long reportedSaves = 0, unreportedSaves = 0;

  for (int trial = 0; trial < trials; ++trial) {
    // Starting again from one record now and then keeps the saves fast.
    if (trial % 50 == 0) {
      writeFile(dir.file("vastot.dat"), test::taggedFileBytes("alku", 1));
      tags = {"alku1"};
    }
    const std::string prefix = test::numbered("t", trial) + "s";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const int pid = test::startChild([&] {
      ::close(report[0]);
      test::TaggedSaver saver(dir.path());
      for (int i = 1;; ++i) {
        if (!saver.save(prefix + std::to_string(i))) return 2;
        writeAll(report[1], std::to_string(i) + "\n");
      }
    });
    ::close(report[1]);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 20001));
    ::kill(pid, SIGKILL);
    const int status = test::waitChild(pid);
    const std::string reported = drain(report[0]);
    ::close(report[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << ": a save failed, status " << status;

    long count = 0;
    for (size_t pos = 0; (pos = reported.find('\n', pos)) != std::string::npos; ++pos) ++count;
    std::vector<std::string> expected = tags;
    for (long i = 1; i <= count; ++i) expected.push_back(prefix + std::to_string(i));

    std::vector<std::string> found;
    std::string error;
    ASSERT_TRUE(test::parseTaggedFile(readFile(dir.file("vastot.dat")), found, error))
        << "trial " << trial << ": " << error;
    const bool oneMore = found.size() == expected.size() + 1;
    if (oneMore) expected.push_back(prefix + std::to_string(count + 1));
    ASSERT_EQ(found, expected) << "trial " << trial << ", " << count << " saves reported";
    reportedSaves += count;
    unreportedSaves += oneMore;
    tags = found;
  }
  std::printf("%d kills: %ld saves reported, %ld more made but not reported\n", trials,
              reportedSaves, unreportedSaves);
}

// Reads the answer file over and over until `stop` reports its end, and
// writes to `result` the number of reads, or what went wrong. Closes `ready`
// after its first read.
int watchFile(const std::string& path, int stop, int result, int ready) {
  std::vector<std::string> last;
  long reads = 0;
  for (;;) {
    if (reads == 1) ::close(ready);
    pollfd p{stop, POLLIN, 0};
    if (::poll(&p, 1, 0) != 0) break;
    std::vector<std::string> tags;
    std::string error;
    if (!test::parseTaggedFile(readFile(path), tags, error)) {
      writeAll(result, "read " + std::to_string(reads) + ": " + error);
      return 1;
    }
    if (tags.size() < last.size() || !std::equal(last.begin(), last.end(), tags.begin())) {
      writeAll(result, "read " + std::to_string(reads) + ": " + std::to_string(last.size()) +
                           " records, then " + std::to_string(tags.size()) +
                           " that do not begin with them");
      return 1;
    }
    last = std::move(tags);
    ++reads;
  }
  writeAll(result, std::to_string(reads));
  return 0;
}

// Four programs save into one folder at the same time while a fifth reads:
// no save is lost, and the reader only ever sees whole files that grow.
TEST(SaveStress, FourProgramsSavingAtOnce) {
  const int soak = soakFactor();
  const int rounds = soak > 0 ? 20 * soak : 8;
  const int saves = soak > 0 ? 250 : 125;
  constexpr int kWriters = 4;
  long totalReads = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    writeFile(dir.file("vastot.dat"), test::taggedFileBytes("alku", 1));

    int stop[2], result[2], ready[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::pipe(result), 0);
    ASSERT_EQ(::pipe(ready), 0);
    const int reader = test::startChild([&] {
      ::close(stop[1]);
      ::close(result[0]);
      ::close(ready[0]);
      return watchFile(dir.file("vastot.dat"), stop[0], result[1], ready[1]);
    });
    ::close(stop[0]);
    ::close(result[1]);
    ::close(ready[1]);
    ASSERT_GT(reader, 0);
    // The saves begin once the reader is at work, however the machine
    // shares its cores out.
    drain(ready[0]);
    ::close(ready[0]);

    std::vector<int> writers;
    for (int w = 0; w < kWriters; ++w) {
      const std::string tag(1, static_cast<char>('a' + w));
      writers.push_back(test::startChild([&] {
        test::TaggedSaver saver(dir.path());
        for (int i = 0; i < saves; ++i)
          if (!saver.save(tag)) return 1;
        return 0;
      }));
      ASSERT_GT(writers.back(), 0);
    }
    for (int pid : writers) {
      const int status = test::waitChild(pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(stop[1]);
    const int status = test::waitChild(reader);
    const std::string said = drain(result[0]);
    ::close(result[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    totalReads += std::stol(said);

    std::vector<std::string> tags;
    std::string error;
    ASSERT_TRUE(test::parseTaggedFile(readFile(dir.file("vastot.dat")), tags, error)) << error;
    ASSERT_EQ(tags.size(), 1u + kWriters * saves);
    std::map<std::string, int> perWriter;
    for (const auto& t : tags) ++perWriter[t];
    EXPECT_EQ(perWriter,
              (std::map<std::string, int>{
                  {"alku1", 1}, {"a", saves}, {"b", saves}, {"c", saves}, {"d", saves}}));
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"vastot.dat", "vastot.lck"}));
  }
  std::printf("%d rounds of %d x %d saves; the reader read the file %ld times\n", rounds, kWriters,
              saves, totalReads);
}

}  // namespace
}  // namespace vm
