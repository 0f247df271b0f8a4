/*
 * Turns the program's arguments into a CommandLine record, or into one error line, and builds the
 * texts for help, version and misplaced answers. One option table drives both the parser and the
 * help. The parser finds each argument's row, settles its value and calls the row's function,
 * which checks the value and records it. Rules between options that don't depend on their order
 * are tested once all arguments are read, while clashes between tools show up as each tool is
 * recorded.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/messages.h"

#ifndef VISAMESTARI_VERSION
#error "VISAMESTARI_VERSION comes from the project's version in CMakeLists.txt"
#endif
#if !defined(VISAMESTARI_HOMEPAGE) || !defined(VISAMESTARI_BUGTRACKER_URL)
#error "VISAMESTARI_HOMEPAGE and VISAMESTARI_BUGTRACKER_URL come from the CMake cache"
#endif

namespace vm {

namespace {

// The arguments that follow an option, for options that take more than the
// one value the table names (an optional file name after it, say).
class MoreArguments {
 public:
  // Both arguments are kept by reference, and next is the parser's own loop index. Taking an
  // operand therefore also moves the parser past it, and the object must not outlive the loop turn
  // that made it.
  MoreArguments(const std::vector<std::string_view>& args, size_t& next)
      : args_(args), next_(next) {}
  // The next argument when it is there and is no option.
  std::optional<std::string_view> takeOperand() {
    if (next_ >= args_.size()) return std::nullopt;
    const std::string_view a = args_[next_];
    // A lone "-" is one character long and so passes as an operand, while "-h" or "--bom" stays in
    // place for the parser to read as the next option.
    if (a.size() > 1 && a[0] == '-') return std::nullopt;
    ++next_;
    return a;
  }

 private:
  const std::vector<std::string_view>& args_;
  size_t& next_;
};

// The text goes between the quotes unchanged, with no escaping, so the result is for messages to
// people and not for a shell.
std::string quoted(std::string_view s) {
  // Appended: GCC 12 at -O3 warns falsely about "'" + std::string(s).
  std::string q = "'";
  q += s;
  q += "'";
  return q;
}

// One answer tool to a command line.
std::string setTool(CommandLine& o, StartAction tool, std::string_view name) {
  // A repeat of the same tool passes both tests. Only the once flag in the table stops a second
  // --remove, while --list --list is harmless and accepted. The show-link case is tested first
  // because its message names a different option: after --show-link, --list is told it cannot go
  // with --show-link, while in the reverse order --show-link is told it cannot go with the tools.
  if (o.action == StartAction::kShowLink && tool != StartAction::kShowLink)
    return fillIn(message("option %s cannot go with --show-link"), {quoted(name)});
  if (o.action != StartAction::kPlay && o.action != tool)
    return fillIn(message("option %s cannot go with --export, --list, --remove or --import"),
                  {quoted(name)});
  o.action = tool;
  return std::string();
}

// One row of the option table. The two flags come last and default to false, so a row ending in
// "true" answers at once and a row ending in "false, true" may be given only once. The texts are
// stored as message keys and pass through message() when they are shown.
struct Option {
  std::string_view name;       // "--data-dir"
  std::string_view shortName;  // "-h", or empty
  // The value the option takes, as the help names it ("DIR"); empty for an
  // option without a value. The value is the text after "=" or else the next
  // argument, whatever it looks like, as GNU programs read it.
  // Translated like the texts (KANSIO for DIR).
  const char* valueName;
  // The option's line of --help, in English: the key of its translation.
  const char* help;
  // Records the option; an error line when its value is wrong.
  std::string (*apply)(CommandLine& o, std::string_view value, MoreArguments& more);
  // --help and --version: the rest of the line is not read.
  bool answersAtOnce = false;
  // Given twice, it is a usage error: of two values that choose what is
  // written or removed, neither may be dropped in silence.
  bool once = false;
};

// New options go here: the parser and the help text follow the table.
const Option kOptions[] = {
    {"--help", "-h", nullptr, messageId("show this help and exit"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.action = StartAction::kHelp;
       return std::string();
     },
     true},
    {"--version", "", nullptr, messageId("show the version and the licences and exit"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.action = StartAction::kVersion;
       return std::string();
     },
     true},
    {"--fullscreen", "", nullptr, messageId("play full screen"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       // Of --fullscreen and --window the later one wins, since both write the same field. The
       // separate flag records that either was given at all.
       o.windowMode = WindowMode::kFullscreen;
       o.windowModeGiven = true;
       return std::string();
     }},
    {"--window", "", nullptr, messageId("play in a window"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.windowMode = WindowMode::kWindow;
       o.windowModeGiven = true;
       return std::string();
     }},
    {"--language", "", messageId("LANG"),
     messageId("play in LANG: fi (Finnish, the default) or en (English)"),
     [](CommandLine& o, std::string_view value, MoreArguments&) {
       // The optional is stored as it is, so the options can tell a chosen language from none
       // given.
       const std::optional<Language> language = languageOfCode(value);
       if (!language)
         return fillIn(message("option '--language' takes fi or en, not %s"), {quoted(value)});
       o.language = language;
       return std::string();
     }},
    {"--data-dir", "", messageId("DIR"),
     messageId("keep the answers (vastot.dat) in the folder DIR"),
     [](CommandLine& o, std::string_view value, MoreArguments&) {
       if (value.empty()) return std::string(message("option '--data-dir' needs a folder"));
       // This and --user-data write the same two fields, so the later of them wins. That is why
       // --user-data also clears the folder left by an earlier --data-dir.
       o.dataPlace = DataPlace::kGiven;
       o.dataDir = std::string(value);
       return std::string();
     }},
    {"--export", "", messageId("FORMAT"),
     messageId("write the answers (xlsx, csv or json) to [FILE]"),
     [](CommandLine& o, std::string_view value, MoreArguments& more) {
       // The format must match exactly, in lower case, and is settled before the file name is
       // looked for. A wrong format thus stops the parse without consuming a further argument.
       if (value == "csv")
         o.exportFormat = ExportFormat::kCsv;
       else if (value == "json")
         o.exportFormat = ExportFormat::kJson;
       else if (value == "xlsx")
         o.exportFormat = ExportFormat::kXlsx;
       else
         return fillIn(message("option '--export' takes xlsx, csv or json, not %s"),
                       {quoted(value)});
       o.exportFile.clear();
       // No file name and "-" both leave exportFile empty. The "-" is still consumed, as otherwise
       // the parser would meet it next and reject it as an unexpected argument.
       if (const auto file = more.takeOperand(); file && *file != "-") o.exportFile = *file;
       return setTool(o, StartAction::kExport, "--export");
     },
     false, true},
    {"--bom", "", nullptr, messageId("start the CSV with a byte order mark (BOM)"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.bom = true;
       return std::string();
     }},
    {"--as-typed", "", nullptr, messageId("write formula-like answers into the CSV as typed"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.asTyped = true;
       return std::string();
     }},
    {"--list", "", nullptr, messageId("list the players with their numbers"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       return setTool(o, StartAction::kList, "--list");
     }},
    {"--remove", "", messageId("N"), messageId("remove player number N and their answers"),
     [](CommandLine& o, std::string_view value, MoreArguments&) {
       uint64_t n = 0;
       const char* end = value.data() + value.size();
       const auto [p, ec] = std::from_chars(value.data(), end, n);
       // The whole text has to be the number: "3x" stops before the end, "-3" does not parse as
       // unsigned, and a number beyond 64 bits gives an error code. Without the test against end,
       // "3x" would remove player 3.
       if (value.empty() || ec != std::errc() || p != end)
         return fillIn(message("option '--remove' takes a player's number, not %s"),
                       {quoted(value)});
       o.removeNumber = n;
       return setTool(o, StartAction::kRemove, "--remove");
     },
     false, true},
    {"--import", "", messageId("FILE"),
     messageId("add the answers of FILE that are not stored yet"),
     [](CommandLine& o, std::string_view value, MoreArguments&) {
       if (value.empty()) return std::string(message("option '--import' needs a file"));
       o.importFile = std::string(value);
       return setTool(o, StartAction::kImport, "--import");
     },
     false, true},
    {"--yes", "", nullptr, messageId("remove without asking"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.yes = true;
       return std::string();
     }},
    {"--room", "", messageId("URL"),
     messageId("play in the shared room at URL (its folder or link)"),
     [](CommandLine& o, std::string_view value, MoreArguments&) {
       // An empty address is refused because the checks after the loop read an empty roomUrl as no
       // room given.
       if (value.empty()) return std::string(message("option '--room' needs the room's address"));
       o.roomUrl = std::string(value);
       return std::string();
     }},
    {"--room-ca", "", messageId("FILE"),
     messageId("trust the room's server by the certificates in FILE"),
     [](CommandLine& o, std::string_view value, MoreArguments&) {
       if (value.empty()) return std::string(message("option '--room-ca' needs a file"));
       o.roomCa = std::string(value);
       return std::string();
     }},
    {"--plain-http-password", "", nullptr,
     messageId("send the room's password over plain http too"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.plainHttpPassword = true;
       return std::string();
     }},
    {"--netrc-port", "", messageId("PORT"),
     messageId("take ~/.netrc's password for the room's PORT too"),
     [](CommandLine& o, std::string_view value, MoreArguments&) {
       unsigned port = 0;
       const char* end = value.data() + value.size();
       const auto [p, ec] = std::from_chars(value.data(), end, port);
       // A number such as 70000 fits in unsigned and is caught only by the upper bound. Port 0 is
       // refused because netrcPort being 0 means that the option was not given.
       if (value.empty() || ec != std::errc() || p != end || port == 0 || port > 65535)
         return fillIn(message("option '--netrc-port' takes a port from 1 to 65535, not %s"),
                       {quoted(value)});
       o.netrcPort = port;
       return std::string();
     }},
    {"--show-link", "", nullptr, messageId("show the room's link as a QR code (with --room)"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       return setTool(o, StartAction::kShowLink, "--show-link");
     }},
    {"--user-data", "", nullptr, messageId("keep the answers in your own data folder"),
     [](CommandLine& o, std::string_view, MoreArguments&) {
       o.dataPlace = DataPlace::kUserData;
       o.dataDir.clear();
       return std::string();
     }},
};

// Names must match in full, so a shortened "--exp" is unknown. The empty shortName is skipped
// because it would equal an empty name. The result points into the static table, so it stays valid
// and identifies the option by its address.
const Option* findOption(std::string_view name) {
  for (const Option& option : kOptions)
    if (name == option.name || (!option.shortName.empty() && name == option.shortName))
      return &option;
  return nullptr;
}

}  // namespace

// Reads from left to right and stops at the first error, so an error before --help is reported
// instead of the help. When error is not empty, options may hold part of the line and should not
// be acted on.
ParsedCommandLine parseCommandLine(const std::vector<std::string_view>& args) {
  ParsedCommandLine r;
  bool optionsEnded = false;
  std::vector<const Option*> given;  // the options of `once` so far
  // The loop header has no increment because one turn may use up to three arguments. With
  // "--export csv out.csv --bom", i is 1 after the name, 2 after the value and 3 after the file,
  // so the next turn reads "--bom".
  for (size_t i = 0; i < args.size();) {
    const std::string_view arg = args[i++];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The program takes no free-standing arguments, so whatever follows "--" is an error too, as
    // is a lone "-" that no option took.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      r.error = fillIn(message("unexpected argument %s (see visamestari --help)"), {quoted(arg)});
      return r;
    }
    // --name=value for long options; short ones take no attached value.
    std::string_view name = arg;
    std::optional<std::string_view> value;
    if (arg.substr(0, 2) == "--") {
      // Only the first "=" splits, so "--data-dir=a=b" names the folder "a=b".
      if (const size_t eq = arg.find('='); eq != arg.npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    }
    const Option* option = findOption(name);
    if (!option) {
      r.error = fillIn(message("unknown option %s (see visamestari --help)"), {quoted(name)});
      return r;
    }
    if (option->once) {
      // Rows are compared by address, so it makes no difference how the option was spelled or what
      // value it carries.
      if (std::find(given.begin(), given.end(), option) != given.end()) {
        r.error = fillIn(message("option %s given twice; give it once"), {quoted(option->name)});
        return r;
      }
      given.push_back(option);
    }
    if (!option->valueName) {
      // The optional separates an empty value from none: "--yes=" is refused here, and
      // "--data-dir=" reaches its row with an empty text instead of swallowing the next argument.
      if (value) {
        r.error = fillIn(message("option %s takes no value"), {quoted(option->name)});
        return r;
      }
    } else if (!value) {
      if (i >= args.size()) {
        r.error = fillIn(message("option %s needs a value (%s)"),
                         {quoted(option->name), message(option->valueName)});
        return r;
      }
      value = args[i++];
    }
    MoreArguments more(args, i);
    r.error = option->apply(r.options, value.value_or(std::string_view()), more);
    // Returning here skips the checks below, so "--bom --help" shows the help although --bom alone
    // would be an error.
    if (!r.error.empty() || option->answersAtOnce) return r;
  }
  const CommandLine& o = r.options;
  // These rules wait until the whole line is read so that order does not matter: "--bom --export
  // csv" is as good as the reverse. The chain reports only the first rule broken.
  if (o.bom && !(o.action == StartAction::kExport && o.exportFormat == ExportFormat::kCsv))
    r.error = message("option '--bom' works only with --export csv");
  else if (o.asTyped && !(o.action == StartAction::kExport && o.exportFormat == ExportFormat::kCsv))
    r.error = message("option '--as-typed' works only with --export csv");
  else if (o.yes && o.action != StartAction::kRemove)
    r.error = message("option '--yes' works only with --remove");
  else if (!o.roomUrl.empty() && o.dataPlace != DataPlace::kCurrentDirectory)
    r.error = message("option '--room' cannot go with --data-dir or --user-data");
  else if (!o.roomCa.empty() && o.roomUrl.empty())
    r.error = message("option '--room-ca' works only with --room");
  else if (o.plainHttpPassword && o.roomUrl.empty())
    r.error = message("option '--plain-http-password' works only with --room");
  else if (o.netrcPort != 0 && o.roomUrl.empty())
    r.error = message("option '--netrc-port' works only with --room");
  else if (o.action == StartAction::kShowLink && o.roomUrl.empty())
    r.error = message("option '--show-link' works only with --room");
  return r;
}

// Gives a hint only when the current folder is in use, it holds no answers and the user's data
// folder does; otherwise the text is empty.
std::string answersElsewhereHint(DataPlace place, bool answersHere, bool userDataHasAnswers,
                                 const std::string& userDataAnswers) {
  if (place != DataPlace::kCurrentDirectory || answersHere || !userDataHasAnswers) return "";
  return fillIn(message("there is no vastot.dat in this folder, but the game started from the menu "
                        "keeps its answers in %s: add --user-data to use them"),
                {userDataAnswers});
}

namespace {

// An option's names as its row of --help starts: "  -h, --help",
// "      --data-dir DIR".
std::string helpNames(const Option& option) {
  std::string names = "  ";
  // Appended piece by piece: GCC 12 at -O3 warns falsely about a string
  // added to a temporary one.
  if (option.shortName.empty()) {
    // Four blanks take the place of "-h, ", so the long names line up whether or not a short one
    // precedes them.
    names += "    ";
  } else {
    names += option.shortName;
    names += ", ";
  }
  names += option.name;
  if (option.valueName) {
    names += " ";
    names += message(option.valueName);
  }
  return names;
}

}  // namespace

std::string helpText() {
  // One column for every help text, as GNU programs have it: names too long
  // for the space before it stand on a line of their own.
  constexpr size_t kHelpColumn = 24;
  std::string t;
  t += message("Usage: visamestari [OPTION]...");
  t += "\n";
  t += fillIn(message("Visamestari %s asks you a hundred questions and then analyses you,\n"
                      "tongue in cheek."),
              {VISAMESTARI_VERSION});
  t += "\n\n";
  for (const Option& option : kOptions) {
    std::string names = helpNames(option);
    // The 2 keeps at least two blanks before the help text, so names of up to 22 characters share
    // its line. "      --data-dir DIR" has 20 and is padded to 24; "      --plain-http-password"
    // has 27, so it gets its own line and the cleared string becomes 24 blanks on the next.
    if (names.size() + 2 > kHelpColumn) {
      t += names;
      t += "\n";
      names.clear();
    }
    names.resize(kHelpColumn, ' ');
    t += names;
    t += message(option.help);
    t += "\n";
  }
  t += "\n";
  t += message(
      "The answers go to vastot.dat in the current directory, unless you choose\n"
      "another folder (--data-dir) or your own data folder (--user-data:\n"
      "$XDG_DATA_HOME/visamestari). The game started from the menu uses your own\n"
      "data folder. Everyone who plays with the same answer file can read all\n"
      "of its answers.\n"
      "\n"
      "F11 or Alt+Enter switches between full screen and a window.\n"
      "The manual has more: man 6 visamestari\n");
  t += "\n";
  // The closing lines of the GNU standards, where help2man and people look
  // for them.
  t += fillIn(message("Report bugs to: <%s>"), {VISAMESTARI_BUGTRACKER_URL});
  t += "\n";
  t += fillIn(message("visamestari home page: <%s>"), {VISAMESTARI_HOMEPAGE});
  t += "\n";
  return t;
}

// The version is joined to its neighbours at compile time, so the macro must be a string literal.
// Unlike the help, this text is not translated.
std::string versionText() {
  return "visamestari " VISAMESTARI_VERSION
         "\n"
         "Copyright (C) 2026 The Visamestari developers\n"
         "License GPL-2.0-or-later: <https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
         "The built-in 8x16 code page 850 font comes from Debian's console-data package\n"
         "(Linux console tools data, GPL-2.0).\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Playing, the help, the version and the room's link are not answer tools and give no value. A new
// tool in StartAction needs a case here, since the default would otherwise take it for one of
// those without a warning.
std::optional<AnswerTool> answerToolOf(StartAction action) {
  switch (action) {
    case StartAction::kExport:
      return AnswerTool::kExport;
    case StartAction::kList:
      return AnswerTool::kList;
    case StartAction::kRemove:
      return AnswerTool::kRemove;
    case StartAction::kImport:
      return AnswerTool::kImport;
    default:
      return std::nullopt;
  }
}

}  // namespace vm
