#pragma once
// A folder whose files live in memory for the run and are kept between runs
// in a store of their own (in the browser: IndexedDB), which other copies of
// the program (other tabs) share.
#include <memory>

#include "platform/file_system.h"

namespace vm {

class FolderStore {
 public:
  virtual ~FolderStore() = default;
  // Makes the folder what the store keeps (another copy may have saved since).
  virtual bool load() = 0;
  // As load(), where the store can tell cheaply that nothing changed since
  // the last load or flush and then leaves the folder as it is.
  virtual bool refresh() { return load(); }
  // Writes every change of the folder to the store in one step: the store
  // holds either all of it or none.
  virtual bool flush() = 0;
  // Exclusive among all copies of the program that share the store; waits
  // a bounded time while another holds it. nullptr when it cannot be had.
  virtual std::unique_ptr<FileLock> lock() = 0;
};

// The folder's file system, kept in `store`:
// - a file opened for reading outside a save comes from what the store keeps
//   now (another copy may have saved since), or as it was when the store
//   cannot be read;
// - a save's lock is the store's lock, and the folder is loaded afresh under
//   it, so a record that another copy saved is never written over (a store
//   that cannot be read fails the save);
// - the rename that ends a save is flushed to the store, and is a failure
//   when the flush fails; the folder then goes back to what the store keeps,
//   so the game never shows a record that a reload would lose.
std::unique_ptr<FileSystem> makeStoredFileSystem(FileSystem& folder, FolderStore& store);

}  // namespace vm
