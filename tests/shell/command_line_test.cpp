#include "shell/command_line.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/game_run.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

TEST(CommandLine, OptionTable) {
  struct Case {
    std::vector<std::string_view> args;
    StartAction action;
    WindowMode window;
    DataPlace place;
    std::string dataDir;
    std::string error;  // a part of the error line; empty: no error
  };
  using A = StartAction;
  using W = WindowMode;
  using D = DataPlace;
  constexpr DataPlace kHere = DataPlace::kCurrentDirectory;
  const Case cases[] = {
      {{}, A::kPlay, W::kWindow, kHere, "", ""},
      {{"--help"}, A::kHelp, W::kWindow, kHere, "", ""},
      {{"-h"}, A::kHelp, W::kWindow, kHere, "", ""},
      {{"--version"}, A::kVersion, W::kWindow, kHere, "", ""},
      // --help and --version answer at once, as GNU programs do.
      {{"--help", "--bogus"}, A::kHelp, W::kWindow, kHere, "", ""},
      {{"--fullscreen", "--version", "x"}, A::kVersion, W::kFullscreen, kHere, "", ""},
      {{"--bogus", "--help"}, A::kPlay, W::kWindow, kHere, "", "'--bogus'"},
      {{"--fullscreen"}, A::kPlay, W::kFullscreen, kHere, "", ""},
      // The last of --window and --fullscreen counts.
      {{"--fullscreen", "--window"}, A::kPlay, W::kWindow, kHere, "", ""},
      {{"--window", "--fullscreen"}, A::kPlay, W::kFullscreen, kHere, "", ""},
      {{"--data-dir", "/tmp/a b"}, A::kPlay, W::kWindow, D::kGiven, "/tmp/a b", ""},
      {{"--data-dir=saves"}, A::kPlay, W::kWindow, D::kGiven, "saves", ""},
      // A value is taken whatever it looks like; the folder check rejects it.
      {{"--data-dir", "--window"}, A::kPlay, W::kWindow, D::kGiven, "--window", ""},
      {{"--data-dir", "a", "--user-data"}, A::kPlay, W::kWindow, D::kUserData, "", ""},
      {{"--user-data", "--data-dir", "a"}, A::kPlay, W::kWindow, D::kGiven, "a", ""},
      {{"--data-dir"}, A::kPlay, W::kWindow, kHere, "", "needs a value (DIR)"},
      {{"--data-dir="}, A::kPlay, W::kWindow, kHere, "", "needs a folder"},
      {{"--data-dir", ""}, A::kPlay, W::kWindow, kHere, "", "needs a folder"},
      {{"--help=1"}, A::kPlay, W::kWindow, kHere, "", "'--help' takes no value"},
      {{"--fullscreen=yes"}, A::kPlay, W::kWindow, kHere, "", "takes no value"},
      {{"--full"}, A::kPlay, W::kWindow, kHere, "", "unknown option '--full'"},
      {{"--bogus=1"}, A::kPlay, W::kWindow, kHere, "", "unknown option '--bogus'"},
      {{"-x"}, A::kPlay, W::kWindow, kHere, "", "unknown option '-x'"},
      {{"-hv"}, A::kPlay, W::kWindow, kHere, "", "unknown option '-hv'"},
      {{"vastot.dat"}, A::kPlay, W::kWindow, kHere, "", "unexpected argument"},
      {{"-"}, A::kPlay, W::kWindow, kHere, "", "unexpected argument '-'"},
      {{"--"}, A::kPlay, W::kWindow, kHere, "", ""},
      {{"--", "--help"}, A::kPlay, W::kWindow, kHere, "", "unexpected argument"},
      // The room's link, in any order; with --room alone and no tool.
      {{"--show-link", "--room", "https://r/#huone=k2"}, A::kShowLink, W::kWindow, kHere, "", ""},
      {{"--show-link"}, A::kPlay, W::kWindow, kHere, "", "'--show-link' works only with --room"},
      {{"--room=u", "--show-link", "--list"},
       A::kPlay,
       W::kWindow,
       kHere,
       "",
       "'--list' cannot go with --show-link"},
      {{"--room=u", "--export", "csv", "--show-link"},
       A::kPlay,
       W::kWindow,
       kHere,
       "",
       "'--show-link' cannot go with --export"},
      // A port for ~/.netrc: with --room, a port that can be one.
      {{"--room=u", "--netrc-port", "8443"}, A::kPlay, W::kWindow, kHere, "", ""},
      {{"--netrc-port=8443"}, A::kPlay, W::kWindow, kHere, "", "works only with --room"},
      {{"--room=u", "--netrc-port=0"}, A::kPlay, W::kWindow, kHere, "", "from 1 to 65535, not '0'"},
      {{"--room=u", "--netrc-port=65536"}, A::kPlay, W::kWindow, kHere, "", "from 1 to 65535"},
      {{"--room=u", "--netrc-port=-1"}, A::kPlay, W::kWindow, kHere, "", "from 1 to 65535"},
      {{"--room=u", "--netrc-port=443x"}, A::kPlay, W::kWindow, kHere, "", "from 1 to 65535"},
      {{"--room=u", "--netrc-port="}, A::kPlay, W::kWindow, kHere, "", "from 1 to 65535"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (auto a : c.args) {
      line += "[";
      line += a;
      line += "]";
    }
    SCOPED_TRACE(line);
    const ParsedCommandLine p = parseCommandLine(c.args);
    if (c.error.empty()) {
      EXPECT_EQ(p.error, "");
      EXPECT_EQ(p.options.action, c.action);
      EXPECT_EQ(p.options.windowMode, c.window);
      EXPECT_EQ(p.options.dataPlace, c.place);
      EXPECT_EQ(p.options.dataDir, c.dataDir);
    } else {
      EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
      EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
    }
  }
  EXPECT_EQ(parseCommandLine({"--room=u", "--netrc-port=8443"}).options.netrcPort, 8443u);
}

TEST(CommandLine, HelpFitsATerminalAndNamesEveryOption) {
  const std::string help = helpText();
  std::istringstream lines(help);
  std::string l;
  while (std::getline(lines, l)) {
    // Columns, not bytes: ä and ö are two bytes of UTF-8 each.
    const auto columns = std::count_if(l.begin(), l.end(), [](char ch) {
      // A UTF-8 byte of the form 10xxxxxx continues a character and is not counted. ä is C3 A4: C3
      // & C0 gives C0 and counts, A4 & C0 gives 80 and does not, so ä makes one column.
      return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    });
    EXPECT_LE(columns, 79) << l;
  }
  for (const char* o :
       {"--help", "--version", "--fullscreen", "--window", "--data-dir DIR", "--user-data"})
    EXPECT_NE(help.find(o), std::string::npos) << o;
}

// Every option's text starts in one column; the text ends with the GNU
// closing lines.
TEST(CommandLine, HelpTextsStartInOneColumnAndEndWithWhereToReportBugs) {
  std::istringstream lines(helpText());
  std::vector<std::string> all;
  for (std::string l; std::getline(lines, l);) all.push_back(l);
  std::set<size_t> columns;
  size_t rows = 0;
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    const std::string& l = all[i];
    const size_t dash = l.find_first_not_of(' ');
    if (dash < 2 || dash == std::string::npos || l[dash] != '-') continue;
    ++rows;
    const size_t gap = l.find("  ", dash);
    // Names too long for the column stand alone, their text below them.
    if (gap == std::string::npos) {
      columns.insert(all[++i].find_first_not_of(' '));
    } else {
      columns.insert(l.find_first_not_of(' ', gap));
    }
  }
  EXPECT_GE(rows, 10u);
  EXPECT_EQ(columns.size(), 1u) << "help texts start in " << columns.size() << " columns";
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[all.size() - 2], "Report bugs to: <" VISAMESTARI_BUGTRACKER_URL ">");
  EXPECT_EQ(all.back(), "visamestari home page: <" VISAMESTARI_HOMEPAGE ">");
}

