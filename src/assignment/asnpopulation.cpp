/*
 * Copies the current search state into one slot of the population arrays, draws parent slots by
 * score rank, and gathers statistics over the expected peaks. save_assignment drives the copying:
 * it passes one slot number down to the cohs and expected peaks, then adds the residue and peak
 * scores itself. Nothing is scored again here, so the scores must be up to date before a save. The
 * block statistics live in allexppeaks: reset_solinpop clears them, the search fills them, and
 * eval_solinpop turns the sums into percentages. Many loops use the member itpos as their counter,
 * so code called inside them must leave it alone.
 */
#include "assignment/asnpopulation.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "assignment/asnexpected.h"
#include "assignment/asnspectra.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/string_class.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/parallel.h"

namespace quarn {

namespace {

template <class F>
void make(F&& f) {
  detail::alo_guard("asndata", 0, static_cast<F&&>(f));
}

// Percentage of agreeing choices of a counter pair (single precision, as
// the counts are reported); 0 when nothing was chosen.
double percentage(const allexppeaks_class::choice_count& c) {
  if (c.n == 0) return 0.0;
  return static_cast<double>(static_cast<float>(c.good) / static_cast<float>(c.n) * 100.0f);
}

}  // namespace

namespace atom_class {

// The slot is not checked here; both arrays must already cover it.
void save_cohass(coh& c, std::int32_t slot) {
  c.popfreq(slot) = c.measfreq;
  c.popscore(slot) = c.score;
}

}  // namespace atom_class

namespace allatoms_class {

void save_allcohsass(allatoms& atoms, std::int32_t slot) {
  for (long i = 1; i <= atoms.ncoh; ++i) {
    auto& c = atoms.cohs(i);
    // Only popfreq is tested, so popscore has to be allocated along with it. A coh that is passed
    // over keeps what the slot held before.
    if (c.haspeaks && c.popfreq.allocated()) atom_class::save_cohass(c, slot);
  }
}

}  // namespace allatoms_class

namespace exppeak_class {

void save_exppeakass(exppeak& p, std::int32_t slot) {
  p.popass(slot) = p.asspeak;
  p.popvalue(slot) = p.peakvalue;
}

}  // namespace exppeak_class

namespace allexppeaks_class {

void save_allexppeaksass(allexppeaks& exps, std::int32_t slot) {
  for (exps.itpos = 1; exps.itpos <= exps.npeaks; ++exps.itpos)
    exppeak_class::save_exppeakass(exps.exppeaks(exps.itpos), slot);
}

// values must already cover 1..npeaks. Dimensions with a coh id below 1 add nothing.
void calc_avgcohmutinf(const allexppeaks& exps, const allatoms_class::allatoms& atoms,
                       Array<double>& values) {
  for (long i = 1; i <= exps.npeaks; ++i) {
    const auto& p = exps.exppeaks(i);
    values(i) = 0.0;
    if (!p.active) continue;
    for (long d = 1; d <= p.nrdim; ++d)
      if (p.cohs(d) >= 1) values(i) += atoms.cohs(p.cohs(d)).score;
  }
}

void count_asspeaks(allexppeaks& exps, std::int32_t& nall, std::int32_t& nass,
                    std::int32_t& nscored) {
  nall = 0;
  nass = 0;
  nscored = 0;
  for (exps.itpos = 1; exps.itpos <= exps.npeaks; ++exps.itpos) {
    const auto& p = exps.exppeaks(exps.itpos);
    ++nall;
    // Leaving here keeps nscored <= nass <= nall: a positive peakscore without a measured peak is
    // not counted.
    if (p.asspeak == 0) continue;
    ++nass;
    if (p.peakscore > 0.0) ++nscored;
  }
}

// counts needs a row for every specid that occurs and four columns. For example, a
// three-dimensional peak with three matching cohs and resspan 3 raises all four columns; with two
// matching it raises only columns 1 and 3.
void check_peakassspec(allexppeaks& exps, Array2<std::int32_t>& counts) {
  counts.fill(0);
  for (exps.itpos = 1; exps.itpos <= exps.npeaks; ++exps.itpos) {
    const auto& p = exps.exppeaks(exps.itpos);
    if (p.state != 1) continue;
    const std::int32_t m = exppeak_class::cohs_match2(p);
    const long s = p.specid;
    ++counts(s, 1);
    if (m == p.nrdim) {
      ++counts(s, 2);
      if (p.resspan > 2) ++counts(s, 4);
    }
    if (p.resspan > 2) ++counts(s, 3);
  }
}

// Call once per block: a second call in a row would move the freshly cleared inpop into inpopold
// and lose the marks of the previous block.
void reset_solinpop(allexppeaks& exps) {
  for (choice_count* c : {&exps.evolcnt, &exps.evolbadcnt, &exps.othercnt, &exps.sel1cnt, &exps.selbadcnt,
                          &exps.bad1cnt, &exps.equcnt, &exps.equ1cnt, &exps.equbadcnt})
    *c = choice_count();
  exps.matchsum = 0.0;
  exps.mutsum = 0.0;
  exps.nrchecks = 0;
  for (exps.itpos = 1; exps.itpos <= exps.npeaks; ++exps.itpos) {
    auto& p = exps.exppeaks(exps.itpos);
    p.inpopold = p.inpop;
    p.inpop = false;
  }
}

void eval_solinpop(allexppeaks& exps) {
  auto& st = exps;
  const std::int32_t n = exps.npeaks;
  exps.itpos = n + 1;
  // Without checks the sums give no average: 0 is reported.
  if (st.nrchecks != 0 && n != 0) {
    // The sum runs over checks and peaks, so both are divided out: 30 from 2 checks of 50 peaks
    // gives 30 / 2 / 50 * 100 = 30 percent. The result replaces the sum, so another call without a
    // reset would scale it again.
    st.matchsum = st.matchsum / st.nrchecks / n * 100.0;
    st.mutsum = st.mutsum / st.nrchecks / n * 100.0;
  } else {
    st.matchsum = 0.0;
    st.mutsum = 0.0;
  }
  putlin(1, "Avg perc of match" + fmt_f(st.matchsum, 8, 3));
  putlin(1, "Avg perc of mutation" + fmt_f(st.mutsum, 8, 3));
  // othercnt is reported only here; the line for the file leaves it out.
  putlin(1, fmt_f(percentage(st.equcnt), 8, 3) + fmt_i(st.equcnt.n, 6) +
                fmt_f(percentage(st.othercnt), 8, 3) + fmt_i(st.othercnt.n, 6));
  if (!parallel::leader()) return;
  std::string line = "match" + fmt_f(st.matchsum, 7, 3) + " ";
  const std::pair<const char*, const choice_count*> pairs[] = {
      {"Evol", &st.evolcnt}, {"EvolBad", &st.evolbadcnt}, {"Equ", &st.equcnt},
      {"Equ1", &st.equ1cnt}, {"EquBad", &st.equbadcnt},   {"Sel1", &st.sel1cnt},
      {"SelBad", &st.selbadcnt}, {"Bad1", &st.bad1cnt}};
  for (const auto& [label, c] : pairs)
    line += label + fmt_f(percentage(*c), 7, 3) + fmt_i(c->n, 8) + " ";
  WholeFile out("inpop.txt", {}, WholeFileMode::append);
  if (!out.is_open()) return;
  out.stream() << line << '\n';
  out.commit();
}

void turnoff_optional(allexppeaks& exps) {
  for (auto& p : exps.exppeaks) {
    if (p.optional) {
      p.active = false;
    } else {
      // Clearing keptpeak drops what an earlier second pass stored.
      p.active = true;
      p.keptpeak = 0;
    }
  }
}

void activate_optional(allexppeaks& exps) {
  for (auto& p : exps.exppeaks) {
    if (!p.optional) {
      p.active = false;
      // asspeak has to hold the result of the first pass by now. The keptpeak of optional peaks is
      // touched by neither pass.
      p.keptpeak = p.asspeak;
    } else {
      p.active = true;
    }
  }
}

void get_intersectionprojection(const allexppeaks& exps, const Array<std::int32_t>& spectra,
                                const Array2<std::int32_t>& dims, std::int32_t maxid,
                                Array2<std::int32_t>& counts) {
  counts.fill(0);
  const long m = spectra.allocated() ? spectra.size() : 0;
  const long k = dims.allocated() ? dims.extent(2) : 0;
  if (m == 0) return;
  // The key is a leading 1 followed by the coh ids of the selected
  // dimensions, each in a fixed number of digits; 64 bits hold 18 of them.
  const int digits = string_class::get_digits(maxid);
  // With 18 digits after the leading 1 a key stays below 2 * 10^18, which fits a signed 64-bit
  // integer.
  if (k * digits > 18) {
    errmsg("Projection onto " + std::to_string(k) + " dimensions with coh ids of " +
           std::to_string(digits) + " digits cannot be compared.");
    return;
  }
  std::int64_t mult = 1;
  for (int i = 0; i < digits; ++i) mult *= 10;
  std::vector<std::vector<std::int64_t>> keys(static_cast<std::size_t>(m));
  for (long j = 1; j <= m; ++j) {
    std::int32_t first = 0;
    std::int32_t last = 0;
    get_specpos(exps, spectra(j), first, last);
    auto& set = keys[static_cast<std::size_t>(j - 1)];
    for (std::int32_t e = first; e <= last; ++e) {
      const auto& p = exps.exppeaks(e);
      std::int64_t key = 1;
      // With three digits per id, cohs 12 and 7 give 1, then 1012, then 1012007. The fixed width
      // keeps (1, 23) and (12, 3) apart.
      for (long l = 1; l <= k; ++l) key = key * mult + p.cohs(dims(j, l));
      set.push_back(key);
    }
    // set_intersection needs sorted input, and peaks that differ only in a dimension left out give
    // equal keys, which must count once.
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
  }
  auto common = [](const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b) {
    std::vector<std::int64_t> c;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(c));
    return c;
  };
  // Starting from the first set makes the round j = 1 harmless; after round j, all holds the keys
  // common to spectra 1..j.
  std::vector<std::int64_t> all = keys[0];
  for (long j = 1; j <= m; ++j) {
    const auto& kj = keys[static_cast<std::size_t>(j - 1)];
    all = common(all, kj);
    for (long i = j + 1; i <= m; ++i) {
      const auto& ki = keys[static_cast<std::size_t>(i - 1)];
      counts(j, i) = static_cast<std::int32_t>(common(kj, ki).size());
    }
  }
  // For a single spectrum this is its number of distinct projections. The rest of the diagonal and
  // the lower triangle stay 0.
  counts(1, 1) = static_cast<std::int32_t>(all.size());
}

}  // namespace allexppeaks_class

