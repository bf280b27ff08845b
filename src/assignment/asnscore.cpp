// The score of an assignment: set-up, coh, global, analysis and list
// scores, local score, population bounds and clash lists.
#include "assignment/asnscore.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <limits>

#include "assignment/asncohs.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asnvalues.h"
#include "interpreter/messages.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace pl = peaklist_class;
using assigndata_class::assigndata;

namespace {

template <class F>
void make(F&& f) {
  detail::alo_guard("asndata", 0, static_cast<F&&>(f));
}

// Calls f(id) for every expected peak of coh c, in list order.
template <class F>
void for_peaks(atom_class::coh& c, F&& f) {
  // The walk uses the iterator stored in the coh itself, so f must not start another walk over the
  // same coh. Id 0 marks the end.
  atom_class::start_peakit(c);
  std::int32_t id = 0;
  for (atom_class::get_nextpeak(c, id); id != 0; atom_class::get_nextpeak(c, id)) f(id);
}

// a / b, 0 when b is 0 (such ratios carry no meaning there).
double ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

// Smallest tail probability a term takes.
const double min_prob = widen(1.0e-30f);

// 1 + scale ln max(2 cdf(-|dev|, sd), 1e-30).
double tail_term(double dev, double sd, double scale) {
  // The term is 1 when the doubled tail is 1 and falls as the deviation grows: a doubled tail of
  // 0.01 gives 1 - 4.61 scale. The floor keeps the logarithm finite, so the term cannot drop below
  // about 1 - 69.1 scale.
  return 1.0 + scale * std::log(std::max(2.0 * math_class::cdf(-std::abs(dev), sd), min_prob));
}

// The box pos(d) - half(d) .. pos(d) + half(d) in a fresh (ndim, 2) array.
Array2<double> make_box(std::int32_t ndim) {
  // Only the space is made here; the caller fills column 1 with the lower and column 2 with the
  // upper bound of each dimension.
  Array2<double> box;
  make([&] { box.allocate(ndim, 2); });
  return box;
}

// Number of measured peaks of s inside the box.
std::int32_t count_in_box(const spec_class::spec& s, const Array2<double>& box) {
  Array<std::int32_t> found;
  spec_class::search_rangetree(s, box, found);
  // An array left unallocated by the search counts as no hit.
  return found.allocated() ? static_cast<std::int32_t>(found.size()) : 0;
}

// Normalises a sum of coh scores.
double normalised(const assigndata& data, double sum) {
  // For algo 10 to 12 the result is a mean per coh, otherwise a fraction of the value calc_bestass
  // stored: a sum of 150 with best 200 gives 0.75.
  if (data.algo >= 10 && data.algo <= 12) return ratio(sum, data.atoms.ncoh);
  return ratio(sum, data.best);
}

// The averages of the score fields over the cohs with expected peaks.
void store_averages(assigndata& data, double connpeaks, double& sum) {
  double dev = 0.0, freq = 0.0, ass = 0.0, degen = 0.0, conn = 0.0;
  sum = 0.0;
  for (const auto& c : data.atoms.cohs) {
    if (!c.haspeaks) continue;
    sum += c.score;
    dev += c.dterm;
    freq += c.fterm;
    ass += c.pterm;
    degen += c.degloss;
    conn += c.connect;
  }
  // The divisor is the number of all cohs, although only those with expected peaks contribute: 80
  // cohs at 1.0 out of 100 average 0.8. The sum itself goes back undivided, for normalised.
  const double n = data.atoms.ncoh;
  data.avgdev = ratio(dev, n);
  data.avgfreq = ratio(freq, n);
  data.avgass = ratio(ass, n);
  data.avgdegen = ratio(degen, n);
  data.avgconnect = ratio(conn, n);
  data.avgconnpeaks = ratio(connpeaks, n);
}

}  // namespace

namespace allatoms_class {

void get_minmaxfreq(allatoms& atoms, std::int32_t n) {
  make([&] {
    atoms.atomarr1.allocate(1, n);
    atoms.atomarr2.allocate(1, n);
  });
  // Start values for the search of minimum and maximum. An element without any coh that has peaks
  // keeps them, so its minimum is no_freq and its maximum -no_freq.
  atoms.atomarr1.fill(no_freq);
  atoms.atomarr2.fill(-no_freq);
  for (const auto& c : atoms.cohs) {
    if (!c.haspeaks || c.element < 1 || c.element > n) continue;
    atoms.atomarr1(c.element) = std::min(atoms.atomarr1(c.element), c.expfreq.val);
    atoms.atomarr2(c.element) = std::max(atoms.atomarr2(c.element), c.expfreq.val);
  }
}

}  // namespace allatoms_class

