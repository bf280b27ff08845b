// Normality of a peak list (the "peaks" action normality) and the scoring
// it shares with the assignment score: expected peaks from the shift
// statistics of assigned atoms are matched one to one with a peak list and
// with an ideal list drawn from the same statistics.
#pragma once

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn {

// Matches the k points(d, j) to the p expected peaks (centre, spread:
// (d, p)) on cost levels of 1 - exp(-dist^2/2); cost is a p x k work
// array, assign(1..max(p, k)) the point of each expected peak (0: none),
// total the summed cost levels, score the summed exp(-dist^2/2).
void pnmat(const Array2<double>& centre, const Array2<double>& spread, int p,
           const Array2<double>& points, int k, int d, Array2<double>& cost, Array<int>& assign,
           double& total, double& score);

void pnorm(const Array<bool>& selection);

// Scoring and report of reference entries ref(1..p) against evaluated
// entries eval(1..q) in d dimensions; false (error reported) when an atom
// has no shift spread.
bool normality_report(const Array<int>& ref, int p, const Array<int>& eval, int q, int d);

// The action (params(1..nparam) after the action word).
void normality_action(Array<Str<1000>>& params, int& nparam);

}  // namespace quarn
