/*
 * Builds the analysis as a plain text page and sends it to the printer. The whole page is composed
 * in memory from the survey state before a job is opened, so the printer gets it in a single
 * write. If the job can't be opened, written or closed, the cause goes to the failure reporter and
 * a short message appears on screen.
 */
#include "results/print_out.h"

#include "platform/messages.h"
#include "results/analysis.h"

namespace vm {

namespace {
const std::string_view kLineEnd = "\r\n";
}

Text composePrintOut(const SurveyState& s, Language language) {
  const auto say = [language](std::string_view finnish, std::string_view english) {
    return inLanguage(language, finnish, english);
  };
  Text out;
  // Missing parts default to empty views, so one helper serves headings, joined values and blank
  // lines, and each call adds exactly one line end.
  auto line = [&out](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    out.append(a).append(b).append(c).append(kLineEnd);
  };
  line(say("               Testin tulokset:"_cp, "               Test results:"_cp));
  line(say("  Pelaaja: "_cp, "  Player: "_cp), s.AnswerTable[1]);
  line("--------------------------------------"_cp);
  line("");
  line("");
  line(say("Käytit vastauksissasi eniten kirjainta "_cp,
           "The letter you used most in your answers was "_cp),
       s.mostUsedLetter, "."_cp);
  line(say("Tietokoneen tekemä analyysi vastaustesi pohjalta:"_cp,
           "The computer's analysis based on your answers:"_cp));
  line("");
  for (size_t i = 1; i <= kAnalysisLinesPerGroup; ++i) line("   "_cp, s.analysisLines[i]);
  return out;
}

void printAnalysis(Program& p) {
  const Text bytes = composePrintOut(p.state, p.language);
  bool printed = false;
  if (auto job = p.printer.open()) {
    // Closing counts as part of printing: a job whose write succeeds but whose close fails is
    // still reported as not printed.
    printed = job->write(bytes) && job->close();
    // A job that failed is destroyed unclosed here, which drops what was not
    // yet sent, before anything else opens a file.
  }
  if (printed) return;
  if (p.reportFailure) {
    std::string why = p.printer.lastError();
    p.reportFailure(fillIn(message("the analysis was not printed: %s"),
                           {why.empty() ? std::string(message("the printer failed")) : why}));
  }
  // The key only dismisses the message.
  showFailureMessage(p, p.say("Tulostaminen ei onnistunut!"_cp, "Printing failed!"_cp));
}

}  // namespace vm