namespace allexppeaks_class {

// sums must already have one element per spectrum, since specid indexes it directly; old contents
// are discarded.
double count_probs(const allexppeaks& exps, Array<double>& sums) {
  sums.fill(0.0);
  double total = 0.0;
  for (const auto& e : exps.exppeaks) {
    sums(e.specid) += e.pexist;
    total += e.pexist;
  }
  return total;
}

}  // namespace allexppeaks_class

namespace score_class {

// ---- Set-up --------------------------------------------------------------------------

void init_score(assigndata& data) {
  // The order matters: calc_cohexppeaksinspec needs the pexistsum of each spectrum, and
  // calc_bestass, which reads the frequency ranges of the spectra, comes last.
  allatoms_class::get_minmaxfreq(data.atoms, 4);
  Array<double> sums;
  make([&] { sums.allocate(1, data.nspec); });
  allexppeaks_class::count_probs(data.exps, sums);
  allspectra_class::set_pexistsum(data, sums);
  count_atomsperdim(data);
  calc_cohexppeaksinspec(data);
  allspectra_class::calc_minmaxf(data);
  calc_bestass(data);
}

void count_atomsperdim(assigndata& data) {
  for (std::int32_t si = 1; si <= data.nspec; ++si) {
    auto& s = data.spec(si);
    Array<double> lo;
    Array<double> hi;
    make([&] {
      lo.allocate(1, s.ndim);
      hi.allocate(1, s.ndim);
      s.ncoh.allocate(1, s.ndim);
    });
    spec_class::get_minmaxfreq(s, lo, hi);
    s.ncoh.fill(0);
    for (std::int32_t d = 1; d <= s.ndim; ++d) {
      for (auto& c : data.atoms.cohs) {
        // A flag instead of a count, so a coh found in many peaks of this spectrum adds only 1 to
        // the dimension.
        bool occurs = false;
        for_peaks(c, [&](std::int32_t id) {
          const auto& e = data.exps.exppeaks(id);
          // The test against nrdim must come before cohs(d), because an expected peak can have
          // fewer dimensions than its spectrum.
          if (e.specid == si && d <= e.nrdim && e.cohs(d) == c.id) occurs = true;
        });
        if (occurs) ++s.ncoh(d);
      }
    }
  }
}

// Gives each coh one weight per spectrum group, scaled so that pexist times weight sums to 1 over
// its grouped peaks. Take two groups of equal weight with existence sums 10 and 40: u is 0.05 and
// 0.0125. A coh with pexist 2 and 4 there has total 0.15 and weights 1/3 and 1/12, and 2/3 + 4/12
// = 1.
void calc_cohexppeaksinspec(assigndata& data) {
  const std::int32_t ng = data.ngroups;
  Array<double> existence;
  Array<double> u;
  make([&] {
    existence.allocate(1, std::max(ng, 0));
    u.allocate(1, std::max(ng, 0));
  });
  existence.fill(0.0);
  for (std::int32_t si = 1; si <= data.nspec; ++si) {
    auto& s = data.spec(si);
    if (data.specgroup.allocated()) s.selmode = data.specgroup(si);
    // A spectrum whose selmode lies outside 1 to ngroups belongs to no group and has no influence
    // on the weights.
    if (s.selmode >= 1 && s.selmode <= ng) existence(s.selmode) += s.pexistsum;
  }
  double wsum = 0.0;
  for (std::int32_t g = 1; g <= ng; ++g) wsum += data.groupweight(g);
  for (auto& c : data.atoms.cohs) {
    // With typeweight set, the group weights apply only to depth below 2 and to nucleus 6 at depth
    // 2. Other cohs get u = 1 in every group, so their peaks count by pexist alone.
    const bool weighted = data.typeweight == 0 || c.depth < 2 || (c.depth == 2 && c.nucleus == 6);
    for (std::int32_t g = 1; g <= ng; ++g)
      u(g) = weighted ? ratio(ratio(data.groupweight(g), wsum), existence(g)) : 1.0;
    double total = 0.0;
    for_peaks(c, [&](std::int32_t id) {
      const auto& e = data.exps.exppeaks(id);
      c.auxr1 += e.pexist;
      c.auxarr(e.specid) += e.pexist;
      const std::int32_t g = data.spec(e.specid).selmode;
      if (g >= 1 && g <= ng) total += e.pexist * u(g);
    });
    if (c.grpweight.size() != ng) make([&] { c.grpweight.allocate(1, std::max(ng, 0)); });
    for (std::int32_t g = 1; g <= ng; ++g) c.grpweight(g) = ratio(u(g), total);
  }
}

void calc_bestass(assigndata& data) {
  for (auto& s : data.spec) {
    const std::int32_t nd = s.ndim;
    make([&] { s.scorefactor.allocate(1, s.npeaks); });
    // A measured peak with n peaks in its box, 10 acc to each side, gets 1 - (1 - 10^-nd)^n. In
    // two dimensions with n = 5 this is 1 - 0.99^5, about 0.049, so crowded regions get larger
    // factors.
    const double single = 1.0 - 1.0 / std::pow(10.0, nd);
    for (std::int32_t j = 1; j <= s.npeaks; ++j) {
      Array2<double> box = make_box(nd);
      for (std::int32_t d = 1; d <= nd; ++d) {
        box(d, 1) = s.ppm(d, j) - 10.0 * s.acc(d);
        box(d, 2) = s.ppm(d, j) + 10.0 * s.acc(d);
      }
      s.scorefactor(j) = 1.0 - std::pow(single, count_in_box(s, box));
    }
    // prand estimates the chance that at least one of npeaks randomly spread peaks falls into a
    // given tolerance volume. A volume ratio of 0.000009 and 1000 peaks give about 0.009.
    double vtol = 1.0;
    double vs = 1.0;
    for (std::int32_t d = 1; d <= nd; ++d) {
      vtol *= s.acc(d);
      vs *= s.minmaxfreq(d, 2) - s.minmaxfreq(d, 1);
    }
    s.prand = 1.0 - std::pow(1.0 - ratio(vtol, vs), s.npeaks);
  }
  for (auto& e : data.exps.exppeaks) {
    if (!e.active) continue;
    const auto& s = data.spec(e.specid);
    if (s.npeaks < 1) {  // nothing to match (its dimensions may not even be set)
      e.prand = 0.0;
      continue;
    }
    Array2<double> box = make_box(e.nrdim);
    // The same estimate for one expected peak, but within 3 deviations around its expected
    // frequencies and with the peaks really found there. vbox multiplies the full widths, 6
    // deviations each. A ratio of 0.001 with 50 peaks gives about 0.049.
    double vtol = 1.0;
    double vbox = 1.0;
    for (std::int32_t d = 1; d <= e.nrdim; ++d) {
      const auto& f = data.atoms.cohs(e.cohs(d)).expfreq;
      box(d, 1) = f.val - 3.0 * f.dev;
      box(d, 2) = f.val + 3.0 * f.dev;
      vtol *= s.acc(d);
      vbox *= 6.0 * f.dev;
    }
    e.prand = 1.0 - std::pow(1.0 - ratio(vtol, vbox), count_in_box(s, box));
  }
  // Adds up the score reached when each tail term is 1: sw for the frequency term of a coh plus 1
  // for each place it takes in an active expected peak. With sw = 2 and four such places a coh
  // adds 6. A positive bonus is not included.
  double best = 0.0;
  for (auto& c : data.atoms.cohs) {
    if (!c.haspeaks) continue;
    c.emaloc = 0.5;
    c.emadiff = widen(0.2f);
    best += data.sw;
    for_peaks(c, [&](std::int32_t id) {
      const auto& e = data.exps.exppeaks(id);
      if (!e.active) return;
      for (std::int32_t d = 1; d <= e.nrdim; ++d)
        if (e.cohs(d) == c.id) best += 1.0;
    });
  }
  data.best = best;
}

// ---- Scores -------------------------------------------------------------------------------

void update_cohscore(assigndata& data, std::int32_t id) {
  auto& c = data.atoms.cohs(id);
  c.score = 0.0;
  c.fterm = 0.0;
  c.dterm = 0.0;
  if (c.measfreq == no_freq) return;
  c.nasspeaks = 0;
  c.ndegen = 0;
  // A deviation of the full tol thus counts as four standard deviations.
  const double sigma = 0.25 * c.tol;
  for_peaks(c, [&](std::int32_t eid) {
    auto& e = data.exps.exppeaks(eid);
    if (e.asspeak == 0) return;
    const auto& s = data.spec(e.specid);
    const std::int32_t m = e.asspeak;
    // Expected peaks on the same measured peak split its term evenly. The share is at least 1
    // here, because e itself is assigned to m.
    const std::int32_t share = s.nass(m);
    ++c.nasspeaks;
    if (share > 1) ++c.ndegen;
    const double v = atom_class::get_measfreq1(c, e.specid);
    double sum = 0.0;
    for (std::int32_t k = 1; k <= s.ndim; ++k) {
      // No early exit, since a coh can take more than one dimension of the same peak.
      if (e.cohs(k) != id) continue;
      const double t = tail_term(s.ppm(k, m) - v, sigma, data.cpeak) / share;
      sum += t;
      e.dimscore(k) = t;
      // Adds up over all cohs of the peak, so whoever rescores everything must zero peakscore
      // first, as score_all and score_ass do.
      e.peakscore += t;
    }
    c.dterm += sum;
  });
  const double nu = c.measfreq;
  double f = 0.0;
  // A given fixfreq takes precedence over the expected frequency. When neither has a positive
  // deviation, f stays 0 and only the peak terms count.
  if (c.fixfreq.valset && c.fixfreq.dev > 0.0) {
    f = tail_term(nu - c.fixfreq.val, 0.25 * c.fixfreq.dev, data.cfreq);
  } else if (c.expfreq.dev > 0.0) {
    const double mean = c.expfreq.val;
    f = tail_term(nu - mean, c.expfreq.dev, data.cfreq);
    // The bonus is full at the expected frequency and falls with the distance in units of tol; one
    // tol away about 0.61 of it remains.
    if (data.bonus > 0.0) {
      const double z = ratio(nu - mean, c.tol);
      f += data.bonus * std::exp(-0.5 * z * z);
    }
  }
  c.fterm = f * data.sw;
  c.score = c.dterm + c.fterm;
}

void update_cohscoreweightsglobal(assigndata& data, std::int32_t c) { update_cohscore(data, c); }

// Scores the current assignment and also moves the running averages of each coh on by one step, so
// repeated calls change state even if the assignment does not. score_ass leaves those averages
// alone.
void score_all(assigndata& data, double& score) {
  for (auto& e : data.exps.exppeaks) e.peakscore = 0.0;
  const double keep = widen(0.99f);
  // This is 1 minus the single-precision 0.99 in keep, so the two weights add up to 1.
  const double sum_weight = 0.009999990463256836;
  double sum = 0.0;
  for (auto& c : data.atoms.cohs) {
    if (!c.haspeaks) continue;
    update_cohscore(data, c.id);
    const double l = c.locscore;
    c.emadiff = keep * c.emadiff + sum_weight * (c.auxscore - l);
    // Weight of the old average: 0.8 at nupdate 0, 0.9 at 5, 0.98 at 9 and 0.99 from 10 on. Early
    // values thus move the averages quickly. The counter is advanced in update_localscore, not
    // here.
    const double a = c.nupdate < 10
                         ? static_cast<double>(0.8f + 0.02f * static_cast<float>(c.nupdate))
                         : keep;
    const double b = 1.0 - a;
    // The mean is updated first and the variance then uses the new one. With l = 1, emaloc = 0.5
    // and a = 0.9 the mean becomes 0.55, and emavar gains 0.1 times 0.45 squared.
    c.emaloc = b * l + a * c.emaloc;
    c.emavar = b * (c.emaloc - l) * (c.emaloc - l) + a * c.emavar;
    // same_freq is asked before prevfreq is overwritten on the next line; the order must stay.
    c.emasame = atom_class::same_freq(c) ? a * c.emasame + b : a * c.emasame;
    c.prevfreq = c.measfreq;
    c.emareset = a * c.emareset + b * static_cast<double>(static_cast<float>(c.nreset));
    // nreset counts the resets since the last call and starts again once it has entered the
    // average.
    c.nreset = 0;
    sum += c.score;
    if (c.score < -999.0) {
      // Reachable with many expected peaks or narrow peak widths: reported,
      // and the search goes on.
      std::ostringstream os;
      os << " atom causes problem " << shortest(c.score, 6) << ' ' << fmt_i(c.id, 0) << '\n'
         << " F " << shortest(c.fterm, 6) << " D " << shortest(c.dterm, 6) << " P " << shortest(c.pterm, 6)
         << '\n';
      putraw(os.str());
    }
  }
  score = normalised(data, sum);
  calc_scoreperres(data);
}

void score_ass(assigndata& data, double& score) {
  for (auto& e : data.exps.exppeaks) {
    e.peakscore = 0.0;
    if (e.dimscore.allocated()) e.dimscore.fill(0.0);
  }
  for (auto& c : data.atoms.cohs) {
    if (!c.haspeaks) continue;
    // Ends the warm-up: update_localscore no longer touches the averages of this coh, and
    // score_all uses the slow weight 0.99.
    c.nupdate = 10;
    update_cohscore(data, c.id);
  }
  // Must follow the scoring loop, which fills the peakscore values summed here.
  double connpeaks = 0.0;
  for (const auto& e : data.exps.exppeaks)
    if (e.active && e.multires) connpeaks += e.peakscore;
  double sum = 0.0;
  store_averages(data, connpeaks, sum);
  score = normalised(data, sum);
  calc_scoreperres(data);
}

// Rescores only the listed cohs, but the averages and the score cover all cohs with peaks, the
// others entering with their stored terms. avgconnpeaks becomes 0, and the scores per residue are
// not renewed.
void score_cohlist(assigndata& data, pl::peaklist& list, double& score) {
  pl::tour(list);
  std::int32_t id = 0;
  for (pl::see_next(list, id); id != 0; pl::see_next(list, id)) {
    auto& c = data.atoms.cohs(id);
    if (!c.haspeaks) continue;
    c.nupdate = 10;
    update_cohscore(data, id);
  }
  double sum = 0.0;
  store_averages(data, 0.0, sum);
  score = normalised(data, sum);
}

void calc_scoreperres(assigndata& data) {
  auto& seq = data.seq;
  seq.resscore.fill(0.0);
  seq.resconnect.fill(0.0);
  for (const auto& c : data.atoms.cohs) {
    if (c.res < 1 || c.res > seq.nres) continue;
    seq.resscore(c.res) += c.score;
    seq.resconnect(c.res) += c.connect;
  }
  // Both calls come after the loop, once the sums per residue are complete.
  sequence_class::update_avgscore(seq);
  sequence_class::calc_score3res(seq);
}

// Mixes p and q with weight 1/r for p: p = 0.9, q = 0.3 and r = 2 give 0.6. The lower limit on r
// keeps the weight below 1 and rules out a division by 0.
double get_pall(double p, double q, double r) {
  const double x = 1.0 / std::max(r, widen(1.001f));
  return p * x + (1.0 - x) * q;
}

// ---- Local score ----------------------------------------------------------------------------

void update_localscore(assigndata& data, std::int32_t id) {
  auto& c = data.atoms.cohs(id);
  // Set even for a coh without a frequency, whose local score is then a valid 0.
  c.locset = true;
  double local = 0.0;
  if (c.measfreq != no_freq) {
    for_peaks(c, [&](std::int32_t eid) {
      const auto& e = data.exps.exppeaks(eid);
      if (e.asspeak == 0) return;
      const auto& s = data.spec(e.specid);
      const std::int32_t m = e.asspeak;
      const double w = s.selmode >= 1 && s.selmode <= c.grpweight.size() ? c.grpweight(s.selmode) : 0.0;
      // The share and the damping act once per expected peak.
      double h = e.pexist / s.nass(m);
      const double upl = s.upl.allocated() ? s.upl(m) : 0.0;
      // Damps peaks whose upl lies below the threshold: 0.8 below leaves a factor of about 0.61,
      // 1.6 below about 0.14. An upl of 0, or one at or above the threshold, changes nothing.
      if (upl > 0.0 && upl < e.threshold) {
        const double z = (e.threshold - upl) / 0.8;
        h *= std::exp(-0.5 * z * z);
      }
      // Dimensions flagged in doublecoh share one contribution: with h = 0.8 and two of them each
      // adds 0.4, so a coh filling both is not counted twice.
      std::int32_t ndup = 0;
      for (std::int32_t k = 1; k <= s.ndim; ++k)
        if (e.doublecoh.allocated() && e.doublecoh(k)) ++ndup;
      for (std::int32_t k = 1; k <= s.ndim; ++k) {
        if (e.cohs(k) != id) continue;
        const bool dup = e.doublecoh.allocated() && e.doublecoh(k);
        local += (dup ? h / ndup : h) * w;
      }
    });
  }
  c.locscore = local;
  // The averages take part only in the first ten updates; a rises by 0.02 with each, starting at
  // 0.82. Afterwards score_all alone carries them on.
  if (c.nupdate < 10) {
    ++c.nupdate;
    const double a = 0.02 * c.nupdate + 0.8;
    c.emaloc = (1.0 - a) * local + a * c.emaloc;
    c.emavar = (1.0 - a) * (c.emaloc - local) * (c.emaloc - local) + a * c.emavar;
  }
}

// ---- Population bounds and clash lists ---------------------------------------------------

void score_population(assigndata& data, std::int32_t first, std::int32_t last) {
  // Remembered for later passes; sort_twinatoms counts over these slots.
  data.blockfirst = first;
  data.blocklast = last;
  constexpr double big = std::numeric_limits<double>::max();
  // Each bound starts at the opposite extreme, so the first slot always replaces it. With last
  // below first nothing does, and the minimum stays above the maximum.
  for (std::int32_t r = 1; r <= data.seq.nres; ++r) {
    data.resmin(r) = big;
    data.resmax(r) = -big;
    for (std::int32_t k = first; k <= last; ++k) {
      data.resmin(r) = std::min(data.resmin(r), data.popressmooth(k, r));
      data.resmax(r) = std::max(data.resmax(r), data.popressmooth(k, r));
    }
  }
  for (std::int32_t i = 1; i <= data.exps.npeaks; ++i) {
    if (!data.exps.exppeaks(i).active) continue;
    data.expmin(i) = big;
    data.expmax(i) = -big;
    for (std::int32_t k = first; k <= last; ++k) {
      data.expmin(i) = std::min(data.expmin(i), data.poppeakscore(k, i));
      data.expmax(i) = std::max(data.expmax(i), data.poppeakscore(k, i));
    }
  }
}

// Appends the cohs that share an expected peak with c, then those of other expected peaks on the
// same measured peak. The list is neither emptied nor freed of duplicates, and c itself can enter
// through the second group.
void make_clashlist(assigndata& data, std::int32_t c, pl::peaklist& list) {
  for_peaks(data.atoms.cohs(c), [&](std::int32_t eid) {
    const auto& e = data.exps.exppeaks(eid);
    if (e.asspeak == 0) return;
    for (std::int32_t k = 1; k <= e.nrdim; ++k)
      if (e.cohs(k) != c) pl::add_peak(list, e.cohs(k));
    auto& s = data.spec(e.specid);
    // With a single user of the measured peak there is no competitor to collect.
    if (s.nass(e.asspeak) <= 1) return;
    auto& others = s.asslist(e.asspeak);
    pl::tour(others);
    std::int32_t o = 0;
    for (pl::see_next(others, o); o != 0; pl::see_next(others, o)) {
      if (o == eid) continue;
      const auto& x = data.exps.exppeaks(o);
      for (std::int32_t k = 1; k <= x.nrdim; ++k) pl::add_peak(list, x.cohs(k));
    }
  });
}

void make_clashlistres(assigndata& data, std::int32_t r, pl::peaklist& list) {
  // These start values describe an empty range, so the loop does nothing unless get_atomsres sets
  // them.
  std::int32_t first = 0;
  std::int32_t last = -1;
  sequence_class::get_atomsres(data.seq, r, first, last);
  for (std::int32_t c = first; c <= last; ++c) {
    pl::add_peak(list, c);
    make_clashlist(data, c, list);
  }
  // Cohs of one residue share many partners, so duplicates are removed once, after all have been
  // collected.
  pl::remove_double(list);
}

}  // namespace score_class
}  // namespace quarn
