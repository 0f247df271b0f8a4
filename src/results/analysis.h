#pragma once
#include <string_view>

#include "game/program.h"

namespace vm {

inline constexpr size_t kAnalysisGroupCount = 20;
inline constexpr size_t kAnalysisLinesPerGroup = 4;

// One character reading: four lines that run on as one paragraph.
using AnalysisGroup = Table<std::string_view, kAnalysisLinesPerGroup>;

// The readings the analysis draws from, groups 1..20.
extern const Table<AnalysisGroup, kAnalysisGroupCount> AnalysisTable;
// The same readings for English readers.
extern const Table<AnalysisGroup, kAnalysisGroupCount> AnalysisTableEn;

// The readings of `language`.
const Table<AnalysisGroup, kAnalysisGroupCount>& analysisTableIn(Language language);

// The group a random number r in [0, 1) picks: 1..20, each equally likely.
Real analysisGroupFor(Real r);

// The results of the completed survey with one random reading, then the offer
// to print it; "T" or "t" prints, any other key returns.
void showAnalysis(Program& program);

}  // namespace vm
