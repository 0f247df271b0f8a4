/*
 * Builds the folder paths from the values it is handed; both public functions share userFolder()
 * and differ only in the fallback below home.
 */
#include "platform/user_folders.h"

namespace vm {

std::string userFolder(const char* xdgValue, const char* home, const char* belowHome) {
  std::string base;
  if (xdgValue && xdgValue[0] == '/') {
    base = xdgValue;
  } else if (home && *home) {
    base = home;
    // With home "/" the result is "/.config/visamestari", without a doubled slash.
    if (base.back() != '/') base += '/';
    base += belowHome;
  } else {
    return {};
  }
  if (base.back() != '/') base += '/';
  return base + "visamestari";
}

std::string userDataFolder(const char* xdgDataHome, const char* home) {
  return userFolder(xdgDataHome, home, ".local/share");
}

std::string userConfigFolder(const char* xdgConfigHome, const char* home) {
  return userFolder(xdgConfigHome, home, ".config");
}

}  // namespace vm
