/*
 * Checks how startSession turns a StartRequest and the calls of a StartMachine into a Session, or
 * into a status and an error line. Machine plays the computer: its fields say what the
 * environment, folders, room and settings answer, and its calls append to two logs, `asked` and
 * `told`. Tests compare those logs and a one-line description of the session with what they
 * expect, so both the outcome and the steps that led to it are held fixed. The later tests go on
 * to use the started session: they keep a window's place through it, begin a Program with it and
 * save a record. Nothing here touches the disk or a network.
 */
#include "shell/session.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/memory_file_system.h"
#include "platform/printer.h"

namespace vm {
namespace {

// A folder of the machine in memory, which remembers its name.
struct FolderFiles : MemoryFileSystem {
  explicit FolderFiles(std::string name) : folder(std::move(name)) {}
  // Read back by folderOf through a downcast, which is how a table row can tell which folder the
  // session's files or its outbox were opened on.
  std::string folder;
};

// A room in memory at `address`.
class FakeRoom : public RoomFileSystem {
 public:
  // The address is kept exactly as joinRoom was given it, so the room and file parts of a
  // described session show the address the start worked out, not the link the user typed.
  explicit FakeRoom(std::string address) : address_(std::move(address)) {}
  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    // The file calls go to one MemoryFileSystem, so what a store writes in this room can be read
    // back through the same room later in the test.
    return files_.openRead(name, result);
  }
  std::unique_ptr<OutputFile> createFresh(const std::string& name,
                                          const std::string& like) override {
    return files_.createFresh(name, like);
  }
  bool remove(const std::string& name) override { return files_.remove(name); }
  bool replace(const std::string& from, const std::string& to) override {
    return files_.replace(from, to);
  }
  bool syncDirectory() override { return true; }
  std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& wait) override {
    return files_.lock(name, wait);
  }
  // Every write counts as stored and no lock is ever left unreleased, so these tests see a room
  // that works. A room that fails is modelled earlier, by joinRoom giving none at all.
  RoomWrite lastWrite() const override { return RoomWrite::kStored; }
  uint64_t lastWriteBytes() const override { return 0; }
  std::string shownAddress() const override { return address_; }
  std::vector<std::string> unreleasedLocks() const override { return {}; }
  void releaseLocks(const std::vector<std::string>&) override {}

 private:
  std::string address_;
  MemoryFileSystem files_;
};

// The machine as a table row sets it up, and what the start asked of it.
struct Machine {
  std::map<std::string, std::string> env;
  // Paths listed here get "<path>: Not a directory"; any other path has no problem, whether or not
  // a file stands under it in `files`.
  std::set<std::string> notFolders;   // folderProblem says so
  std::set<std::string> unmakeable;   // makeFolder fails
  std::set<std::string> files;        // regular files that stand
  std::set<std::string> brokenLinks;  // links to nothing
  bool roomDown = false;
  // One text answers for every settings path, so a row that sets it for window.conf hands the same
  // text to language.conf, and the other way round. Each reader has to pass over text that is not
  // its own.
  std::optional<std::string> settings;  // the window's settings file
  bool settingsUnwritable = false;
  // Calls that open, make, join, read or write, in the order they came. Looking up the
  // environment, folderProblem and pathKind leave no entry, so a row with an empty list may still
  // have had those questions asked.
  std::vector<std::string> asked;
  std::vector<std::string> told;

