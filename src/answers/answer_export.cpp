#include "answers/answer_export.h"

#include <cstdio>

#include "store/answer_store.h"

namespace vm {

bool startsLikeFormula(std::string_view s) {
  return !s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos;
}

void appendCsvField(std::string& out, std::string_view field, bool asTyped) {
  std::string neutralised;
  std::string_view s = field;
  if (!asTyped && startsLikeFormula(field)) {
    // Pushed and appended: GCC 12 warns falsely about assigning "'".
    neutralised.push_back('\'');
    neutralised.append(field);
    s = neutralised;
  }
  // U+00A0 (code page 850's 0xFF) is a blank too, to the eye and to the
  // spreadsheets that trim fields.
  const auto blankAt = [&](size_t i) {
    return s[i] == ' ' || s[i] == '\t' || (s.compare(i, 2, "\xC2\xA0") == 0);
  };
  const bool blankEnd =
      !s.empty() && (blankAt(0) || s.back() == ' ' || s.back() == '\t' ||
                     (s.size() >= 2 && s.compare(s.size() - 2, 2, "\xC2\xA0") == 0));
  if (!blankEnd && s.find_first_of(",\"\r\n") == s.npos) {
    out.append(s);
    return;
  }
  out.push_back('"');
  for (char c : s) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void appendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

namespace {

// Most answers are plain ASCII that needs neither conversion nor quoting:
// they go to the output as they are. A table per format marks the bytes that
// need the long way: the control codes, the bytes above 0x7E, and the format's
// own special characters.
using ByteClass = std::array<bool, 256>;
constexpr ByteClass longWay(std::string_view special) {
  ByteClass t{};
  for (int c = 0; c < 256; ++c)
    t[c] = c < 0x20 || c >= 0x7F || special.find(char(c)) != special.npos;
  return t;
}
constexpr ByteClass kCsvLongWay = longWay(",\"");
constexpr ByteClass kJsonLongWay = longWay("\"\\");

bool blankEnds(std::string_view s) {
  return !s.empty() && (s.front() == ' ' || s.back() == ' ');
}

bool plainAscii(std::string_view cp850, const ByteClass& longWay) {
  unsigned hits = 0;
  for (char ch : cp850) hits |= longWay[static_cast<unsigned char>(ch)];
  return hits == 0;
}

// Collects the output and hands it on in large pieces.
class Chunks {
 public:
  explicit Chunks(const ExportOutput& out) : out_(out) { buf_.reserve(kChunk + 8192); }
  std::string& buf() { return buf_; }
  bool maybeFlush() { return buf_.size() < kChunk || flush(); }
  bool flush() {
    const bool ok = buf_.empty() || out_(buf_);
    buf_.clear();
    return ok;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  const ExportOutput& out_;
  std::string buf_;
};

}  // namespace

ScanReport exportAnswers(AnswerStore& store, ExportFormat format, bool bom,
                         const QuestionTexts& questions, const ExportOutput& out, bool asTyped) {
  if (format == ExportFormat::kXlsx) return ScanReport{};  // not a text: see exportXlsx
  Chunks chunks(out);
  std::string& b = chunks.buf();
  bool any = false;
  const auto start = [&] {
    if (format == ExportFormat::kCsv) {
      if (bom) b += "\xEF\xBB\xBF";
      b += "Pelaaja";
      for (size_t q = 2; q <= kQuestionCount; ++q) {
        b.push_back(',');
        std::string text;
        appendVisibleUtf8(text, questions[q - 1]);
        appendCsvField(b, text, asTyped);
      }
      b += "\r\n";
    } else {
      b.push_back('[');
    }
    return chunks.maybeFlush();
  };
  std::string text;
  const auto record = [&](const AnswerRecord& rec) {
    if (format == ExportFormat::kCsv) {
      for (size_t q = 0; q < kQuestionCount; ++q) {
        if (q > 0) b.push_back(',');
        if (plainAscii(rec[q], kCsvLongWay) && !blankEnds(rec[q]) &&
            (asTyped || !startsLikeFormula(rec[q]))) {
          b += rec[q];
          continue;
        }
        text.clear();
        appendVisibleUtf8(text, rec[q]);
        appendCsvField(b, text, asTyped);
      }
      b += "\r\n";
    } else {
      b += any ? ",\n" : "\n";
      text.clear();
      appendVisibleUtf8(text, rec[0]);
      b += "{\"name\": ";
      appendJsonString(b, text);
      b += ", \"answers\": [";
      for (size_t q = 0; q < kQuestionCount; ++q) {
        if (q > 0) b += ", ";
        if (plainAscii(rec[q], kJsonLongWay)) {
          b.push_back('"');
          b += rec[q];
          b.push_back('"');
          continue;
        }
        text.clear();
        appendVisibleUtf8(text, rec[q]);
        appendJsonString(b, text);
      }
      b += "]}";
    }
    any = true;
    return chunks.maybeFlush();
  };
  ScanReport report = store.scan(start, record);
  if (report.outcome == StoreOutcome::kDone) {
    if (format == ExportFormat::kJson) b += any ? "\n]\n" : "]\n";
    if (!chunks.flush()) report.outcome = StoreOutcome::kStopped;
  }
  return report;
}

ScanReport listPlayers(AnswerStore& store, std::vector<Text>& names) {
  names.clear();
  return store.scan([] { return true; },
                    [&](const AnswerRecord& rec) {
                      names.push_back(rec[0]);
                      return true;
                    });
}

std::string formatPlayerList(const std::vector<Text>& names) {
  const int width = static_cast<int>(std::to_string(names.size()).size());
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%*zu. ", width, i + 1);
    out += number;
    appendVisibleUtf8(out, names[i]);
    out.push_back('\n');
  }
  return out;
}

}  // namespace vm
