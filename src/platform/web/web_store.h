#pragma once
#include <memory>
#include <string>

#include "platform/stored_file_system.h"

namespace vm {

// The browser's storage for the game's folder, in the browser build: the
// site's IndexedDB (web/store.js), shared by every tab of the page. Tabs
// exclude each other with a Web Lock, or where the page has none (plain http
// from another machine) with a lease kept in the storage; a flush never
// writes over what another tab wrote since this one loaded.
class WebStore : public FolderStore {
 public:
  // Makes the folder at `path` (the current directory from then on) and
  // loads what the storage keeps. False when the storage cannot be used: the
  // page tells the player, the game starts from an
  // empty folder, and its saves fail.
  bool open(const std::string& path);

  bool load() override;
  bool refresh() override;
  bool flush() override;
  std::unique_ptr<FileLock> lock() override;

 private:
  std::string path_;
  bool opened_ = false;
};

}  // namespace vm
