/*
 * Carries a command from its raw arguments to a started session's answer tool. startCommand runs
 * first: it readies messages and streams, then either ends the run with a status or fills the
 * options. desktopMachine then wraps this system's files and settings in callbacks through which a
 * session is started, and runTool works on that session's answers. Errors met on the way go
 * through failLine, so they share one prefix and one escaping.
 */
#include "main/desktop_start.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "answers/answer_tools.h"
#include "platform/gettext/gettext_messages.h"
#include "platform/messages.h"
#include "platform/posix/data_folder.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/replacing_file.h"
#include "platform/posix/settings_file.h"
#include "platform/posix/terminal.h"
#include "platform/terminal_text.h"
#include "store/answer_file.h"

namespace vm {

int failLine(int status, const std::string& line) {
  std::fprintf(stderr, "visamestari: %s\n", escapedLine(line).c_str());
  return status;
}

std::string besideProgram(const std::string& name, const std::string& fromProgram) {
  std::error_code ec;
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  // Checked only here, because a failed read_symlink gives an empty path, whose parent is empty
  // too.
  if (ec) return std::string();
  if (std::filesystem::exists(program / name, ec)) return (program / name).string();
  // Worked out on the text alone, without asking whether the result exists: from /usr/bin,
  // "../share/x" gives /usr/share/x.
  return (program / fromProgram).lexically_normal().string();
}

std::optional<int> startCommand(int argc, char** argv, const std::string& localeFolder,
                                CommandLine& options) {
  // Comes first so that the errors below can already be worded in the user's language.
  useLocaleMessages(localeFolder);
  // Before anything opens a file: a closed stderr would otherwise become the
  // window system's connection, and an error line would be written into it.
  if (!openClosedStandardStreams())
    return failLine(1, message("standard streams are closed and /dev/null cannot be opened"));
  // With an argc of 0 there is no program name to skip, and the range stays empty instead of
  // starting past its end.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const ParsedCommandLine parsed = parseCommandLine(args);
  if (!parsed.error.empty()) return failLine(kUsageErrorStatus, parsed.error);
  options = parsed.options;
  if (options.action == StartAction::kHelp || options.action == StartAction::kVersion) {
    std::fputs((options.action == StartAction::kHelp ? helpText() : versionText()).c_str(), stdout);
    // Output is buffered, so a full disk may show only at this flush; it then turns the status
    // into 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  return std::nullopt;
}

StartMachine desktopMachine() {
  StartMachine m;
  m.environment = processEnvironment();
  m.folderFiles = [](const std::string& folder) {
    return folder.empty() ? makePosixFileSystem() : makePosixFileSystem(folder);
  };
  m.folderProblem = dataFolderProblem;
  m.makeFolder = makeDataFolder;
  m.pathKind = [](const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone passes here and is
    // told apart by status below, which follows it.
    if (!fs::exists(fs::symlink_status(path, ec))) return PathKind::kMissing;
    const fs::file_type type = fs::status(path, ec).type();
    if (type == fs::file_type::not_found) return PathKind::kBrokenLink;
    return type == fs::file_type::regular ? PathKind::kFile : PathKind::kOther;
  };
  m.readSettings = [](const std::string& path) {
    return readSmallFile(path, kMaxWindowSettingsBytes);
  };
  m.writeSettings = [](const std::string& folder, const std::string& name,
                       const std::string& text) { return replaceFile(folder, name, text); };
  m.tell = [](const std::string& line) { failLine(0, line); };
  return m;
}

int runTool(AnswerTool tool, const CommandLine& options, Session& session,
            const decltype(ToolConsole::workbook)& workbook) {
  // A removal prints its confirmation only once it is made: a reader that
  // has gone away (a closed pipe) must make that print fail, not end the
  // program with a signal that reads as if nothing was done.
  if (tool == AnswerTool::kRemove) std::signal(SIGPIPE, SIG_IGN);
  ToolConsole console = processConsole(standardInputIsTerminal());
  console.openFile = [](const std::string& path, std::string& error) {
    return openReplacingFile(path, error);
  };
  console.workbook = workbook;
  const auto store = session.storeOn(session.answers());
  return runAnswerTool(tool, options, *store, session.answerFile, console);
}

}  // namespace vm
