#include "platform/posix/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

namespace vm {
namespace {

TEST(LockFileSharing, TheGuardedFilesGroupElseASetGroupIdFolders) {
  struct Case {
    const char* what;
    std::optional<FileOwnership> guarded;
    FileOwnership folder;
    LockFileSharing expected;
  };
  const FileOwnership plainFolder{100, S_IFDIR | 0755};
  const FileOwnership sharedFolder{4300, S_IFDIR | S_ISGID | 02770};
  const Case cases[] = {
      {"the file's group may read and write",
       FileOwnership{4300, S_IFREG | 0660},
       plainFolder,
       {4300, 0060}},
      {"only read", FileOwnership{4300, S_IFREG | 0640}, plainFolder, {4300, 0040}},
      {"nothing for the group", FileOwnership{4300, S_IFREG | 0600}, sharedFolder, {}},
      {"the file's group over the folder's",
       FileOwnership{100, S_IFREG | 0664},
       sharedFolder,
       {100, 0060}},
      {"others' bits are not the group's", FileOwnership{4300, S_IFREG | 0606}, plainFolder, {}},
      {"no file: a folder that hands down its group", std::nullopt, sharedFolder, {4300, 0060}},
      {"no file: such a folder the group may not write",
       std::nullopt,
       FileOwnership{4300, S_IFDIR | S_ISGID | 02750},
       {}},
      {"no file: a folder without set-group-ID",
       std::nullopt,
       FileOwnership{4300, S_IFDIR | 0770},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LockFileSharing got = lockFileSharing(c.guarded, c.folder);
    EXPECT_EQ(got.group, c.expected.group);
    EXPECT_EQ(got.groupBits, c.expected.groupBits);
  }
}

}  // namespace
}  // namespace vm
