#include "shell/session.h"

#include <charconv>
#include <cstdlib>
#include <utility>

#include "platform/memory_file_system.h"
#include "platform/messages.h"
#include "platform/room_address.h"
#include "platform/user_folders.h"
#include "store/answer_file.h"

namespace vm {

namespace {

// In the user's settings folder.
constexpr const char* kWindowSettings = "window.conf";
constexpr const char* kLanguageSettings = "language.conf";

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
  r.language = options.language;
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
      through, *room, outboxFolder ? *outboxFolder : *files, outboxReport, std::move(waiting),
      report, outboxFolder.get(), roomLost);
  store->send();
  return store;
}

void Session::begin(Program& program, RoomAnswerStore::Waiting waiting) {
  program.fixedSeed = seed;
  program.reportFailure = report;
  program.language = language;
  // The room's requests leave the window live; a close gives them up, and
  // what a save could not send waits in the outbox.
  if (room)
    room->whileWaiting([&backend = program.backend] {
      backend.stayResponsive();
      return !backend.quitRequested();
    });
  program.store = storeOn(program.files, std::move(waiting));
}

namespace {

// One start's request, machine and the environment's folders; each step
// puts its part into the session, or says why the start fails.
class Start {
 public:
  Start(const StartRequest& request, const StartMachine& machine)
      : request_(request),
        machine_(machine),
        page_(request.program == StartingProgram::kPage),
        home_(machine.environment("HOME")),
        xdgData_(machine.environment("XDG_DATA_HOME")) {}

  Started run() {
    auto s = std::make_unique<Session>();
    s->report = machine_.tell;
    s->outboxReport = machine_.tellOutbox ? machine_.tellOutbox : machine_.tell;
    s->roomLost = machine_.tellRoomLost;
    std::optional<Started> fault = seed(*s);
    if (!fault) fault = placeAnswers(*s);
    if (!fault) fault = joinRoom(*s);
    if (fault) return std::move(*fault);
    const bool tool = answerToolOf(request_.action).has_value();
    if (tool) hintAnswersElsewhere(*s);
    const bool window = !tool && request_.action != StartAction::kShowLink;
    if (request_.program == StartingProgram::kGame && window) {
      readWindowSettings(*s);
      chooseLanguage(*s);
    } else if (page_) {
      // The page's choice (its button, remembered by the browser, or a link's
      // ?kieli=) comes in its environment.
      s->language = languageOfCode(machine_.environment("VISAMESTARI_LANGUAGE").value_or(""))
                        .value_or(Language::kFinnish);
    } else {
      s->language = request_.language.value_or(Language::kFinnish);
    }
    return {std::move(s), 0, ""};
  }

 private:
  // The XDG rule takes an unset variable as nullptr.
  static const char* cString(const std::optional<std::string>& v) {
    return v ? v->c_str() : nullptr;
  }
  std::string userData() const { return userDataFolder(cString(xdgData_), cString(home_)); }

  // The runner's own seed; the others' from the environment.
  std::optional<Started> seed(Session& s) {
    s.seed = request_.seed;
    if (request_.program == StartingProgram::kReplay) return std::nullopt;
    const std::optional<std::string> text = machine_.environment("VISAMESTARI_SEED");
    if (!text) return std::nullopt;
    uint64_t seed = 0;
    if (!parseSeed(*text, seed))
      return failed(1, message("VISAMESTARI_SEED must be a whole number"));
    s.seed = seed;
    return std::nullopt;
  }

  std::optional<Started> placeAnswers(Session& s) {
    s.answerFile = kAnswerFileName;
    switch (request_.dataPlace) {
      case DataPlace::kCurrentDirectory:
        s.files = machine_.folderFiles("");
        return std::nullopt;
      case DataPlace::kGiven:
        if (std::string problem = machine_.folderProblem(request_.dataDir); !problem.empty())
          return failed(kUsageErrorStatus, "--data-dir: " + problem);
        s.files = machine_.folderFiles(request_.dataDir);
        // The page's folder is its own; messages name only the file.
        if (!page_) s.answerFile = request_.dataDir + "/" + kAnswerFileName;
        return std::nullopt;
      case DataPlace::kUserData:
        break;
    }
    const std::string folder = userData();
    if (folder.empty())
      return failed(1, message("no data folder: neither XDG_DATA_HOME nor HOME is set"));
    s.answerFile = folder + "/" + kAnswerFileName;
    // Reading the answers makes nothing: where the folder is missing there
    // are none (and no HOME or data folder is made for that).
    const bool onlyReads =
        request_.action == StartAction::kList || request_.action == StartAction::kExport;
    const PathKind there = machine_.pathKind(folder);
    if (onlyReads && (there == PathKind::kMissing || there == PathKind::kBrokenLink)) {
      s.files = std::make_unique<MemoryFileSystem>();
      return std::nullopt;
    }
    if (std::string problem = machine_.makeFolder(folder); !problem.empty())
      return failed(1, problem);
    s.files = machine_.folderFiles(folder);
    return std::nullopt;
  }

