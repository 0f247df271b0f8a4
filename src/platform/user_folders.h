#pragma once
// The game's folders below the user's XDG base folders, from the variables'
// values alone: no file is looked at.
#include <string>

namespace vm {

// The game's folder below one of the XDG base folders: `xdgValue` when it is
// an absolute path, else `belowHome` (".local/share", ".config") in `home`;
// then "visamestari". Empty when neither is known.
std::string userFolder(const char* xdgValue, const char* home, const char* belowHome);

// The game's folder in the user's data folder: $XDG_DATA_HOME/visamestari,
// or $HOME/.local/share/visamestari when XDG_DATA_HOME is unset, empty or
// not an absolute path (the XDG rule). Empty when neither is known. The
// arguments are the two variables' values, nullptr when unset.
std::string userDataFolder(const char* xdgDataHome, const char* home);

// The game's folder in the user's settings folder: $XDG_CONFIG_HOME/visamestari,
// or $HOME/.config/visamestari when XDG_CONFIG_HOME is unset, empty or not an
// absolute path (the XDG rule). Empty when neither is known.
std::string userConfigFolder(const char* xdgConfigHome, const char* home);

}  // namespace vm
