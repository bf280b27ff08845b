// The score of an assignment (module score_class): the constant parts
// prepared once per problem, the score of each coh (a frequency term plus
// one peak term per dimension of every assigned expected peak it occurs
// in), the global, analysis and list scores, the local score of a coh, the
// population score bounds and the clash lists.
//
// Every term maps the two-sided tail probability of a deviation under a
// normal distribution so that a perfect fit gives 1, a deviation of swf
// (frequency) or swp (peaks) standard deviations gives 0 and worse fits
// give negative values.
#pragma once

#include <cstdint>

#include "assignment/asndata_records.h"
#include "assignment/asntools/peaklist_class.h"

namespace quarn {

namespace allatoms_class {
// atomarr1/atomarr2(1..n): lowest and highest expfreq mean per element
// index over the cohs with expected peaks (999 and -999 when none).
void get_minmaxfreq(allatoms& atoms, std::int32_t n);
}  // namespace allatoms_class

namespace allexppeaks_class {
// sums(s) := sum of pexist of the expected peaks of spectrum s; returns
// the total.
double count_probs(const allexppeaks& exps, Array<double>& sums);
}  // namespace allexppeaks_class

namespace score_class {

// ---- Set-up (once per built problem) ------------------------------------------
void init_score(assigndata_class::assigndata& data);
// ncoh of every spectrum (and its minmaxfreq).
void count_atomsperdim(assigndata_class::assigndata& data);
// auxr1, auxarr and the group weights of every coh.
void calc_cohexppeaksinspec(assigndata_class::assigndata& data);
// Random-match probabilities and the best score.
void calc_bestass(assigndata_class::assigndata& data);

// ---- Scores ----------------------------------------------------------------------
void update_cohscore(assigndata_class::assigndata& data, std::int32_t c);
void update_cohscoreweightsglobal(assigndata_class::assigndata& data, std::int32_t c);
// Scores every coh and advances their running statistics.
void score_all(assigndata_class::assigndata& data, double& score);
// Scores every coh without touching the running statistics; stores the
// six averages.
void score_ass(assigndata_class::assigndata& data, double& score);
// Rescores the listed cohs only.
void score_cohlist(assigndata_class::assigndata& data, peaklist_class::peaklist& list,
                   double& score);
void calc_scoreperres(assigndata_class::assigndata& data);
// p x + (1 - x) q with x = 1 / max(r, 1.001).
double get_pall(double p, double q, double r);

// ---- Local score -------------------------------------------------------------------
void update_localscore(assigndata_class::assigndata& data, std::int32_t c);

// ---- Population bounds and clash lists --------------------------------------------
void score_population(assigndata_class::assigndata& data, std::int32_t first, std::int32_t last);
// Appends the cohs entangled with coh c through its assigned peaks.
void make_clashlist(assigndata_class::assigndata& data, std::int32_t c,
                    peaklist_class::peaklist& list);
// The cohs of residue r and everything entangled with them, without duplicates.
void make_clashlistres(assigndata_class::assigndata& data, std::int32_t r,
                       peaklist_class::peaklist& list);

}  // namespace score_class
}  // namespace quarn
