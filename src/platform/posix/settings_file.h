#pragma once
// The user's settings folder and the small files in it: read only when they
// are what they claim to be, written so that a reader sees the old file or
// the new one, never a part.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/user_folders.h"

namespace vm {

// The text of the regular file `path` when it can be read and holds at most
// `maxBytes`; nothing when it is missing, unreadable, no regular file (a
// folder, a pipe, a device) or longer. Never waits for a writer.
std::optional<std::string> readSmallFile(const std::string& path, size_t maxBytes);

// Puts `text` into `folder`/`name` through a temporary file in the same
// folder, written, flushed to the disk and renamed over the old one; makes
// the folder (mode 0700) when it is missing. Empty on success, else one line
// with the file and the reason; a failure leaves the old file as it was.
std::string replaceFile(const std::string& folder, const std::string& name, std::string_view text);

}  // namespace vm