namespace assigndata_class {

void save_assignment(assigndata& data, std::int32_t slot, double& score, double& average) {
  // Stored before the sum below, so the average already includes this save. Slots not yet filled
  // enter with whatever they hold.
  data.popscore(slot) = data.totalscore;
  allatoms_class::save_allcohsass(data.atoms, slot);
  allexppeaks_class::save_allexppeaksass(data.exps, slot);
  double sum = 0.0;
  for (long s = 1; s <= data.popsize; ++s) sum += data.popscore(s);
  data.avgscore = data.popsize > 0 ? sum / data.popsize : 0.0;
  average = data.avgscore;
  for (long r = 1; r <= data.seq.nres; ++r) {
    data.popressmooth(slot, r) = data.seq.resavg(r);
    data.popresscore(slot, r) = data.seq.resscore(r);
    data.popresconn(slot, r) = data.seq.resconnect(r);
  }
  if (data.exps.npeaks > 0) {
    Array<double> values;
    make([&] { values.allocate(1, data.exps.npeaks); });
    allexppeaks_class::calc_avgcohmutinf(data.exps, data.atoms, values);
    for (long i = 1; i <= data.exps.npeaks; ++i) data.poppeakscore(slot, i) = values(i);
  }
  score = data.popscore(slot);
}

// The same slot can be drawn several times. An empty block leaves parents allocated but without
// values from here.
void select_activeasn(assigndata& data, std::int32_t nrparents, std::int32_t first,
                      std::int32_t last, double power) {
  const std::int32_t count = last - first + 1;
  make([&] { data.parents.allocate(1, std::max(nrparents, 0)); });
  if (nrparents <= 0 || count <= 0) return;
  std::vector<std::int32_t> perm(static_cast<std::size_t>(count));
  for (std::int32_t k = 1; k <= count; ++k) perm[static_cast<std::size_t>(k - 1)] = k;
  // perm is relative to the block, from 1 to count, and is sorted along with the scores. For a
  // block 11..20 an entry 3 means slot 10 + 3 = 13.
  spec_class::quicksort2(data.popscore.data() + (first - 1), perm.data(), 1, count);
  std::vector<double> r(static_cast<std::size_t>(nrparents));
  for (auto& x : r) x = math_class::random_double();
  for (std::int32_t i = 1; i <= nrparents; ++i) {
    const std::int32_t pos = parent_position(r[static_cast<std::size_t>(i - 1)], power, count);
    data.parents(i) = first - 1 + perm[static_cast<std::size_t>(pos - 1)];
  }
}

// With count 10, power 2 and r 0.5, r^power * count is 2.5, so k = 3 and the position is 8. A
// power above 1 favours the better slots, a power below 1 the worse ones.
std::int32_t parent_position(double r, double power, std::int32_t count) {
  std::int32_t k = 1;
  // r = 0 skips pow, which would return 1 for power 0 and so select the worst position.
  if (r > 0.0) k = static_cast<std::int32_t>(std::floor(std::pow(r, power) * count)) + 1;
  // The clamp catches a power that rounds up to 1, where k would be count + 1 and the position 0.
  return count + 1 - std::clamp(k, 1, count);
}

// No score is compared here: the caller must call this while the best assignment is the current
// one, since each call replaces the earlier copy. A second column of 0 means no measured peak.
void save_best(assigndata& data) {
  const long nexp = std::max(data.exps.npeaks, 0);
  make([&] { data.bestass.allocate(nexp, 2); });
  for (long i = 1; i <= nexp; ++i) {
    data.bestass(i, 1) = static_cast<std::int32_t>(i);
    data.bestass(i, 2) = data.exps.exppeaks(i).asspeak;
  }
}

}  // namespace assigndata_class

}  // namespace quarn
