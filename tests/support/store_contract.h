#pragma once
// What every answer store promises, as one table of cases that each
// implementation runs: the local store on a folder of its own, the room's on
// the private server of the room tests.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/answer_store.h"

namespace vm::test {

// Where one case runs: a store of its own, on an answer file that other
// programs reach as well.
class StorePlace {
 public:
  virtual ~StorePlace() = default;
  virtual AnswerStore& store() = 0;
  // The answer file as another program reads it; nullopt when there is none.
  virtual std::optional<std::string> file() = 0;
  // Puts `bytes` in place of the answer file, as another program's save
  // does, between two calls of the store.
  virtual void put(const std::string& bytes) = 0;
  // The surveys that wait on this device for the store's answer file (none
  // where there is no outbox).
  virtual size_t waiting() = 0;
};

// A fresh place whose answer file holds `file` (none for nullopt).
using MakeStorePlace =
    std::function<std::unique_ptr<StorePlace>(const std::optional<std::string>& file)>;

// Runs every case of the contract, each on a place of its own.
void checkStoreContract(const MakeStorePlace& make);

}  // namespace vm::test
