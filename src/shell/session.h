#pragma once
// The one start of every program (the game, the replay runner, the page):
// its request, read against the environment and the machine's files and
// rooms, becomes a session to play in: where the answers are (a folder of
// this machine, or a shared room with its outbox on this device), how a
// failure is told, and the window's settings. The start decides; the
// machine, handed in as calls, only does what it is told, so that a table
// of requests tests every decision.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/program.h"
#include "platform/file_system.h"
#include "platform/room_file_system.h"
#include "platform/window_place.h"
#include "shell/command_line.h"
#include "store/answer_store.h"

namespace vm {

// Which program starts: each takes the request in its own way (see
// startSession).
enum class StartingProgram { kGame, kReplay, kPage };

struct StartRequest {
  StartingProgram program = StartingProgram::kGame;
  // What the program is to do: play, or one of the answer tools.
  StartAction action = StartAction::kPlay;
  DataPlace dataPlace = DataPlace::kCurrentDirectory;
  std::string dataDir;  // with kGiven
  // A shared room's address (the game's and the runner's --room); empty:
  // none. The page's room comes from its environment (VISAMESTARI_ROOM).
  std::string room;
  // The runner's --seed; the game and the page read VISAMESTARI_SEED.
  std::optional<uint64_t> seed;
  // --window or --fullscreen; else as the window was left.
  std::optional<bool> fullscreen;
  // --language (the page: its button or its link); else the game's choice
  // of the last time it was given, and Finnish without one.
  std::optional<Language> language;

  // The request of the game's command line.
  static StartRequest ofCommandLine(const CommandLine& options);
};

// What stands at a path: nothing, a link to nothing, a regular file
// (through links), or something else.
enum class PathKind { kMissing, kBrokenLink, kFile, kOther };

// The machine as the start uses it. Every call is needed; a test plays the
// machine with files in memory.
struct StartMachine {
  // An environment variable's value; nullopt when unset.
  std::function<std::optional<std::string>(const std::string& name)> environment;
  // The files of `folder`; of the current directory for an empty one.
  std::function<std::unique_ptr<FileSystem>(const std::string& folder)> folderFiles;
  // Empty when `folder` is a folder that can hold the answers; else why not.
  std::function<std::string(const std::string& folder)> folderProblem;
  // Makes `folder` and the folders above it; empty, or why not.
  std::function<std::string(const std::string& folder)> makeFolder;
  // What stands at `path`.
  std::function<PathKind(const std::string& path)> pathKind;
  // Joins the shared room at `address`; nullptr, and `error`, when it cannot.
  std::function<std::unique_ptr<RoomFileSystem>(const std::string& address, std::string& error)>
      joinRoom;
  // The small settings file at `path`; nothing when missing or not one.
  std::function<std::optional<std::string>(const std::string& path)> readSettings;
  // Puts `text` in place of `folder`/`name`; empty, or why not.
  std::function<std::string(const std::string& folder, const std::string& name,
                            const std::string& text)>
      writeSettings;
  // One line for the player, where this program says what failed: stderr,
  // or beside the page's picture.
  std::function<void(const std::string& line)> tell;
  // Where the outbox's lines go (that surveys wait, and why), when not to
  // `tell`: the page shows what waits in a line of its own.
  std::function<void(const std::string& line)> tellOutbox;
  // Where a room's loss of answers this device saw is told, when not to
  // `tell`: the page says it in its own words.
  RoomCopy::Lost tellRoomLost;
};

// The environment of this process (std::getenv).
std::function<std::optional<std::string>(const std::string& name)> processEnvironment();

// A started program's place to play in.
struct Session {
  // The answer file as messages name it ("vastot.dat", "DIR/vastot.dat",
  // the room's address and "vastot.dat").
  std::string answerFile;
  std::optional<uint64_t> seed;
  // The folder of the answers; of the outbox too on the page.
  std::unique_ptr<FileSystem> files;
  // The shared room, when the answers are there.
  std::unique_ptr<RoomFileSystem> room;
  // The room's link to pass on (the page shows the same), when a room was
  // named; no credentials.
  std::string roomLink;
  // The folder of the outbox, in a room, where it is not `files`.
  std::unique_ptr<FileSystem> outboxFolder;
  // Told in one line what failed and why (a save, a print).
  std::function<void(const std::string&)> report;
  // Told that surveys wait in the outbox, and why.
  std::function<void(const std::string&)> outboxReport;
  // Told that the room lost answers this device saw (else `report` is).
  RoomCopy::Lost roomLost;
  // The window's place when the game last ended, and where the next one is
  // kept (unset where there is no settings folder).
  std::optional<bool> fullscreen;
  std::optional<WindowPlace> rememberedWindow;
  std::function<void(const WindowPlace&)> keepWindow;
  // What the game's texts are shown in.
  Language language = Language::kFinnish;

  // The files of the answers as the machine has them: the room's or the
  // folder's.
  FileSystem& answers();
  // The answers' store on `through` (the answers' own files, or a program's
  // files in front of them); a room's sends what waits before it is handed
  // on. `waiting` is told what waits after each send and save.
  std::unique_ptr<AnswerStore> storeOn(FileSystem& through,
                                       RoomAnswerStore::Waiting waiting = nullptr);
  // Puts the session into `program`: its seed, its failure reporter, its
  // language, and the answers' store on the program's files.
  void begin(Program& program, RoomAnswerStore::Waiting waiting = nullptr);
};

struct Started {
  std::unique_ptr<Session> session;  // none when the start failed
  int status = 0;                    // the exit status of a failed start
  std::string error;                 // its one line, without the program's name
};

// The start: `request` against the environment and the machine.
// - The game's data place: the current directory; DIR, which must be a
//   folder; or the user's data folder, made when missing, unless the answers
//   are only read (--list, --export), when a missing one holds none.
// - A room is named by its folder or by the page's link to it, and joined
//   (not for kShowLink, which only needs its link), and its outbox is kept in the user's data
//   folder (made when missing); on the page in its own stored folder. A room that cannot be joined
//   fails the start, except on the page, which tells why and plays with the browser's own answers.
// - An answer tool on the current directory, which holds no answer file,
//   is told when the user's data folder does.
// - The game reads the window's settings and keeps them again; a language
//   given is kept for the next start, where none is given.
// Failures: exit status kUsageErrorStatus for a bad --data-dir or --room,
// 1 for the rest, each with one line.
Started startSession(const StartRequest& request, const StartMachine& machine);

}  // namespace vm
