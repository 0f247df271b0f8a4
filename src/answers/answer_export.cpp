#include "answers/answer_export.h"

#include <cstdio>
#include <cstring>

#include "store/answer_store.h"

namespace vm {

bool startsLikeFormula(std::string_view s) {
  return !s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos;
}

// The apostrophe goes in before quoting is decided, so =1,5 becomes '=1,5 and is then quoted for
// its comma.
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
    // compare() clamps its length to what is left, so a one-byte field is simply unequal to the
    // two-byte blank and nothing is read past the end.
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
    // Where char is signed, a UTF-8 byte above 0x7F would be negative and pass for a control code
    // below; unsigned, it is copied unchanged.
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

// The answers leave the program through a table for each format: the
// UTF-8 of every byte (as appendVisibleUtf8 has it) with the format's own
// escapes. In the CSV table the comma and the quotation mark carry kQuoted
// in their size, which a field's pass collects, so that a field is read once
// whatever it holds.
constexpr uint8_t kQuoted = 0x80;
constexpr uint8_t kSizeBits = 0x03;
using PieceTable = std::array<Utf8Piece, 256>;

constexpr PieceTable csvPieces() {
  PieceTable t = kVisibleUtf8;
  t['"'] = {{'"', '"', 0}, 2 | kQuoted};
  t[','].size |= kQuoted;
  return t;
}
constexpr PieceTable jsonPieces() {
  PieceTable t = kVisibleUtf8;
  t['"'] = {{'\\', '"', 0}, 2};
  t['\\'] = {{'\\', '\\', 0}, 2};
  return t;
}
constexpr PieceTable kCsvPieces = csvPieces();
constexpr PieceTable kJsonPieces = jsonPieces();

// Writes `cp850` through `table` at `p`, which has room for 3 bytes a byte and
// one more; returns the end. `seen` collects the pieces' size bytes.
char* throughTable(char* p, std::string_view cp850, const PieceTable& table, uint8_t& seen) {
  for (char ch : cp850) {
    const Utf8Piece& piece = table[static_cast<uint8_t>(ch)];
    std::memcpy(p, &piece, sizeof piece);
    p += piece.size & kSizeBits;
    seen |= piece.size;
  }
  return p;
}

// A blank at an end, to the eye and to a spreadsheet: the space and code
// page 850's no-break space. (A tab or a line break shows as its picture.)
bool blankByte(char c) {
  return c == ' ' || c == '\xFF';
}

}  // namespace

void appendCsvFieldFromCp850(std::string& out, std::string_view cp850, bool asTyped) {
  // Room in front for the opening quotation mark and the apostrophe, which
  // are known only after the pass.
  const size_t at = out.size();
  out.resize(at + 2 + 3 * cp850.size() + 2);
  char* const text = out.data() + at + 2;
  uint8_t seen = 0;
  const size_t size = static_cast<size_t>(throughTable(text, cp850, kCsvPieces, seen) - text);
  // The pictures and letters that stand for other bytes are no formula, no
  // blank and no special character of CSV: the decisions are the bytes'.
  const bool formula = !asTyped && !cp850.empty() &&
                       std::string_view("=+-@").find(cp850.front()) != std::string_view::npos;
  const bool quoted = (seen & kQuoted) || (!cp850.empty() && blankByte(cp850.back())) ||
                      (!formula && !cp850.empty() && blankByte(cp850.front()));
  const size_t front = size_t{quoted} + size_t{formula};
  char* p = out.data() + at;
  if (front < 2) std::memmove(p + front, text, size);
  if (quoted) *p++ = '"';
  if (formula) *p++ = '\'';
  p += size;
  if (quoted) *p++ = '"';
  out.resize(static_cast<size_t>(p - out.data()));
}

void appendJsonStringFromCp850(std::string& out, std::string_view cp850) {
  const size_t at = out.size();
  out.resize(at + 1 + 3 * cp850.size() + 2);
  char* p = out.data() + at;
  *p++ = '"';
  uint8_t seen = 0;
  p = throughTable(p, cp850, kJsonPieces, seen);
  *p++ = '"';
  out.resize(static_cast<size_t>(p - out.data()));
}

namespace {

// Collects the output and hands it on in large pieces.
class Chunks {
 public:
  // A record is appended whole before the size is looked at, so the buffer can pass kChunk; the
  // extra 8192 bytes leave room for that. `out` is kept by reference and must outlive this object.
  explicit Chunks(const ExportOutput& out) : out_(out) { buf_.reserve(kChunk + 8192); }
  std::string& buf() { return buf_; }
  bool maybeFlush() { return buf_.size() < kChunk || flush(); }
  // An empty buffer counts as success without calling the output. The buffer is cleared even after
  // a failure, so a refused piece is not offered again.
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
                         const QuestionTexts& questions, const ExportOutput& out, bool asTyped,
                         std::string_view playerHeading) {
  if (format == ExportFormat::kXlsx) return ScanReport{};  // not a text: see exportXlsx
  Chunks chunks(out);
  std::string& b = chunks.buf();
  bool any = false;
  const auto start = [&] {
    if (format == ExportFormat::kCsv) {
      if (bom) b += "\xEF\xBB\xBF";
      b += playerHeading;
      for (size_t q = 2; q <= kQuestionCount; ++q) {
        b.push_back(',');
        appendCsvFieldFromCp850(b, questions[q - 1], asTyped);
      }
      b += "\r\n";
    } else {
      b.push_back('[');
    }
    return chunks.maybeFlush();
  };
  const auto record = [&](const AnswerRecord& rec) {
    if (format == ExportFormat::kCsv) {
      for (size_t q = 0; q < kQuestionCount; ++q) {
        if (q > 0) b.push_back(',');
        appendCsvFieldFromCp850(b, rec[q], asTyped);
      }
      b += "\r\n";
    } else {
      b += any ? ",\n" : "\n";
      b += "{\"name\": ";
      appendJsonStringFromCp850(b, rec[0]);
      b += ", \"answers\": [";
      for (size_t q = 0; q < kQuestionCount; ++q) {
        if (q > 0) b += ", ";
        appendJsonStringFromCp850(b, rec[q]);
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
  // The digits of the largest number set the width: with 12 names, the first number is padded to
  // two places to line up with 12.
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
