#include "store/answer_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/posix/posix_file_system.h"
#include "support/replay_harness.h"
#include "support/store_contract.h"

namespace vm {
namespace {

// The local store on a folder of its own; another program's save is a
// fresh file renamed into place, as the store's own saves are.
class FolderPlace : public test::StorePlace {
 public:
  explicit FolderPlace(const std::optional<std::string>& file)
      : files_(makePosixFileSystem(dir_.path())) {
    if (file) test::writeFile(dir_.file(kAnswerFileName), *file);
    store_ = std::make_unique<LocalAnswerStore>(*files_);
  }
  AnswerStore& store() override { return *store_; }
  std::optional<std::string> file() override {
    if (!test::fileExists(dir_.file(kAnswerFileName))) return std::nullopt;
    return test::readFile(dir_.file(kAnswerFileName));
  }
  void put(const std::string& bytes) override {
    test::writeFile(dir_.file("muualta"), bytes);
    ASSERT_EQ(std::rename(dir_.file("muualta").c_str(), dir_.file(kAnswerFileName).c_str()), 0);
  }
  size_t waiting() override { return 0; }

 private:
  test::TempDir dir_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<LocalAnswerStore> store_;
};

TEST(AnswerStore, TheLocalStoreKeepsTheContract) {
  test::checkStoreContract(
      [](const std::optional<std::string>& file) { return std::make_unique<FolderPlace>(file); });
}

}  // namespace
}  // namespace vm
