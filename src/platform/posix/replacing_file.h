#pragma once
// Replacements of the files of this machine, for the exports.
#include <memory>
#include <string>

#include "platform/replacing_file.h"

namespace vm {

// How the new file is written before it is put in place.
enum class ReplacementCopy {
  kUnnamedWhereItCan,  // an unnamed file (O_TMPFILE), else a named one
  kNamed,              // a file of a unique name, always
};

// The replacement of `path`. An ordinary file, or a name not yet taken, gets
// a new file in the same folder that is put in its place only when whole: an
// unnamed one linked into place where the file system allows it, so that
// nothing is left of it however the program ends; else one of a unique name
// beside the target, which SIGINT, SIGTERM and SIGHUP remove before the
// program ends (only SIGKILL can leave it, and a later export never trips
// over it). The new file gets the mode and group of the file it replaces and
// never more: without that group the group's bits go. A new name gets what
// `>` would give: 0666 less the umask. Through a symlink to an ordinary file,
// that file is replaced and the link kept. Anything else at the name (a
// device, a pipe) is written to as it is.
std::unique_ptr<ReplacingFile> openReplacingFile(
    const std::string& path, std::string& error,
    ReplacementCopy copy = ReplacementCopy::kUnnamedWhereItCan);

}  // namespace vm
