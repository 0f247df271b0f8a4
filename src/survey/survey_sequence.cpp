#include "survey/survey_sequence.h"

namespace vm {

void startSurvey(Program&) {}

}  // namespace vm
