#pragma once
// The folder that holds the answer file, when it is not the current one.
#include <string>

namespace vm {

// The game's folder in the user's data folder: $XDG_DATA_HOME/visamestari,
// or $HOME/.local/share/visamestari when XDG_DATA_HOME is unset, empty or
// not an absolute path (the XDG rule). Empty when neither is known. The
// arguments are the two variables' values, nullptr when unset.
std::string userDataFolder(const char* xdgDataHome, const char* home);

// The game's folder below one of the XDG base folders: `xdgValue` when it is
// an absolute path, else `belowHome` (".local/share", ".config") in `home`;
// then "visamestari". Empty when neither is known.
std::string userFolder(const char* xdgValue, const char* home, const char* belowHome);

// Empty when `folder` exists and is a folder (through symlinks); else one
// line that says why it cannot hold the answers.
std::string dataFolderProblem(const std::string& folder);

// Creates `folder`, and the folders above it that are missing, each with
// mode 0700; an existing folder is left as it is. Empty on success, else one
// line with the folder and the reason.
std::string makeDataFolder(const std::string& folder);

}  // namespace vm
