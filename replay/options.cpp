/*
 * Turns the command line into an Options, or into a one-line error at the first argument that does
 * not fit. One pass runs from left to right, and an option that needs a value takes the argument
 * after it. A repeated option replaces the earlier value, but the script and the choice of printer
 * may be given only once.
 */
#include "replay/options.h"

#include <charconv>
#include <cstdio>

namespace vm::replay {

namespace {

// Wants exactly count digits, so signs, spaces and text that is too short give nullopt.
std::optional<int> digits(const std::string& s, size_t pos, size_t count) {
  if (pos + count > s.size()) return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

}  // namespace

std::optional<double> parseTimeOfDay(const std::string& s) {
  // The length is checked first, which keeps the fixed positions read below inside the string.
  if (s.size() != 8 && s.size() != 11) return std::nullopt;
  if (s[2] != ':' || s[5] != ':') return std::nullopt;
  auto h = digits(s, 0, 2), m = digits(s, 3, 2), sec = digits(s, 6, 2);
  if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 59) return std::nullopt;
  int hundredths = 0;
  if (s.size() == 11) {
    auto hh = digits(s, 9, 2);
    if (s[8] != '.' || !hh) return std::nullopt;
    hundredths = *hh;
  }
  // "12:30:15.50" gives 43200 + 1800 + 15 + 0.5 = 45015.5.
  return *h * 3600.0 + *m * 60.0 + *sec + hundredths / 100.0;
}

OptionsResult parseOptions(const std::vector<std::string>& args) {
  Options o;
  bool haveScript = false, printerChosen = false;
  auto bad = [](const std::string& what) { return OptionsResult{std::nullopt, what}; };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop does not see it as an argument again. The value is taken
    // even if it begins with a dash.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--start") {
      if (!value(v)) return bad("--start needs a time HH:MM:SS[.hh]");
      auto t = parseTimeOfDay(v);
      if (!t) return bad("bad --start time: " + v);
      o.startSeconds = *t;
    } else if (a == "--seed") {
      if (!value(v)) return bad("--seed needs a number");
      uint64_t n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // from_chars stops at the first character that does not fit, so the end is compared too:
      // "12x" is refused, as are an empty value, a minus sign and a number too big for 64 bits.
      if (ec != std::errc() || p != v.data() + v.size()) return bad("bad --seed: " + v);
      o.seed = n;
    } else if (a == "--shots") {
      if (!value(v) || v.empty()) return bad("--shots needs a folder");
      o.shotsDir = v;
    } else if (a == "--printer") {
      // A flag of its own is needed, because an empty printerFile stands both for no choice and
      // for --printer-fails.
      if (printerChosen) return bad("only one of --printer and --printer-fails");
      if (!value(v) || v.empty()) return bad("--printer needs a file");
      o.printerFile = v;
      printerChosen = true;
    } else if (a == "--room") {
      if (!value(v) || v.empty()) return bad("--room needs the room's address");
      o.room = v;
    } else if (a == "--language") {
      if (!value(v)) return bad("--language needs fi or en");
      const auto language = languageOfCode(v);
      if (!language) return bad("bad --language: " + v + " (fi or en)");
      o.language = *language;
    } else if (a == "--printer-fails") {
      if (printerChosen) return bad("only one of --printer and --printer-fails");
      o.printerFile.reset();
      printerChosen = true;
    } else if (a == "--max-seconds") {
      if (!value(v)) return bad("--max-seconds needs a number");
      double s = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
      // from_chars also reads "nan" and "inf": the negated test refuses the first and the upper
      // bound the second.
      if (ec != std::errc() || p != v.data() + v.size() || !(s > 0) || s > 1e7)
        return bad("bad --max-seconds: " + v);
      o.maxSeconds = s;
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return bad("unknown option: " + a);
    } else {
      // A lone "-" and an empty argument also arrive here and count as the script.
      if (haveScript) return bad("only one script: " + a);
      o.script = a;
      haveScript = true;
    }
  }
  if (!haveScript) return bad("usage: visamestari-replay [options] SCRIPT");
  return OptionsResult{o, {}};
}

}  // namespace vm::replay
