// Clash statistics and score distributions of an assignment.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asnconnect.h"
#include "assignment/asndata.h"
#include "assignment/asnreport.h"
#include "assignment/asntools/math_class.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/peaklist_class.h"
#include "interpreter/messages.h"
#include "support/fortran_format.h"

namespace quarn::eval_class {

using assigndata_class::assigndata;

namespace {

constexpr std::int32_t kBins = 20;
constexpr double kRange = 3.0;

// Bin of a value that should lie in [0, 1]: values beyond either end go
// into the first or the last bin.
std::int32_t clamped_bin(double v) { return std::clamp(mdb(v, kBins), 1, kBins); }

}  // namespace

// Clips x to [-a, a] before scaling, so the result never leaves [0, 1] for a positive a. With a =
// 3, x = 1.5 gives 0.75 and x = 5 gives 1.
double mdc(double x, double a) { return (std::min(std::max(x, -a), a) + a) / (2.0 * a); }

std::int32_t mdb(double v, std::int32_t n) {
  // The cast truncates, so bin n is reached only at v = 1: with n = 20, v = 0.75 gives 15.25 and
  // bin 15, while v = 0.99 still gives bin 19.
  return static_cast<std::int32_t>(static_cast<double>(n - 1) * v + 1.0);
}

void make_clashstatistics(assigndata& data) {
  using namespace output_class;
  namespace pl = peaklist_class;
  auto& atoms = data.atoms;
  const std::int32_t ncoh = std::max(atoms.ncoh, 0);
  // One extra slot lets both vectors be indexed by coh number from 1.
  std::vector<char> shares(static_cast<std::size_t>(ncoh + 1), 0);
  std::vector<double> percentage(shares.size(), 0.0);
  pl::peaklist others;
  pl::init_peaklist(others);
  for (std::int32_t w = 1; w <= ncoh; ++w) {
    const auto& cw = atoms.cohs(w);
    if (!cw.haspeaks || excluded_name(cw.name)) continue;
    for (std::int32_t f = 1; f <= ncoh; ++f) {
      const auto& cf = atoms.cohs(f);
      if (f == w || cf.nucleus != cw.nucleus) continue;
      // A coh whose twin pointer leads to w is no clash partner of w.
      if (cf.twin != nullptr && cf.twin->id == cw.id) continue;
      if (!atom_class::match_freqcc(cw, cf)) continue;
      std::int32_t g = 0;
      std::int32_t h = 0;
      std::int32_t i = 0;
      assigndata_class::get_comass(data, w, f, g, h, i, others);
      if (i <= 0) continue;
      // The flag is set when the common count reaches the smaller of the two totals. With g = 8, h
      // = 3 and i = 3, w is flagged although it shares only 37.5 per cent of its own.
      if (i == std::min(g, h)) shares[static_cast<std::size_t>(w)] = 1;
      if (g > 0) {
        const double p =
            static_cast<double>(static_cast<float>(i) / static_cast<float>(g)) * 100.0;
        // Only the worst partner counts: the largest share over all f is kept, not a sum.
        percentage[static_cast<std::size_t>(w)] =
            std::max(percentage[static_cast<std::size_t>(w)], p);
      }
    }
    // The list is reused for every f of this w and emptied before the next w.
    pl::del_allpeaks(others);
  }
  pl::del_peaklist(others);
  std::int32_t nshare = 0;
  std::int32_t single = 0;
  for (std::int32_t w = 1; w <= ncoh; ++w) {
    auto& c = atoms.cohs(w);
    // The fraction is dropped, so 37.5 is stored as 37. Cohs skipped above get 0, which overwrites
    // any earlier figure.
    c.nclash = static_cast<std::int32_t>(percentage[static_cast<std::size_t>(w)]);
    if (shares[static_cast<std::size_t>(w)] != 0) ++nshare;
    if (c.nfreq == 1 && c.state == 1) ++single;
  }
  print_outputmes("", 1);
  clean_out();
  add_str2out1("Atoms that share complete assignment with other atoms:");
  add_int2out1(nshare);
  print_outputint(1);
  add_str2out1("Atoms that are just defined by one peak:");
  add_int2out1(single);
  print_outputint(1);
}

void make_distribution(const assigndata& data) {
  // Histograms by value (connect, local, cluster, deviation) and class
  // (match 0, no match 1).
  std::vector<Array<std::int32_t>> hist(8, Array<std::int32_t>(1, kBins));
  for (auto& h : hist) h.fill(0);
  std::int32_t members[2] = {};
  for (const auto& c : data.atoms.cohs) {
    if (!c.reffreq.valset || !c.haspeaks || excluded_name(c.name)) continue;
    const int k = atom_class::match_freqass(c) ? 0 : 1;
    ++members[k];
    // A local score above 1 (a sum over expected peaks) counts in the last bin.
    ++hist[static_cast<std::size_t>(k)](clamped_bin(c.connect));
    ++hist[static_cast<std::size_t>(2 + k)](clamped_bin(c.locscore));
    // mdc already confines the fraction to [0, 1], so no clamping is needed. A cluster of 15
    // becomes 1.5, then 0.75 and bin 15; from 30 on all fall into bin 20.
    ++hist[static_cast<std::size_t>(4 + k)](mdb(mdc(c.cluster / 10.0, kRange), kBins));
    ++hist[static_cast<std::size_t>(6 + k)](mdb(mdc(c.dterm, kRange), kBins));
  }
  struct Plot {
    const char* title;
    int hist;
  };
  static constexpr Plot plots[] = {{"Coh Match", 0},   {"Coh no Match", 1},  {"Local Match", 2},
                                   {"Local no Match", 3}, {"Cluster Match", 4}, {"Cluster no Match", 5},
                                   {"Dev Match", 6},   {"no Match Dev", 7}};
  std::ostringstream out;
  for (const Plot& p : plots) {
    // The parity of the index recovers the class, which selects the member count for the title and
    // lets the no-match plots be skipped when shifts are given.
    const int k = p.hist % 2;
    if (k == 1 && data.useshifts) continue;
    out << ' ' << p.title << ' ' << fmt_i(members[k], 0);
    // Marks where a deviation of zero lies: fraction 0.5, hence bin 10 of 20.
    if (p.hist == 6) out << ' ' << fmt_i(mdb(mdc(0.0, kRange), kBins), 0);
    out << '\n';
    math_class::plot_hist(hist[static_cast<std::size_t>(p.hist)], 10, out);
  }
  putraw(out.str());
}

}  // namespace quarn::eval_class
