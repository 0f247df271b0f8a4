#pragma once
// The folder that holds the answer file, when it is not the current one.
#include <string>

#include "platform/user_folders.h"

namespace vm {

// Empty when `folder` exists and is a folder (through symlinks); else one
// line that says why it cannot hold the answers.
std::string dataFolderProblem(const std::string& folder);

// Creates `folder`, and the folders above it that are missing, each with
// mode 0700; an existing folder is left as it is. Empty on success, else one
// line with the folder and the reason.
std::string makeDataFolder(const std::string& folder);

}  // namespace vm