  // The calls hold a pointer to this Machine, and a session goes on using some of them after the
  // start, for keeping the window and reporting failures. The Machine must therefore outlive the
  // session and stay where it is; the tests declare it first.
  StartMachine calls() {
    StartMachine m;
    // An unset variable and an empty one are told apart: without VISAMESTARI_SEED the game has no
    // fixed seed, while an empty value is refused as no whole number.
    m.environment = [this](const std::string& name) -> std::optional<std::string> {
      const auto v = env.find(name);
      if (v == env.end()) return std::nullopt;
      return v->second;
    };
    // An empty name stands for the current directory and is logged and named as ".", so the table
    // never has to show a blank. Each call makes new, empty files, even for a folder opened
    // before.
    m.folderFiles = [this](const std::string& folder) -> std::unique_ptr<FileSystem> {
      asked.push_back("files " + (folder.empty() ? std::string(".") : folder));
      return std::make_unique<FolderFiles>(folder.empty() ? "." : folder);
    };
    m.folderProblem = [this](const std::string& folder) {
      return notFolders.count(folder) ? folder + ": Not a directory" : std::string();
    };
    // Logged before the answer is chosen, so a folder that could not be made still shows as "make
    // ..." in the failed start's list.
    m.makeFolder = [this](const std::string& folder) {
      asked.push_back("make " + folder);
      return unmakeable.count(folder) ? "cannot use the folder " + folder + ": Permission denied"
                                      : std::string();
    };
    // A listed file wins over a broken link, and a path with a listed file below it is kOther.
    // With /h/.local/share/visamestari/vastot.dat listed, /h/.local/share/visamestari is kOther
    // without being listed itself.
    m.pathKind = [this](const std::string& path) {
      if (files.count(path)) return PathKind::kFile;
      if (brokenLinks.count(path)) return PathKind::kBrokenLink;
      // The slash is added before comparing so that only whole path parts match:
      // /h/.local/share/visa is not taken for a folder above
      // /h/.local/share/visamestari/vastot.dat. rfind from position 0 tests for a prefix.
      for (const std::string& f : files)
        if (f.rfind(path + "/", 0) == 0) return PathKind::kOther;  // a folder above it
      return PathKind::kMissing;
    };
    // A null room comes with the reason in `error`, beginning with the address. The start puts its
    // own words in front: "--room: " for the game, "the room cannot be joined: " for the page,
    // which then plays on without the room.
    m.joinRoom = [this](const std::string& address,
                        std::string& error) -> std::unique_ptr<RoomFileSystem> {
      asked.push_back("join " + address);
      if (roomDown) {
        error = address + ": no answer from the server";
        return nullptr;
      }
      return std::make_unique<FakeRoom>(address);
    };
    // The path is only logged, never used to choose the text; an empty optional means that there
    // is no such file.
    m.readSettings = [this](const std::string& path) {
      asked.push_back("read " + path);
      return settings;
    };
    // The text to be written is dropped and `settings` stays as it was, so these tests see where
    // something is kept but not what. The language's text has a test of its own below.
    m.writeSettings = [this](const std::string& folder, const std::string& name,
                             const std::string&) {
      asked.push_back("write " + folder + "/" + name);
      return settingsUnwritable ? folder + "/" + name + ": Read-only file system" : std::string();
    };
    m.tell = [this](const std::string& line) { told.push_back(line); };
    return m;
  }
};

// "-" is no files at all, and "memory" is any file system that did not come from folderFiles. A
// list or an export gets the latter when the user's data folder is missing, since reading alone
// must not make the folder.
std::string folderOf(const std::unique_ptr<FileSystem>& files) {
  if (!files) return "-";
  const auto* named = dynamic_cast<const FolderFiles*>(files.get());
  return named ? named->folder : "memory";
}

