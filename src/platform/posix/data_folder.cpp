#include "platform/posix/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/messages.h"

namespace vm {

namespace {

std::string failure(const std::string& folder, int error) {
  return fillIn(message("cannot use the folder %s: %s"), {folder, std::strerror(error)});
}

}  // namespace

std::string dataFolderProblem(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return failure(folder, errno);
  if (!S_ISDIR(st.st_mode)) return failure(folder, ENOTDIR);
  return {};
}

std::string makeDataFolder(const std::string& folder) {
  // Each folder on the way down, so that a missing ~/.local/share is made
  // as private as the game's own.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      return failure(part, errno);
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes from a plain file at the name, so the result still has to be checked as a
  // folder.
  return dataFolderProblem(folder);
}

}  // namespace vm
