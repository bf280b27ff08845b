// Peak-list statistics of an assignment: the PEAKLISTS table, the peak
// paths and the peak deviations.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "assignment/asncohs.h"
#include "assignment/asneval.h"
#include "assignment/asnexpected.h"
#include "assignment/asnpopulation.h"
#include "assignment/asnreport.h"
#include "assignment/asntools/output_class.h"
#include "assignment/asntools/parameter_class.h"
#include "assignment/asntools/string_class.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "support/allocation.h"
#include "support/fortran_format.h"
#include "support/parallel.h"
#include "interpreter/ranges.h"

namespace quarn::eval_class {

using assigndata_class::assigndata;

namespace {

// Length of the table lines.
constexpr std::size_t kTableLine = 150;

double percent(std::int32_t part, std::int32_t whole) { return percentage(part, whole); }

// Appends piece directly after the last non-blank character of line.
void append(std::string& line, const std::string& piece) {
  // Trailing blanks are cut first, so the spacing between columns comes only from the leading
  // blanks of piece.
  line.resize(lenstr(line));
  line += piece;
}

// Appends text after k blanks (the table header).
void append_after(std::string& line, std::string_view text, int k) {
  output_class::append_piece(line, kTableLine, text, k);
}

// "(I8,A,F6.2,A)": a count and its percentage.
std::string count_share(std::int32_t n, std::int32_t whole) {
  return fmt_i(n, 8) + " (" + fmt_f(percent(n, whole), 6, 2) + "%%)";
}

// Reference counts over some expected peaks of the table.
struct RefCounts {
  // The three counts are nested: columns() takes differences, which presumes that a peak with
  // refmeas also has allref. With 10, 8 and 5 it prints 2 for noRef and 3 for noPeak.
  std::int32_t total = 0;
  std::int32_t allref = 0;
  std::int32_t refmeas = 0;
  void add(const exppeak_class::exppeak& e) {
    ++total;
    if (e.allref) ++allref;
    if (e.refmeas) ++refmeas;
  }
  // "(2I8)": noRef and noPeak.
  std::string columns() const { return fmt_i(total - allref, 8) + fmt_i(allref - refmeas, 8); }
};

// Measured peaks of the spectrum that carry an assignment.
std::int32_t assigned_peaks(const spec_class::spec& s) {
  // A measured peak counts once, however many expected peaks share it.
  std::int32_t m = 0;
  for (std::int32_t p = 1; p <= s.npeaks; ++p)
    if (s.nass(p) > 0) ++m;
  return m;
}

// Root mean square of a sum of squares over n values, 0 without values.
double rms(double sum, std::int32_t n) { return n > 0 ? std::sqrt(sum / n) : 0.0; }

}  // namespace

void make_statisticsasspeaks(assigndata& data, std::string_view file) {
  using output_class::print_outputmes;
  // These two flags select the optional columns. Legend, header and every row test the same flags,
  // and must keep doing so for the columns to line up.
  const bool evalcols = data.evalmode && data.haveref;
  const bool matchcol = evalcols && !data.useshifts;
  print_outputmes("", 1);
  print_outputmes("PEAKLISTS", 1);
  print_outputmes("#Expected: Total number of expected peaks", 1);
  if (evalcols) {
    print_outputmes("noRef: Number of expected peaks with missing reference shifts", 1);
    print_outputmes("noPeak: Number of expected peaks for wich no peak can be measured", 1);
  }
  print_outputmes("Assigned: Number of expected peaks that could be assigned", 1);
  if (matchcol) print_outputmes("Match: Number of assigned peaks that fit reference shifts", 1);
  print_outputmes("#Measured: Total number of peaks in peak list", 1);
  print_outputmes("Assigned: Number of measured peaks that could be assigned to expected peaks", 1);
  print_outputmes("exp/meas: Ratio of assigned expected and measured peaks", 1);

  const std::int32_t nspec = std::max(data.nspec, 0);
  Array2<std::int32_t> a;
  // One row per spectrum. As used below, columns 1 and 2 hold the assigned and matching counts of
  // all expected peaks, and 3 and 4 those of the long-range ones.
  detail::alo_guard("asndata", 0, [&] { a.allocate(std::max(nspec, 1), 4); });
  allexppeaks_class::check_peakassspec(data.exps, a);
  print_outputmes("", 1);

  // Names set the width of the first column, with 12 as the minimum.
  std::size_t width = 12;
  for (std::int32_t s = 1; s <= nspec; ++s) width = std::max(width, lenstr(data.spec(s).name.str()));
  const int w = static_cast<int>(width);

  std::vector<std::string> table;
  // "#Expected" has 9 characters, so starting it 3 before the name width ends it at width + 6,
  // exactly where the 6-wide count of each row ends.
  std::string header = pad("Lists", width - 3) + "#Expected";
  if (evalcols) {
    append_after(header, "noRef", 3);
    append_after(header, "noPeak", 2);
  }
  append_after(header, "Assigned", 5);
  if (matchcol) append_after(header, "Match", 10);
  append_after(header, "#Measured", 7);
  append_after(header, "Assigned", 5);
  append_after(header, "exp/meas Assigned", 3);
  table.push_back(header);

  RefCounts all;
  std::int32_t sumexp = 0, sum1 = 0, sum2 = 0, sumpeaks = 0, summ = 0;
  for (std::int32_t s = 1; s <= nspec; ++s) {
    const auto& sp = data.spec(s);
    RefCounts refs;
    RefCounts longrange;
    std::int32_t first = 0;
    std::int32_t last = 0;
    // The expected peaks of a spectrum occupy one run of ids, from first to last. If last lies
    // before first, the loop adds nothing.
    allexppeaks_class::get_specpos(data.exps, s, first, last);
    for (std::int32_t id = first; id <= last; ++id) {
      const auto& e = data.exps.exppeaks(id);
      refs.add(e);
      all.add(e);
      // A residue span of 3 or more makes a peak long-range. It is counted in refs and all as
      // well.
      if (e.resspan > 2) longrange.add(e);
    }
    const std::int32_t m = assigned_peaks(sp);
    std::string line = fmt_a(pad(sp.name.str(), width), w) + fmt_i(sp.nexppeaks, 6);
    if (evalcols) append(line, refs.columns());
    append(line, count_share(a(s, 1), sp.nexppeaks));
    if (matchcol) append(line, count_share(a(s, 2), sp.nexppeaks));
    // The last column divides assigned expected peaks by assigned measured ones, so 120 on 80
    // gives 1.5. The divisor is at least 1, which makes a list without assignments show 0.0.
    append(line, fmt_i(sp.npeaks, 8) + fmt_i(m, 8) + " (" + fmt_f(percent(m, sp.npeaks), 6, 2) +
                     "%%)" + fmt_f(static_cast<double>(a(s, 1)) / std::max(1, m), 6, 1));
    table.push_back(line);
    // The extra row depends on assigned long-range peaks. A list that expects some but has none
    // assigned gets no such row.
    if (a(s, 3) != 0) {
      std::string lr = fmt_a(pad("Longrange", width), w) + fmt_i(longrange.total, 6);
      if (evalcols) append(lr, longrange.columns());
      append(lr, count_share(a(s, 3), longrange.total));
      if (matchcol) append(lr, count_share(a(s, 4), longrange.total));
      table.push_back(lr);
    }
    // The totals are sums of counts, and the ALL line computes its percentages from them. Lists
    // with 10 of 20 and 80 of 80 assigned give 90 per cent, not the mean of 75.
    sumexp += sp.nexppeaks;
    sum1 += a(s, 1);
    sum2 += a(s, 2);
    sumpeaks += sp.npeaks;
    summ += m;
  }
  std::string line = fmt_a(pad("ALL", width), w) + fmt_i(sumexp, 6);
  if (evalcols) append(line, all.columns());
  append(line, count_share(sum1, sumexp));
  if (matchcol) append(line, count_share(sum2, sumexp));
  append(line, fmt_i(sumpeaks, 8) + fmt_i(summ, 8) + " (" + fmt_f(percent(summ, sumpeaks), 6, 2) +
                   "%%)" + fmt_f(static_cast<double>(sum1) / std::max(1, summ), 6, 1));
  table.push_back(line);
  table.emplace_back();

  if (file.empty()) {
    for (const std::string& l : table) print_outputmes(l, 3);
    return;
  }
  chknam(file);
  // Only the leader writes the file. The name check comes before this test, so it runs on every
  // process.
  if (!parallel::leader()) return;
  WholeFile whole{std::string(file)};
  // If the file cannot be opened, the table is dropped without a further message from here.
  if (!whole.is_open()) return;
  for (const std::string& l : table) whole.stream() << pad(l, kTableLine) << '\n';
  // The commit comes after all lines are written, as the last step for the file.
  whole.commit();
}

void make_statisticspeakspath(const assigndata& data, std::int32_t s) {
  using output_class::print_outputmes;
  std::int32_t first = 0;
  std::int32_t last = 0;
  allexppeaks_class::get_specpos(data.exps, s, first, last);
  print_outputmes(data.spec(s).name.str(), 1);
  print_outputmes("Paths     prob        expected peaks    per cent assigned", 1);
  std::int32_t paths = 0;
  // The highest path number sets how many lines follow. A list without expected peaks gives 0 and
  // prints only the headings.
  for (std::int32_t id = first; id <= last; ++id) paths = std::max(paths, data.exps.exppeaks(id).pathnr);
  if (paths > 0) print_outputmes("", 1);
  // Each path rescans the whole run of ids, so the peaks need not be sorted by path. A number that
  // no peak carries still gets a line, with 0 peaks and 0.00.
  for (std::int32_t t = 1; t <= paths; ++t) {
    std::int32_t k = 0;
    std::int32_t n = 0;
    double p = 0.0;
    for (std::int32_t id = first; id <= last; ++id) {
      const auto& e = data.exps.exppeaks(id);
      if (e.pathnr != t) continue;
      // The probability is read from the first peak of the path and stands for all of them.
      if (k == 0) p = e.pexist;
      ++k;
      if (e.asspeak != 0) ++n;
    }
    print_outputmes("Path " + fmt_i(t, 3) + " (" + fmt_f(p, 4, 2) + "):" + std::string(10, ' ') +
                        fmt_i(k, 5) + std::string(10, ' ') +
                        fmt_f(percent(n, std::max(1, k)), 6, 2),
                    1);
  }
  print_outputmes("", 1);
}

void print_peakpaths(const assigndata& data) {
  for (std::int32_t s = 1; s <= data.nspec; ++s) make_statisticspeakspath(data, s);
}

void calc_specdeviation(assigndata& data) {
  using namespace output_class;
  if (!data.useshifts) return;
  print_outputmes(" ", 1);
  print_outputmes("PEAKDEVIATION", 1);
  const std::int32_t nspec = std::max(data.nspec, 0);
  std::vector<double> sum(static_cast<std::size_t>(nspec + 1), 0.0);
  std::vector<std::int32_t> count(sum.size(), 0);
  for (const auto& e : data.exps.exppeaks) {
    if (e.asspeak == 0) continue;
    const auto& sp = data.spec(e.specid);
    // Counted per peak and not per dimension: one peak that is 0.3 and 0.4 tolerances off in its
    // two dimensions contributes 0.25 to the sum and gives a deviation of 0.5.
    ++count[static_cast<std::size_t>(e.specid)];
    for (std::int32_t d = 1; d <= e.nrdim; ++d) {
      // Compares with the given shift in units of the tolerance, so lists and dimensions of
      // different accuracy can be pooled.
      const double x = (data.atoms.cohs(e.cohs(d)).assfreq.val - sp.ppm(d, e.asspeak)) / sp.acc(d);
      sum[static_cast<std::size_t>(e.specid)] += x * x;
    }
  }
  double sall = 0.0;
  std::int32_t nall = 0;
  for (std::int32_t s = 1; s <= nspec; ++s) {
    // The overall figure pools sums and counts, so a list weighs in by its number of assigned
    // peaks.
    sall += sum[static_cast<std::size_t>(s)];
    nall += count[static_cast<std::size_t>(s)];
  }
  clean_out();
  add_str2out1("All lists");
  add_real2out1(rms(sall, nall));
  print_outputint(3);
  for (std::int32_t s = 1; s <= nspec; ++s) {
    add_str2out1(data.spec(s).name.str());
    add_real2out1(rms(sum[static_cast<std::size_t>(s)], count[static_cast<std::size_t>(s)]));
    print_outputint(3);
  }
  double t[5] = {};
  std::int32_t m[5] = {};
  std::int32_t present[5] = {};
  std::int32_t multiple[5] = {};
  for (auto& c : data.atoms.cohs) {
    // Reset before any skip below, so a coh with fewer than two frequencies ends with 0 instead of
    // a value from an earlier call.
    c.devsq = 0.0;
    const std::int32_t k = c.element;
    // Elements outside 1 to 4 have no line in the table, but their cohs still get their devsq.
    const bool known = k >= 1 && k <= 4;
    if (known) {
      ++present[k];
      if (c.nfreq > 1) ++multiple[k];
    }
    if (c.nfreq < 2) continue;
    atom_class::start_peakit(c);
    for (std::int32_t id = 0;;) {
      atom_class::get_nextpeak(c, id);
      if (id == 0) break;
      const auto& e = data.exps.exppeaks(id);
      if (e.asspeak == 0 || !e.active) continue;
      const auto& sp = data.spec(e.specid);
      for (std::int32_t d = 1; d <= e.nrdim; ++d) {
        // A coh may stand in more than one dimension of a peak, and each occurrence adds its own
        // difference. All other dimensions are passed over.
        if (e.cohs(d) != c.id) continue;
        if (known) ++m[k];
        // Unlike the per-list figures, this is the distance to the coh's own measured frequency,
        // and it is not divided by a tolerance.
        const double x = c.measfreq - sp.ppm(d, e.asspeak);
        c.devsq += x * x;
      }
    }
    if (known) t[k] += c.devsq;
  }
  for (std::int32_t k = 1; k <= 4; ++k) {
    if (present[k] == 0) continue;
    // The position found in elementnumber counts from 1, hence the z - 1 for the symbol. Every
    // element from 1 to 4 that occurs must therefore be listed there.
    const int z = string_class::find_indexint(parameter_class::elementnumber, k);
    add_str2out1(std::string(1, parameter_class::periodictable[static_cast<std::size_t>(z - 1)]));
    add_real2out1(rms(t[k], m[k]));
    add_int2out1(multiple[k]);
    print_outputint(2);
  }
}

void print_unassignedatoms(const assigndata& data) {
  using namespace output_class;
  print_outputmes(" ", 1);
  print_outputmes("UNASSIGNED ATOMS", 1);
  for (const auto& c : data.atoms.cohs) {
    // Both conditions matter: a coh without a reference is left out even when it has no assigned
    // frequency.
    if (!c.reffreq.valset || c.state == 1) continue;
    clean_out();
    // A coh whose residue index lies outside the sequence is listed by its name alone.
    if (c.res >= 1 && c.res <= data.seq.nres) {
      add_str2out1(data.seq.resname(c.res).str());
      add_str2out1(data.seq.extnr(c.res).str());
    }
    add_str2out1(c.name.str());
    print_outputint(3);
  }
}

}  // namespace quarn::eval_class