// The session in one line, as the table expects it.
std::string described(const Session& s) {
  // Built piece by piece in a fixed order, which every `session` text of the table must follow. An
  // absent part is written as "-", except for the link and the language, which are left out.
  std::string d = "file " + s.answerFile + "; files " + folderOf(s.files);
  d += "; room " + (s.room ? s.room->shownAddress() : std::string("-"));
  if (!s.roomLink.empty()) d += "; link " + s.roomLink;
  // Three cases: "-" without a room, a folder's name when the outbox has a folder of its own, and
  // "files" when there is a room but no such folder. The page's room gives the last, its outbox
  // lying among the session's own files.
  d += "; outbox " + (s.room ? (s.outboxFolder ? folderOf(s.outboxFolder) : "files") : "-");
  d += "; seed " + (s.seed ? std::to_string(*s.seed) : std::string("-"));
  d += "; window ";
  // The optional is tested before its value: unset means that neither the request nor a kept place
  // decided, which is not the same as a choice of windowed.
  d += s.fullscreen ? (*s.fullscreen ? "full" : "windowed") : "as left";
  d += s.rememberedWindow ? ", remembered" : "";
  d += s.keepWindow ? ", kept" : "";
  // Finnish adds nothing, so the rows that say nothing of the language also check that it stayed
  // Finnish.
  d += s.language == Language::kEnglish ? "; in English" : "";
  return d;
}

// The defaults make the plainest request, to play in the current directory with no room. The
// program, seed, language and window are left as StartRequest sets them, for the helpers below or
// the test to change.
StartRequest game(StartAction action = StartAction::kPlay,
                  DataPlace place = DataPlace::kCurrentDirectory, std::string dir = "",
                  std::string room = "") {
  StartRequest r;
  r.action = action;
  r.dataPlace = place;
  r.dataDir = std::move(dir);
  r.room = std::move(room);
  return r;
}

// Like the two helpers after it, this takes the request by value and returns it changed, so that
// they nest inside a table row: of(S::kReplay, withSeed(game(), 7)) is the runner with seed 7.
StartRequest of(StartingProgram program, StartRequest r) {
  r.program = program;
  return r;
}

StartRequest withSeed(StartRequest r, uint64_t seed) {
  r.seed = seed;
  return r;
}

StartRequest fullscreen(StartRequest r) {
  r.fullscreen = true;
  return r;
}

// What HOME=/h gives when XDG_DATA_HOME is not set. With XDG_DATA_HOME=/x the folder is
// /x/visamestari instead, as one row checks.
const std::string kUserData = "/h/.local/share/visamestari";
// The same for the settings, from HOME=/h without XDG_CONFIG_HOME. The rows with neither variable
// expect no settings to be read and no window to be kept.
const std::string kSettings = "/h/.config/visamestari";

