#pragma once
// Runs survey screens in-process on the headless backend, so that tests can
// look at the state record after each step. Keys come from a queue and are
// handed over one at a time, when the program has found the keyboard empty
// for a while; once the queue is empty the run stops with OutOfKeys.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/program.h"
#include "platform/headless/headless_backend.h"
#include "platform/memory_file_system.h"
#include "platform/printer.h"
#include "replay/script.h"
#include "survey/question_table.h"

namespace vm::test {

struct OutOfKeys {};

class SurveyDriver : public HeadlessBackend::Observer {
 public:
  SurveyDriver() : printer_(makeFailingPrinter()), program_(backend_, files_, *printer_) {
    backend_.setObserver(this);
    fillQuestionTable(program_.state);
    program_.screen.openDisplay();
    program_.state.menuSelection = 1;
  }
  ~SurveyDriver() override { backend_.setObserver(nullptr); }

  Program& program() { return program_; }
  SurveyState& state() { return program_.state; }
  MemoryFileSystem& files() { return files_; }

  // Queues the keys of a replay-style script ("ab{Enter}{Esc}").
  void type(const std::string& script) {
    const auto parsed = replay::parseScript(script);
    if (parsed.error) throw std::runtime_error("bad keys: " + parsed.error->token);
    for (const auto& e : parsed.events)
      if (e.kind == replay::ScriptEvent::Kind::kKey) keys_.push_back(e.key);
  }
  size_t keysLeft() const { return keys_.size(); }
  // Drops keys that the last run left unread.
  void clearKeys() { keys_.clear(); }

  // Runs `screen` until it returns; false when it was still waiting for a key
  // after the queue ran out.
  bool run(const std::function<void(Program&)>& screen) {
    try {
      screen(program_);
      return true;
    } catch (const OutOfKeys&) {
      return false;
    }
  }

  // Called at every key wait, from inside the program's loops.
  std::function<void()> onWait;

  void onEmptyPoll(HeadlessBackend& backend) override {
    // More empty polls than a keyboard flush makes, as a person types.
    if (backend.emptyPollsInARow() < kWaitingPolls || backend.keysWaiting()) return;
    if (onWait) onWait();
    if (keys_.empty()) throw OutOfKeys{};
    backend.pushKey(keys_.front());
    keys_.pop_front();
  }
  void onClockReading(HeadlessBackend&) override {}

 private:
  HeadlessBackend backend_;
  MemoryFileSystem files_;
  std::unique_ptr<PrinterPort> printer_;
  Program program_;
  std::deque<std::string> keys_;
};

// n answers, "<prefix><k>{Enter}" for k = from .. from + n - 1.
inline std::string numberedAnswers(int from, int n, const std::string& prefix) {
  std::string out;
  for (int k = from; k < from + n; ++k) out += prefix + std::to_string(k) + "{Enter}";
  return out;
}

}  // namespace vm::test
