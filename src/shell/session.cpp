#include "shell/session.h"

#include <charconv>
#include <cstdlib>
#include <utility>

#include "platform/memory_file_system.h"
#include "platform/messages.h"
#include "platform/user_folders.h"
#include "store/answer_file.h"

namespace vm {

namespace {

// In the user's settings folder.
constexpr const char* kWindowSettings = "window.conf";

Started failed(int status, std::string error) {
  return {nullptr, status, std::move(error)};
}

bool parseSeed(const std::string& text, uint64_t& seed) {
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, seed);
  return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

StartRequest StartRequest::ofCommandLine(const CommandLine& options) {
  StartRequest r;
  r.action = options.action;
  r.dataPlace = options.dataPlace;
  r.dataDir = options.dataDir;
  r.room = options.roomUrl;
  if (options.windowModeGiven) r.fullscreen = options.windowMode == WindowMode::kFullscreen;
  return r;
}

std::function<std::optional<std::string>(const std::string&)> processEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

FileSystem& Session::answers() {
  if (room) return *room;
  return *files;
}

std::unique_ptr<AnswerStore> Session::storeOn(FileSystem& through,
                                              RoomAnswerStore::Waiting waiting) {
  if (!room) return std::make_unique<LocalAnswerStore>(through);
  auto store = std::make_unique<RoomAnswerStore>(
      through, *room, outboxFolder ? *outboxFolder : *files, outboxReport, std::move(waiting));
  store->send();
  return store;
}

void Session::begin(Program& program, RoomAnswerStore::Waiting waiting) {
  program.fixedSeed = seed;
  program.reportFailure = report;
  program.store = storeOn(program.files, std::move(waiting));
}

Started startSession(const StartRequest& request, const StartMachine& machine) {
  const auto env = [&](const char* name) { return machine.environment(name); };
  // The XDG rule takes an unset variable as nullptr.
  const auto cString = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
  const std::optional<std::string> xdgData = env("XDG_DATA_HOME");
  const std::optional<std::string> home = env("HOME");
  const auto userData = [&] { return userDataFolder(cString(xdgData), cString(home)); };
  const bool page = request.program == StartingProgram::kPage;

  auto s = std::make_unique<Session>();
  s->report = machine.tell;
  s->outboxReport = machine.tellOutbox ? machine.tellOutbox : machine.tell;
  s->seed = request.seed;
  if (request.program != StartingProgram::kReplay) {
    if (const std::optional<std::string> text = env("VISAMESTARI_SEED")) {
      uint64_t seed = 0;
      if (!parseSeed(*text, seed))
        return failed(1, message("VISAMESTARI_SEED must be a whole number"));
      s->seed = seed;
    }
  }

  s->answerFile = kAnswerFileName;
  switch (request.dataPlace) {
    case DataPlace::kCurrentDirectory:
      s->files = machine.folderFiles("");
      break;
    case DataPlace::kGiven:
      if (std::string problem = machine.folderProblem(request.dataDir); !problem.empty())
        return failed(kUsageErrorStatus, "--data-dir: " + problem);
      s->files = machine.folderFiles(request.dataDir);
      // The page's folder is its own; messages name only the file.
      if (!page) s->answerFile = request.dataDir + "/" + kAnswerFileName;
      break;
    case DataPlace::kUserData: {
      const std::string folder = userData();
      if (folder.empty())
        return failed(1, message("no data folder: neither XDG_DATA_HOME nor HOME is set"));
      // Reading the answers makes nothing: where the folder is missing there
      // are none (and no HOME or data folder is made for that).
      const bool onlyReads =
          request.action == StartAction::kList || request.action == StartAction::kExport;
      const PathKind there = machine.pathKind(folder);
      if (onlyReads && (there == PathKind::kMissing || there == PathKind::kBrokenLink)) {
        s->files = std::make_unique<MemoryFileSystem>();
      } else if (std::string problem = machine.makeFolder(folder); !problem.empty()) {
        return failed(1, problem);
      } else {
        s->files = machine.folderFiles(folder);
      }
      s->answerFile = folder + "/" + kAnswerFileName;
      break;
    }
  }

  // A shared room: its answer file on the server; what cannot reach it
  // waits in the outbox of this device.
  std::string room = request.room;
  if (page) room = env("VISAMESTARI_ROOM").value_or("");
  if (!room.empty()) {
    std::string error;
    s->room = machine.joinRoom(room, error);
    if (!s->room && !page) return failed(kUsageErrorStatus, "--room: " + error);
    if (!s->room) {
      machine.tell("the room cannot be joined: " + error);
    } else if (!page) {
      const std::string folder = userData();
      if (folder.empty())
        return failed(
            1, message("no data folder for the outbox: neither XDG_DATA_HOME nor HOME is set"));
      if (std::string problem = machine.makeFolder(folder); !problem.empty())
        return failed(1, problem);
      s->outboxFolder = machine.folderFiles(folder);
    }
    if (s->room) s->answerFile = s->room->shownAddress() + kAnswerFileName;
  }

  const std::optional<AnswerTool> tool = answerToolOf(request.action);
  // From a terminal the answers of the menu's game are easily missed: they
  // are in the user data folder, not here.
  if (tool && !s->room && request.dataPlace == DataPlace::kCurrentDirectory) {
    const std::string folder = userData();
    const bool here = machine.pathKind(s->answerFile) != PathKind::kMissing;
    const std::string there = folder + "/" + s->answerFile;
    const bool thereToo = !folder.empty() && machine.pathKind(there) == PathKind::kFile;
    if (const std::string hint = answersElsewhereHint(request.dataPlace, here, thereToo, there);
        !hint.empty())
      machine.tell(hint);
  }

  // The window opens as it was when the game last ended, unless the command
  // line says otherwise; a settings file that is not ours is passed over.
  if (request.program == StartingProgram::kGame && !tool) {
    s->fullscreen = request.fullscreen;
    const std::optional<std::string> xdgConfig = env("XDG_CONFIG_HOME");
    const std::string settings = userConfigFolder(cString(xdgConfig), cString(home));
    if (!settings.empty()) {
      if (const auto text = machine.readSettings(settings + "/" + kWindowSettings))
        s->rememberedWindow = parseWindowSettings(*text);
      s->keepWindow = [settings, write = machine.writeSettings,
                       tell = machine.tell](const WindowPlace& place) {
        const std::string problem = write(settings, kWindowSettings, windowSettingsText(place));
        if (!problem.empty())
          tell(fillIn(message("the window's size and position cannot be saved: %s"), {problem}));
      };
    }
  }
  return {std::move(s), 0, ""};
}

}  // namespace vm
