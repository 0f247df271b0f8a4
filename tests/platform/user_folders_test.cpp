/*
 * Checks, for the data and the settings folder alike, that an absolute XDG value is used, that a
 * null, empty or relative one gives way to a folder under home, and that the result is empty when
 * home is missing too.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <string>

namespace vm {
namespace {

TEST(UserFolders, TheDataFolderFollowsTheXdgRule) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // A slash at the end of either value must not be doubled: /home/a/ gives the same folder as
  // /home/a.
  const Case cases[] = {
      {"/x/data", "/home/a", "/x/data/visamestari"},
      {"/x/data/", "/home/a", "/x/data/visamestari"},
      {nullptr, "/home/a", "/home/a/.local/share/visamestari"},
      {"", "/home/a/", "/home/a/.local/share/visamestari"},
      {"relative/data", "/home/a", "/home/a/.local/share/visamestari"},  // ignored
      {"/x", nullptr, "/x/visamestari"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // A std::string cannot be built from a null pointer, so an unset value gets a name of its own
    // in the trace.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(userDataFolder(c.xdg, c.home), c.expected);
  }
}

TEST(UserFolders, TheSettingsFolderFollowsTheXdgRule) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/config", "/home/a", "/x/config/visamestari"},
      {"/x/config/", "/home/a", "/x/config/visamestari"},
      {nullptr, "/home/a", "/home/a/.config/visamestari"},
      {"", "/home/a/", "/home/a/.config/visamestari"},
      {"relative/config", "/home/a", "/home/a/.config/visamestari"},  // ignored
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(userConfigFolder(c.xdg, c.home), c.expected);
  }
}

}  // namespace
}  // namespace vm
