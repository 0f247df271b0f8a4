#pragma once
#include <memory>
#include <string>

#include "platform/stored_file_system.h"

namespace vm {

// The browser's storage for the game's folder, in the browser build: the
// site's IndexedDB through emscripten's IDBFS, shared by every tab of the
// page, with a Web Lock among them.
class WebStore : public FolderStore {
 public:
  // Mounts the folder at `path`, makes it the current directory and loads
  // what the store keeps. False when the store could not be read: the game
  // then starts from an empty folder, and its saves report failure.
  bool open(const std::string& path);

  bool load() override;
  bool flush() override;
  std::unique_ptr<FileLock> lock() override;
};

}  // namespace vm
