// The zeta score of a validated spectrum, the median calibration intensity
// and the complete score over several spectra.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/validate.h"
#include "assignment/asntools/string_class.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "spectra/line_shapes.h"
#include "spectra/spectrum_store.h"
#include "support/sorting.h"

namespace quarn::spectrum_paraphernalia {

namespace su = spectrum_util;

namespace {

// The costs and weights of a score are summed in units of the largest
// weight: the quotient does not depend on the scale, and large weights
// (a weight_factor near the largest double) must not overflow both sums
// into inf / inf.
double weight_scale(const std::vector<double>& weights) {
  double s = 0.0;
  for (const double w : weights) s = std::max(s, std::abs(w));
  return s > 0.0 && std::isfinite(s) ? s : 1.0;
}

// The summed costs of a score's used peak records and their norm (the
// weights, the count in score mode 2, the weighted distances in mode 0).
struct ScoreSums {
  double cost = 0.0, norm = 0.0;
};

ScoreSums score_sums(const std::vector<const su::PeakRecord*>& records, int score_mode) {
  std::vector<double> weights;
  for (const su::PeakRecord* p : records) weights.push_back(p->weight);
  // Score mode 2 divides by a count: its sum stays unscaled.
  const double unit = score_mode == 2 ? 1.0 : weight_scale(weights);
  ScoreSums sums;
  for (const su::PeakRecord* p : records) {
    sums.cost += std::abs(p->score) / unit;
    if (score_mode == 2) sums.norm += 1.0;
    else if (score_mode == 1 || score_mode == 3) sums.norm += p->weight / unit;
    else sums.norm += std::abs((p->measured ? p->intensity_distance : p->distance) * (p->weight / unit));
  }
  return sums;
}

}  // namespace

double compare_structure_to_dist_from_spectrum(int s, int score_mode, std::array<double, 3>& sums,
                                               std::string_view error_function, std::string_view peak_mode) {
  const std::string fn(trimr(error_function)), mode(trimr(peak_mode));
  double a = 0.0, b = 0.0;
  const double c = 1.0;
  if (fn == "sat1") {
    a = 0.01;
    b = 3.5;
  } else if (fn == "sat2") {
    a = 0.005;
    b = 3.2;
  } else if (fn == "sat3") {
    a = 0.005;
    b = 4.5;
  }
  const double cap = (fn == "log4" || fn == "pol4") ? 4.0 : 6.0;
  su::Basis& basis = su::public_spectra.basis(s);
  su::PeakSet& set = su::public_spectra.all_peaks(s);
  const double cut = basis.dist_cutoff;
  sums = {0.0, 0.0, 0.0};
  double fmax = 0.0;
  std::vector<int> used;
  const auto penalty = [&](double x) { return x <= cap ? su::error_function(a, b, c, x, fn) : 1.0; };
  // The peak record outlives a run (a run with get_peaks_test scores it
  // again without rebuilding it): an element this score does not use must
  // not keep the contribution of an earlier one, or the complete score
  // would pool it.
  for (int k = 1; k <= set.npeak; ++k) {
    set.peak(k).penalty = -999.0;
    set.peak(k).score = -999.0;
  }
  for (int k = 1; k <= set.npeak; ++k) {
    su::PeakRecord& p = set.peak(k);
    if (!p.counted) continue;
    int cls = 0;
    double dev = 0.0, f = 0.0, contrib = 0.0;
    if (p.measured && p.n_matches < 1) {
      if (mode == "no_unpred" || mode == "match_only" || mode == "long") continue;
      cls = 2;
      const double x = p.intensity_distance - 0.1 - cut;
      dev = std::abs(x);
      f = penalty(dev);
      contrib = x > 0.0 ? 0.0 : p.weight * f;
    } else if (p.measured) {
      if (mode == "no_match") continue;
      if (mode == "long") {
        const bool atoms = p.atom1 >= 1 && p.atom2 >= 1 && p.atom1 <= quarndata::na && p.atom2 <= quarndata::na;
        if (!atoms || std::abs(quarndata::iar(p.atom1) - quarndata::iar(p.atom2)) < 4) continue;
      }
      cls = 1;
      dev = std::abs(p.distance - p.intensity_distance);
      p.deviation = dev;
      f = penalty(dev);
      contrib = dev > 0.1 * p.intensity_distance ? p.weight * f : 0.0;
    } else if (p.predicted && !p.matches.allocated()) {
      if (mode == "no_missing" || mode == "match_only" || mode == "long") continue;
      cls = 3;
      const double x = cut + 0.1 - p.distance;
      dev = std::abs(x);
      f = penalty(dev);
      contrib = x > 0.0 ? p.weight * f : 0.0;
    } else {
      continue;
    }
    p.penalty = f;
    p.score = contrib;
    sums[static_cast<std::size_t>(cls - 1)] += contrib;
    fmax = std::max(fmax, f);
    used.push_back(k);
  }
  const int u = static_cast<int>(used.size());
  set.n_extra = u;
  double zeta = 0.0;
  if (u == 0) {
    basis.score_median = -999.0;
  } else {
    std::vector<double> w, cs;
    std::vector<const su::PeakRecord*> records;
    for (int k : used) {
      w.push_back(set.peak(k).weight);
      cs.push_back(set.peak(k).score);
      records.push_back(&set.peak(k));
    }
    const ScoreSums sums = score_sums(records, score_mode);
    zeta = score_mode == 3 ? su::median_sort(u, cs.data()) : sums.cost / sums.norm;
    basis.score_median = su::median_sort(u, w.data());
  }
  basis.score_mean = zeta;
  if (fmax > 0.0) {
    basis.score_ratio = zeta / fmax;
    return basis.score_ratio;
  }
  return 0.0;
}

void get_median_peak_intensity(float& median, int s) {
  const su::PeakSet& set = su::public_spectra.all_peaks(s);
  std::vector<double> v;
  for (int k = 1; k <= set.npeak; ++k)
    if (set.peak(k).n_matches >= 1) v.push_back(set.peak(k).corr_intensity);
  if (v.empty()) {
    median = -999.0f;
    return;
  }
  std::vector<int> perm(v.size());
  rsort(v.data(), perm.data(), static_cast<int>(v.size()), 0);
  median = static_cast<float>(su::median_r12(static_cast<int>(v.size()), v.data()));
}

double calc_complete_score(const Array<std::int32_t>& numbers, int score_mode) {
  // Every listed spectrum weighs 1: the used records of all of them are pooled.
  std::vector<double> cs;
  std::vector<const su::PeakRecord*> records;
  for (long i = 1; i <= numbers.size(); ++i) {
    const int s = numbers(i);
    if (s < 1 || s > su::public_spectra.all_peaks.size()) continue;
    if (score_mode == 3 && numbers.size() > 1)
      wrnmsg("score_mode==3 yields no meaningful average score if > 1 spectra are used.");
    const su::PeakSet& set = su::public_spectra.all_peaks(s);
    for (int k = 1; k <= set.npeak; ++k)
      if (set.peak(k).score > -999.0) records.push_back(&set.peak(k));
  }
  const int used = static_cast<int>(records.size());
  if (used == 0) return -999.0;
  for (const su::PeakRecord* p : records) cs.push_back(p->score);
  if (score_mode == 3) return su::median_sort(used, cs.data());
  const ScoreSums sums = score_sums(records, score_mode);
  return sums.norm != 0.0 ? sums.cost / sums.norm : 0.0;
}

void output_complete_score(std::string_view spectra, bool& success) {
  success = false;
  Array<std::int32_t> numbers;
  if (!trimr(spectra).empty()) {
    Array<Str<200>> names;
    string_class::split(spectra, ',', names);
    // Names are taken without the blanks around them ("a, b"); an empty
    // one ("a,," or a trailing comma) names no spectrum.
    for (long i = 1; i <= names.size(); ++i) {
      const std::string name(trim(names(i).str()));
      names(i) = name;
      if (name.empty()) {
        errmsg("The spectrum list " + strq(trim(spectra)) + " holds an empty name.");
        return;
      }
    }
    numbers.allocate(names.size());
    su::get_spectra_numbers(names, numbers);
    for (long i = 1; i <= numbers.size(); ++i)
      if (numbers(i) < 1) return;
    if (haverr()) return;
  } else {
    const int n = su::nspectra();
    if (n < 1) {
      errmsg("No spectrum in memory.");
      return;
    }
    numbers.allocate(n);
    for (int s = 1; s <= n; ++s) numbers(s) = s;
  }
  const double score = calc_complete_score(numbers, 1);
  if (score == -999.0) {
    errmsg("No validated peaks in the spectra.");
    return;
  }
  // A listed spectrum whose last validation used no peak (or that was
  // never validated) adds nothing to the pooled score: said, so that the
  // value is not taken for one over all the spectra named.
  for (long i = 1; i <= numbers.size(); ++i) {
    const int s = numbers(i);
    bool used = false;
    if (s <= su::public_spectra.all_peaks.size()) {
      const su::PeakSet& set = su::public_spectra.all_peaks(s);
      for (int k = 1; k <= set.npeak && !used; ++k) used = set.peak(k).score > -999.0;
    }
    if (!used)
      wrnmsg("Spectrum " + strq(trimr(su::public_spectra.basis(s).name.str())) +
             " has no peaks used by a validation: it does not enter the final zeta value.");
  }
  putlin(1, "Final zeta value (average of all spectra): " + realf(score, 5, 3));
  success = true;
}

}  // namespace quarn::spectrum_paraphernalia
