// The report of the benchmark: one Markdown table per size (with sqlite3 beside it and where
// the time goes) and the table of targets.
#pragma once
#include <vector>

#include "bench_results.h"

namespace bench {

void PrintSize(const SizeResult& s);
// The targets of the largest size (and the scaling from N = 10,000).
void PrintTargets(const std::vector<SizeResult>& all);

}  // namespace bench