  // A shared room: its answer file on the server; what cannot reach it
  // waits in the outbox of this device (on the page, in its own folder).
  std::optional<Started> joinRoom(Session& s) {
    const std::string room =
        page_ ? machine_.environment("VISAMESTARI_ROOM").value_or("") : request_.room;
    if (room.empty()) return std::nullopt;
    const RoomLink named = roomOfLink(room);
    if (!named.problem.empty()) {
      if (!page_) return failed(kUsageErrorStatus, "--room: " + named.problem);
      machine_.tell("the room cannot be joined: " + named.problem);
      return std::nullopt;
    }
    s.roomLink = named.link;
    // The link is shown without reaching the server.
    if (request_.action == StartAction::kShowLink) return std::nullopt;
    std::string error;
    s.room = machine_.joinRoom(named.folder, error);
    if (!s.room) {
      if (!page_) return failed(kUsageErrorStatus, "--room: " + error);
      machine_.tell("the room cannot be joined: " + error);
      return std::nullopt;
    }
    s.answerFile = s.room->shownAddress() + kAnswerFileName;
    if (page_) return std::nullopt;
    const std::string folder = userData();
    if (folder.empty())
      return failed(
          1, message("no data folder for the outbox: neither XDG_DATA_HOME nor HOME is set"));
    if (std::string problem = machine_.makeFolder(folder); !problem.empty())
      return failed(1, problem);
    s.outboxFolder = machine_.folderFiles(folder);
    return std::nullopt;
  }

  // From a terminal the answers of the menu's game are easily missed: they
  // are in the user data folder, not here.
  void hintAnswersElsewhere(const Session& s) {
    if (s.room || request_.dataPlace != DataPlace::kCurrentDirectory) return;
    const std::string folder = userData();
    const bool here = machine_.pathKind(s.answerFile) != PathKind::kMissing;
    const std::string there = folder + "/" + s.answerFile;
    const bool thereToo = !folder.empty() && machine_.pathKind(there) == PathKind::kFile;
    if (const std::string hint = answersElsewhereHint(request_.dataPlace, here, thereToo, there);
        !hint.empty())
      machine_.tell(hint);
  }

  // The window opens as it was when the game last ended, unless the command
  // line says otherwise; a settings file that is not ours is passed over.
  void readWindowSettings(Session& s) {
    s.fullscreen = request_.fullscreen;
    const std::optional<std::string> xdgConfig = machine_.environment("XDG_CONFIG_HOME");
    const std::string settings = userConfigFolder(cString(xdgConfig), cString(home_));
    if (settings.empty()) return;
    if (const auto text = machine_.readSettings(settings + "/" + kWindowSettings))
      s.rememberedWindow = parseWindowSettings(*text);
    s.keepWindow = [settings, write = machine_.writeSettings,
                    tell = machine_.tell](const WindowPlace& place) {
      const std::string problem = write(settings, kWindowSettings, windowSettingsText(place));
      if (!problem.empty())
        tell(fillIn(message("the window's size and position cannot be saved: %s"), {problem}));
    };
  }

  // The language given is kept for the next start; without one, the one
  // kept last time counts. A settings file that is not ours is passed over.
  void chooseLanguage(Session& s) {
    s.language = request_.language.value_or(Language::kFinnish);
    const std::optional<std::string> xdgConfig = machine_.environment("XDG_CONFIG_HOME");
    const std::string settings = userConfigFolder(cString(xdgConfig), cString(home_));
    if (settings.empty()) return;
    if (!request_.language) {
      if (const auto text = machine_.readSettings(settings + "/" + kLanguageSettings))
        s.language = parseLanguageSettings(*text).value_or(Language::kFinnish);
      return;
    }
    const std::string problem =
        machine_.writeSettings(settings, kLanguageSettings, languageSettingsText(s.language));
    if (!problem.empty())
      machine_.tell(fillIn(message("the language chosen cannot be saved: %s"), {problem}));
  }

  const StartRequest& request_;
  const StartMachine& machine_;
  const bool page_;
  const std::optional<std::string> home_;
  const std::optional<std::string> xdgData_;
};

}  // namespace

Started startSession(const StartRequest& request, const StartMachine& machine) {
  return Start(request, machine).run();
}

}  // namespace vm