// The messages follow the locale as every GNU program's do: Finnish where
// the locale asks for it, English otherwise and wherever the catalogue is
// missing. fi_FI.UTF-8 is made for the test in a folder of its own, so no
// locale of this machine is needed; LANGUAGE needs only the C.UTF-8 that
// the C library has built in.
TEST(CommandLine, TheMessagesSpeakTheLocalesLanguage) {
  test::TempDir dir;
  const std::string locales = dir.file("locales");
  std::filesystem::create_directory(locales);
  ASSERT_EQ(std::system(("localedef -i fi_FI -f UTF-8 '" + locales + "/fi_FI.UTF-8' 2>&1").c_str()),
            0)
      << "localedef needs Debian's locales package";
  std::filesystem::create_directory(dir.file("nothing"));
  const std::string fiLocale = "export LOCPATH='" + locales + "' LC_ALL=fi_FI.UTF-8 && ";
  const std::string fiLanguage = "export LANGUAGE=fi LC_ALL=C.UTF-8 && ";
  const std::string noCatalogue =
      fiLanguage + "export TEXTDOMAINDIR='" + dir.file("nothing") + "' && ";
  // LANGUAGE counts only where the locale is not plain C.
  const std::string plainC = "export LANGUAGE=fi LC_ALL=C && ";
  const struct {
    std::string env;
    bool finnish;
  } languages[] = {{fiLocale, true}, {fiLanguage, true}, {plainC, false}, {noCatalogue, false}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.env);
    const test::GameRun help = test::runGame(dir, "--help", l.env);
    EXPECT_EQ(help.status, 0);
    const std::string fiHelp = "Käyttö: visamestari [VALITSIN]...\n";
    const std::string enHelp = "Usage: visamestari [OPTION]...\n";
    EXPECT_EQ(help.out.substr(0, (l.finnish ? fiHelp : enHelp).size()),
              l.finnish ? fiHelp : enHelp);
    // One language only.
    EXPECT_EQ(help.out.find(l.finnish ? "show this help" : "näytä tämä ohje"), std::string::npos);
    EXPECT_NE(help.out.find(l.finnish ? "--data-dir KANSIO" : "--data-dir DIR"), std::string::npos);

    const test::GameRun usage = test::runGame(dir, "--bom", l.env);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err,
              l.finnish
                  ? "visamestari: valitsin '--bom' toimii vain valitsimen --export csv kanssa\n"
                  : "visamestari: option '--bom' works only with --export csv\n");

    const test::GameRun tool = test::runGame(dir, "--data-dir nothing --list", l.env);
    EXPECT_EQ(tool.status, 1);
    EXPECT_EQ(
        tool.err,
        l.finnish
            ? "visamestari: vastauksia ei ole tallennettu: tiedostoa nothing/vastot.dat ei ole\n"
            : "visamestari: no answers stored: nothing/vastot.dat does not exist\n");
  }
}