TEST(Session, EachRequestStartsItsSessionOrSaysWhyNot) {
  using A = StartAction;
  using P = DataPlace;
  using S = StartingProgram;
  // Given to the machine as windowSettingsText writes it, so the row reads the program's own
  // format. The request there asks for fullscreen, and the expected "window full, remembered"
  // shows that it decides the mode while the kept place is still taken.
  const WindowPlace place{{10, 20, 640, 480}, false, std::nullopt};
  struct Case {
    const char* what;
    StartRequest request;
    std::map<std::string, std::string> env;
    // Changes the machine after its environment is set and before the start; rows that need no
    // change use `none`.
    std::function<void(Machine&)> setUp;
    std::string session;  // described(), or empty for a failed start
    // Also checked when the start succeeds, where it is 0. A wrong --data-dir or --room gives
    // kUsageErrorStatus, while a data folder that is missing or cannot be made, or a bad seed,
    // gives 1.
    int status;
    std::string error;
    // Compared whole and in order, so an extra call, a missing one or two that changed places fail
    // the row.
    std::vector<std::string> asked;
    std::vector<std::string> told;
  };
  const auto none = [](Machine&) {};
  const std::map<std::string, std::string> home = {{"HOME", "/h"}};
  const Case cases[] = {
      {"the game in the current directory",
       game(),
       home,
       none,
       "file vastot.dat; files .; room -; outbox -; seed -; window as left, kept",
       0,
       "",
       {"files .", "read " + kSettings + "/window.conf", "read " + kSettings + "/language.conf"},
       {}},
      {"the window as it was left, unless the line says otherwise",
       fullscreen(game()),
       home,
       [&](Machine& m) { m.settings = windowSettingsText(place); },
       "file vastot.dat; files .; room -; outbox -; seed -; window full, remembered, kept",
       0,
       "",
       {"files .", "read " + kSettings + "/window.conf", "read " + kSettings + "/language.conf"},
       {}},
      {"a settings file that is not ours is passed over",
       game(),
       {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/c"}},
       [](Machine& m) { m.settings = "not a window\n"; },
       "file vastot.dat; files .; room -; outbox -; seed -; window as left, kept",
       0,
       "",
       {"files .", "read /c/visamestari/window.conf", "read /c/visamestari/language.conf"},
       {}},
      {"no settings folder: nothing is read or kept",
       game(),
       {},
       none,
       "file vastot.dat; files .; room -; outbox -; seed -; window as left",
       0,
       "",
       {"files ."},
       {}},
      {"a given folder",
       game(A::kPlay, P::kGiven, "/d"),
       home,
       none,
       "file /d/vastot.dat; files /d; room -; outbox -; seed -; window as left, kept",
       0,
       "",
       {"files /d", "read " + kSettings + "/window.conf", "read " + kSettings + "/language.conf"},
       {}},
      {"a given folder that is none",
       game(A::kPlay, P::kGiven, "/f"),
       home,
       [](Machine& m) { m.notFolders = {"/f"}; },
       "",
       kUsageErrorStatus,
       "--data-dir: /f: Not a directory",
       {},
       {}},
      {"the user's data folder by the XDG rule, made",
       game(A::kPlay, P::kUserData),
       {{"HOME", "/h"}, {"XDG_DATA_HOME", "/x"}},
       none,
       "file /x/visamestari/vastot.dat; files /x/visamestari; room -; outbox -; seed -; window "
       "as left, kept",
       0,
       "",
       {"make /x/visamestari", "files /x/visamestari", "read " + kSettings + "/window.conf",
        "read " + kSettings + "/language.conf"},
       {}},
      {"no user data folder at all",
       game(A::kPlay, P::kUserData),
       {},
       none,
       "",
       1,
       "no data folder: neither XDG_DATA_HOME nor HOME is set",
       {},
       {}},
      {"a user data folder that cannot be made",
       game(A::kPlay, P::kUserData),
       home,
       [](Machine& m) { m.unmakeable = {kUserData}; },
       "",
       1,
       "cannot use the folder " + kUserData + ": Permission denied",
       {"make " + kUserData},
       {}},
      {"a list of a missing user data folder makes nothing",
       game(A::kList, P::kUserData),
       home,
       none,
       "file " + kUserData + "/vastot.dat; files memory; room -; outbox -; seed -; window as left",
       0,
       "",
       {},
       {}},
      {"as does a link to nothing in its place",
       game(A::kExport, P::kUserData),
       home,
       [](Machine& m) { m.brokenLinks = {kUserData}; },
       "file " + kUserData + "/vastot.dat; files memory; room -; outbox -; seed -; window as left",
       0,
       "",
       {},
       {}},
      {"a removal makes the user data folder",
       game(A::kRemove, P::kUserData),
       home,
       none,
       "file " + kUserData + "/vastot.dat; files " + kUserData +
           "; room -; outbox -; seed -; window as left",
       0,
       "",
       {"make " + kUserData, "files " + kUserData},
       {}},
      {"a tool here is told of the answers in the user data folder",
       game(A::kList),
       home,
       [](Machine& m) { m.files = {kUserData + "/vastot.dat"}; },
       "file vastot.dat; files .; room -; outbox -; seed -; window as left",
       0,
       "",
       {"files ."},
       {"there is no vastot.dat in this folder, but the game started from the menu keeps its "
        "answers in " +
        kUserData + "/vastot.dat: add --user-data to use them"}},
      {"but not when there are answers here too",
       game(A::kList),
       home,
       [](Machine& m) {
         // The answers of the current directory are listed by the bare name, as pathKind is asked
         // for them. With that file present the user data folder's answers are not mentioned; the
         // row before has only the latter and expects the hint.
         m.files = {"vastot.dat", kUserData + "/vastot.dat"};
       },
       "file vastot.dat; files .; room -; outbox -; seed -; window as left",
       0,
       "",
       {"files ."},
       {}},
      {"a room, its outbox in the user data folder",
       game(A::kPlay, P::kCurrentDirectory, "", "http://r/h/"),
       home,
       none,
       "file http://r/h/vastot.dat; files .; room http://r/h/; link http://r/h/; outbox " +
           kUserData + "; seed -; window as left, kept",
       0,
       "",
       {"files .", "join http://r/h/", "make " + kUserData, "files " + kUserData,
        "read " + kSettings + "/window.conf", "read " + kSettings + "/language.conf"},
       {}},
      {"the page's link to a room: its folder on the page's server",
       game(A::kPlay, P::kCurrentDirectory, "", "https://r/peli/#huone=k2"),
       home,
       none,
       "file https://r/huoneet/k2/vastot.dat; files .; room https://r/huoneet/k2/; link "
       "https://r/peli/#huone=k2; outbox " +
           kUserData + "; seed -; window as left, kept",
       0,
       "",
       {"files .", "join https://r/huoneet/k2/", "make " + kUserData, "files " + kUserData,
        "read " + kSettings + "/window.conf", "read " + kSettings + "/language.conf"},
       {}},
      {"the page's link with a bad code: no server is asked",
       game(A::kPlay, P::kCurrentDirectory, "", "https://r/#huone=k%202"),
       home,
       none,
       "",
       kUsageErrorStatus,
       "--room: the page's link names no room: #huone= takes 1 to 64 letters, digits, - or _",
       {"files ."},
       {}},
      {"the room's link to pass on: no server, no window, no outbox",
       game(A::kShowLink, P::kCurrentDirectory, "", "https://r/huoneet/k2/"),
       home,
       none,
       "file vastot.dat; files .; room -; link https://r/#huone=k2; outbox -; seed -; window as "
       "left",
       0,
       "",
       {"files ."},
       {}},
      {"a room that cannot be joined",
       game(A::kList, P::kCurrentDirectory, "", "http://r/h/"),
       home,
       [](Machine& m) { m.roomDown = true; },
       "",
       kUsageErrorStatus,
       "--room: http://r/h/: no answer from the server",
       {"files .", "join http://r/h/"},
       {}},
      {"a room without a folder for its outbox",
       game(A::kPlay, P::kCurrentDirectory, "", "http://r/h/"),
       {},
       none,
       "",
       1,
       "no data folder for the outbox: neither XDG_DATA_HOME nor HOME is set",
       {"files .", "join http://r/h/"},
       {}},
      {"an outbox folder that cannot be made",
       game(A::kPlay, P::kCurrentDirectory, "", "http://r/h/"),
       home,
       [](Machine& m) { m.unmakeable = {kUserData}; },
       "",
       1,
       "cannot use the folder " + kUserData + ": Permission denied",
       {"files .", "join http://r/h/", "make " + kUserData},
       {}},
      {"the game's seed from the environment",
       game(),
       {{"VISAMESTARI_SEED", "42"}},
       none,
       "file vastot.dat; files .; room -; outbox -; seed 42; window as left",
       0,
       "",
       {"files ."},
       {}},
      {"a seed that is no whole number",
       game(),
       {{"VISAMESTARI_SEED", "4x"}},
       none,
       "",
       1,
       "VISAMESTARI_SEED must be a whole number",
       {},
       {}},
      {"an empty seed",
       game(),
       {{"VISAMESTARI_SEED", ""}},
       none,
       "",
       1,
       "VISAMESTARI_SEED must be a whole number",
       {},
       {}},
      {"the runner: its own seed, no window",
       of(S::kReplay, withSeed(game(), 7)),
       {{"HOME", "/h"}, {"VISAMESTARI_SEED", "x"}},
       none,
       "file vastot.dat; files .; room -; outbox -; seed 7; window as left",
       0,
       "",
       {"files ."},
       {}},
      {"the runner in a room",
       of(S::kReplay, game(A::kPlay, P::kCurrentDirectory, "", "http://r/h/")),
       home,
       none,
       "file http://r/h/vastot.dat; files .; room http://r/h/; link http://r/h/; outbox " +
           kUserData + "; seed -; window as left",
       0,
       "",
       {"files .", "join http://r/h/", "make " + kUserData, "files " + kUserData},
       {}},
      {"the page: its stored folder",
       of(S::kPage, game(A::kPlay, P::kGiven, "/vastot")),
       {},
       none,
       "file vastot.dat; files /vastot; room -; outbox -; seed -; window as left",
       0,
       "",
       {"files /vastot"},
       {}},
      {"the page's room, its outbox in the stored folder",
       of(S::kPage, game(A::kPlay, P::kGiven, "/vastot")),
       {{"VISAMESTARI_ROOM", "https://s/huoneet/x/"}, {"VISAMESTARI_SEED", "5"}},
       none,
       "file https://s/huoneet/x/vastot.dat; files /vastot; room https://s/huoneet/x/; link "
       "https://s/#huone=x; outbox files; seed 5; window as left",
       0,
       "",
       {"files /vastot", "join https://s/huoneet/x/"},
       {}},
      {"a room the page cannot join: it plays with its own answers, and says why",
       of(S::kPage, game(A::kPlay, P::kGiven, "/vastot")),
       {{"VISAMESTARI_ROOM", "https://s/huoneet/x/"}},
       [](Machine& m) { m.roomDown = true; },
       "file vastot.dat; files /vastot; room -; link https://s/#huone=x; outbox -; seed -; window "
       "as left",
       0,
       "",
       {"files /vastot", "join https://s/huoneet/x/"},
       {"the room cannot be joined: https://s/huoneet/x/: no answer from the server"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each row, so no log or setting carries over from the row before.
    Machine machine;
    machine.env = c.env;
    c.setUp(machine);
    const Started started = startSession(c.request, machine.calls());
    // A failed start has no session and compares as the empty text, so a row that expects a
    // failure also fails if a session was made after all.
    EXPECT_EQ(started.session ? described(*started.session) : "", c.session);
    EXPECT_EQ(started.status, c.status);
    EXPECT_EQ(started.error, c.error);
    EXPECT_EQ(machine.asked, c.asked);
    EXPECT_EQ(machine.told, c.told);
  }
}

// The language: given, it counts and is kept for the game's next start;
// not given, the game takes the one kept, the runner and the page their own.
TEST(Session, TheLanguageGivenCountsAndTheGameKeepsIt) {
  using S = StartingProgram;
  // The language's file is looked for by its full entry in the log, because the game reads
  // window.conf from the same folder as well.
  const std::string read = "read " + kSettings + "/language.conf";
  const std::string write = "write " + kSettings + "/language.conf";
  struct Case {
    const char* what;
    StartingProgram program;
    std::optional<Language> given;
    std::optional<std::string> kept;  // the settings file's text
    std::map<std::string, std::string> env;
    bool english;
    // The read or the write, never both: a language given on the line is written without reading
    // the kept one. Empty means that neither may happen, as for the runner, the page and a game
    // without a settings folder.
    std::optional<std::string> call;  // the game's call of the language's settings
  };
  const std::map<std::string, std::string> home = {{"HOME", "/h"}};
  const Case cases[] = {
      {"Finnish by default", S::kGame, std::nullopt, std::nullopt, home, false, read},
      {"English kept", S::kGame, std::nullopt, "language=en\n", home, true, read},
      {"a damaged choice is Finnish", S::kGame, std::nullopt, "language=sv\n", home, false, read},
      {"English given is kept", S::kGame, Language::kEnglish, "language=fi\n", home, true, write},
      {"Finnish given over English kept", S::kGame, Language::kFinnish, "language=en\n", home,
       false, write},
      {"no settings folder: as given",
       S::kGame,
       Language::kEnglish,
       std::nullopt,
       {},
       true,
       std::nullopt},
      {"the runner as given, nothing kept", S::kReplay, Language::kEnglish, "language=fi\n", home,
       true, std::nullopt},
      {"the runner's default", S::kReplay, std::nullopt, "language=en\n", home, false,
       std::nullopt},
      {"the page's environment",
       S::kPage,
       std::nullopt,
       std::nullopt,
       {{"VISAMESTARI_LANGUAGE", "en"}},
       true,
       std::nullopt},
      {"the page without one",
       S::kPage,
       std::nullopt,
       std::nullopt,
       {{"VISAMESTARI_LANGUAGE", "EN"}},
       false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine machine;
    machine.env = c.env;
    // Set for the runner too, although it must not be read: with "language=en" kept and nothing
    // given, the runner still has to come out Finnish.
    machine.settings = c.kept;
    // The page is started with its stored folder /vastot, as in the table above; the other
    // programs use the current directory.
    StartRequest request =
        of(c.program, game(StartAction::kPlay,
                           c.program == S::kPage ? DataPlace::kGiven : DataPlace::kCurrentDirectory,
                           c.program == S::kPage ? "/vastot" : ""));
    // Left empty when the row gives no language, which is what makes the session look to the kept
    // choice or to the page's environment.
    request.language = c.given;
    const Started started = startSession(request, machine.calls());
    ASSERT_TRUE(started.session);
    EXPECT_EQ(started.session->language == Language::kEnglish, c.english);
    const auto& asked = machine.asked;
    // The log is searched rather than compared whole, since it also holds the opening of the files
    // and the game's read of window.conf.
    const bool readIt = std::find(asked.begin(), asked.end(), read) != asked.end();
    const bool wroteIt = std::find(asked.begin(), asked.end(), write) != asked.end();
    // An empty optional equals no string, so for a row without a call both this line and the next
    // expect false.
    EXPECT_EQ(readIt, c.call == read);
    EXPECT_EQ(wroteIt, c.call == write);
    // The session puts it into the program.
    MemoryFileSystem files;
    // A bare Program on files of its own is enough here, because only the language that begin()
    // sets is looked at.
    HeadlessBackend backend;
    const auto printer = makeFailingPrinter();
    Program program(backend, files, *printer);
    started.session->begin(program);
    EXPECT_EQ(program.language == Language::kEnglish, c.english);
  }
}

// The kept text and what it is read back as; any other text is no choice.
TEST(LanguageSettings, TheKeptTextReadsBackAndNothingElseDoes) {
  // The exact text is fixed as well as the round trip: if the writer and the reader changed
  // together, the round trip would still pass, but choices already kept on users' machines would
  // be lost.
  EXPECT_EQ(languageSettingsText(Language::kEnglish), "language=en\n");
  EXPECT_EQ(parseLanguageSettings(languageSettingsText(Language::kEnglish)), Language::kEnglish);
  EXPECT_EQ(parseLanguageSettings(languageSettingsText(Language::kFinnish)), Language::kFinnish);
  // A carriage return or a missing last line end does no harm. A valid first line is not enough,
  // though: a second language line, or 300 more characters after it, makes the whole text no
  // choice, which is an empty optional and not Finnish.
  const std::pair<std::string, std::optional<Language>> cases[] = {
      {"language=en\r\n", Language::kEnglish},
      {"later=1\nlanguage=en", Language::kEnglish},  // a later version's names passed over
      {"", std::nullopt},
      {"language=\n", std::nullopt},
      {"language=english\n", std::nullopt},
      {"language=en\nlanguage=fi\n", std::nullopt},
      {"x=1\n", std::nullopt},
      {"language=en\n" + std::string(300, '#'), std::nullopt},
  };
  for (const auto& [text, language] : cases)
    EXPECT_EQ(parseLanguageSettings(text), language) << text;
}

// What the window's place is kept as, and a failure to keep it, told.
TEST(Session, TheWindowsPlaceIsKeptOrTheFailureTold) {
  for (const bool unwritable : {false, true}) {
    SCOPED_TRACE(unwritable ? "unwritable" : "writable");
    Machine machine;
    machine.env = {{"HOME", "/h"}};
    machine.settingsUnwritable = unwritable;
    const Started started = startSession(game(), machine.calls());
    // keepWindow is empty when there is no settings folder, and calling an empty std::function
    // throws, so it is checked before use. HOME is set above for this reason.
    ASSERT_TRUE(started.session && started.session->keepWindow);
    // Drops the calls of the start itself, so that what is left in the log comes from keepWindow
    // alone.
    machine.asked.clear();
    // Runs long after startSession has returned and still reaches the machine's writeSettings and
    // tell.
    started.session->keepWindow(WindowPlace{{0, 0, 640, 480}, true, std::nullopt});
    EXPECT_EQ(machine.asked, std::vector<std::string>{"write " + kSettings + "/window.conf"});
    // A place that was kept is not mentioned. A failure gives one line, made of the session's
    // words and the reason that writeSettings returned, and the write is tried once in either
    // case.
    EXPECT_EQ(machine.told.size(), unwritable ? 1u : 0u);
    if (unwritable) {
      EXPECT_EQ(machine.told[0], "the window's size and position cannot be saved: " + kSettings +
                                     "/window.conf: Read-only file system");
    }
  }
}

// Every program's session puts the same things into its Program: the seed,
// the failure reporter that says a failed save's reason where the program
// speaks, and a store of the right kind on the program's files.
TEST(Session, ASessionBeginsTheProgramWithItsStoreAndReporter) {
  for (const bool inRoom : {false, true}) {
    SCOPED_TRACE(inRoom ? "in a room" : "in a folder");
    Machine machine;
    machine.env = {{"HOME", "/h"}, {"VISAMESTARI_SEED", "9"}};
    const Started started = startSession(
        game(StartAction::kPlay, DataPlace::kCurrentDirectory, "", inRoom ? "http://r/h/" : ""),
        machine.calls());
    ASSERT_TRUE(started.session);
    Session& session = *started.session;
    HeadlessBackend backend(12 * 3600.0);
    const auto printer = makeFailingPrinter();
    // The program is given the files the session names for the answers, in a room as in a folder,
    // so the same code serves both turns of the loop.
    Program program(backend, session.answers(), *printer);
    session.begin(program);
    EXPECT_EQ(program.fixedSeed, std::optional<uint64_t>(9));
    // The store's type is seen only through the downcast: it gives null for any store that is not
    // a RoomAnswerStore, which must be so exactly when no room was asked for.
    EXPECT_EQ(dynamic_cast<RoomAnswerStore*>(program.store.get()) != nullptr, inRoom);
    ASSERT_TRUE(program.reportFailure);
    // Called as the program would after a failed save. The line has to arrive at the machine's
    // tell unchanged, with nothing put in front of it.
    program.reportFailure("the answers were not saved: vastot.dat: full");
    EXPECT_EQ(machine.told,
              std::vector<std::string>{"the answers were not saved: vastot.dat: full"});
    // The store saves where the session says the answers are.
    ASSERT_TRUE(program.store->save(AnswerRecord{}));
    // A second store, opened on the session's answers after the save, finds the record there. The
    // files began empty, so a count of 1 means that the program's store wrote to those same files
    // and wrote once.
    EXPECT_EQ(LocalAnswerStore(session.answers()).count().recordCount, 1u);
  }
}

}  // namespace
}  // namespace vm
