#pragma once
#include "game/program.h"

namespace vm {

enum class QuestionOutcome { answered, abandoned };

// What one key does to the answer being typed. The answer is edited at its
// end only; a key that no rule takes leaves it as it was.
struct EditResult {
  Text answer;
  bool accepted = false;  // Enter on a non-empty answer
};
EditResult applyEditingRules(const Text& answer, const Text& key, Real maxAnswerLength);

// One question step: shows currentQuestion under the next number (or the same
// number again when a survey is being continued), runs the one-line editor
// and its abort dialog. On `answered`, typedAnswer holds the answer and the
// LetterCounts include it; on `abandoned` nothing was counted.
QuestionOutcome askQuestion(Program& program);

}  // namespace vm