// The hint needs three things at once: the default place, no answers here and some there. Both
// flags are passed in, so no answer file has to exist.
TEST(CommandLine, TheToolsPointToTheMenusAnswers) {
  using D = DataPlace;
  const struct {
    D place;
    bool here, there;
    bool hint;
  } cases[] = {
      {D::kCurrentDirectory, false, true, true},
      {D::kCurrentDirectory, true, true, false},    // the answers here are the ones meant
      {D::kCurrentDirectory, false, false, false},  // nowhere: the tool's own message says it
      {D::kGiven, false, true, false},              // a folder was named
      {D::kUserData, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.place)) + (c.here ? " here" : "") +
                 (c.there ? " there" : ""));
    const std::string hint = answersElsewhereHint(c.place, c.here, c.there, "/h/.local/vastot.dat");
    if (c.hint) {
      EXPECT_NE(hint.find("/h/.local/vastot.dat"), std::string::npos) << hint;
      EXPECT_NE(hint.find("--user-data"), std::string::npos) << hint;
    } else {
      EXPECT_EQ(hint, "");
    }
  }
}

using test::GameRun;
using test::runGame;

TEST(CommandLine, TheGameAnswersOrRefusesBeforeAnyWindow) {
  test::TempDir dir;
  test::writeFile(dir.file("file"), "x");
  struct Case {
    std::string args;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // a part of the one line on standard error; empty: none
  };
  const Case cases[] = {
      {"--version", 0, "visamestari " VISAMESTARI_VERSION "\n", ""},
      {"--help", 0, "Usage: visamestari [OPTION]...\nVisamestari " VISAMESTARI_VERSION " ", ""},
      {"--bogus", 2, "", "visamestari: unknown option '--bogus'"},
      {"--data-dir", 2, "", "needs a value"},
      {"extra", 2, "", "unexpected argument 'extra'"},
      {"--data-dir missing", 2, "", "missing: No such file or directory"},
      {"--data-dir file", 2, "", "file: Not a directory"},
      {"--data-dir " + dir.path() + " --fullscreen", 1, "", "no display"},
      // What the user typed comes back as one line, with no control
      // character and no byte that is not UTF-8 (the terminal would act on
      // them).
      {"\"$(printf -- '--x\\nforged\\033[2J')\"", 2, "", "unknown option '--x\\nforged\\x1b[2J'"},
      {"\"$(printf -- '--\\377\\302\\233ä')\"", 2, "", "unknown option '--\\xff\\xc2\\x9bä'"},
      {"--data-dir \"$(printf 'a\\tb\\rc')\"", 2, "", "the folder a\\tb\\rc: No such file"},
      {"--remove 3 --remove 2 --yes", 2, "", "option '--remove' given twice"},
      {"--export csv a.csv --export=json", 2, "", "option '--export' given twice"},
      {"--room 'https://r/#huone=k!' --list", 2, "", "--room: the page's link names no room"},
      {"--room https://r/h --show-link", 2, "", "--room: the room's address is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const GameRun r = runGame(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(std::count_if(
                    r.err.begin(), r.err.end() - 1,
                    [](char ch) { return ch != '\t' && static_cast<unsigned char>(ch) < 0x20; }),
                0)
          << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace
}  // namespace vm
