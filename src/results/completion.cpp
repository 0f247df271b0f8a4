#include "results/completion.h"

namespace vm {

void completeSurvey(Program& p) {
  p.state.questionNumber = 0;
}

}  // namespace vm
