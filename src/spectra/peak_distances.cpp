// Distances of the validation peak records and their classes.
#include "spectra/peak_distances.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <string>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/whole_file.h"
#include "spectra/spectrum_store.h"
#include "support/fortran_format.h"

namespace quarn::spectrum_util {

namespace qd = quarndata;

void collect_atom_distances(Array<double>& dist, const std::array<std::int32_t, 2>& range, int n,
                            const Array<std::int32_t>& map) {
  // In debug mode process 0 writes the debug file; every process sees the
  // same outcome of opening it.
  const std::string debug_file = "distances_structure.dbg";
  std::optional<WholeFile> dbg;
  if (debug_mode && !open_on_leader(dbg, debug_file)) {
    errmsg("distances_structure.dbg cannot be opened.");
    return;
  }
  // The debug file is complete: in place, or its failure reported on
  // every process.
  auto debug_done = [&] {
    if (debug_mode && !commit_on_leader(dbg)) errmsg("Output file " + strq(debug_file) + " cannot be written.");
  };
  // The debug file is still completed on this path, without peak lines. Returning here also keeps
  // both means below from dividing by zero structures.
  if (qd::nsstr < 1) {
    debug_done();
    return;
  }
  const Array<int> structures = qd::isstr;
  const int ns = qd::nsstr;
  PeakSet& set = public_spectra.all_peaks(n);
  for (int k = range[0]; k <= range[1]; ++k) {
    // dist and map count from 1 whatever the range: entries 11 to 13 go to positions 1 to 3.
    const int c = k - range[0] + 1;
    const double d = bundle_mean_distance(qd::ipa(1, k), qd::ipa(2, k));
    dist(c) = d;
    // Has to be stored before the loop over measured records, which copies the distance of a
    // single match from these records.
    set.peak(map(c)).distance = d;
    if (dbg)
      dbg->stream() << fmt_i(k, 4) << ' ' << fmt_i(qd::ipa(1, k), 4) << ' ' << fmt_i(qd::ipa(2, k), 4) << ' ' << fmt_f(d, 7, 4)
          << '\n';
  }
  debug_done();
  // Relies on the measured records having the numbers 1 to n_measured. Those without a match keep
  // the distance they had.
  for (int i = 1; i <= set.n_measured; ++i) {
    PeakRecord& p = set.peak(i);
    const int w = p.n_matches;
    if (w < 1) continue;
    if (w == 1) {
      p.distance = set.peak(p.matches(1)).distance;
      continue;
    }
    // One column per match, holding the two atoms of the matched record, so that dr6sum can treat
    // the matches as one ambiguous assignment.
    Array2<int> pairs(2, w);
    for (int j = 1; j <= w; ++j) {
      const PeakRecord& q = set.peak(p.matches(j));
      pairs(1, j) = q.atom1;
      pairs(2, j) = q.atom2;
    }
    double sum = 0.0;
    for (int m = 1; m <= ns; ++m) sum += dr6sum(pairs, w, structures(m), true);
    // The matches are combined within each structure first, and the results are then averaged over
    // the structures.
    p.distance = sum / ns;
  }
}

double bundle_mean_distance(int a1, int a2) {
  double sum = 0.0;
  for (int m = 1; m <= qd::nsstr; ++m) sum += cdist(a1, a2, qd::isstr(m));
  return sum / qd::nsstr;
}

int dist_category(double d) {
  // The tests run from the largest bound down, so the first that holds gives the class, and a
  // bound belongs to the class above it: 3.0 gives 5, 2.99 gives 4. A NaN fails them all and gives
  // -1.
  if (d >= 5.0) return 7;
  if (d >= 4.0) return 6;
  if (d >= 3.0) return 5;
  if (d >= 2.0) return 4;
  if (d >= 1.0) return 3;
  if (d >= 0.5) return 2;
  if (d > 0.0) return 1;
  return -1;
}

std::string_view class_label(int c) {
  static constexpr std::string_view labels[] = {"(0.0,0.5) A", "[0.5,1.0) A", "[1.0,2.0) A", "[2.0,3.0) A",
                                                "[3.0,4.0) A", "[4.0,5.0) A", "[5.0,...) A"};
  // c must be 1 to 7; the -1 of dist_category has to be filtered out by the caller.
  return labels[c - 1];
}

void cluster_differences(Array2<std::int32_t>& match_list, ClassCounts& match_count, Array2<std::int32_t>& missing_list,
                         ClassCounts& missing_count, Array2<std::int32_t>& unpred_list, ClassCounts& unpred_count,
                         int s, ClassCounts& other_match_count, ClassCounts& other_missing_count,
                         ClassCounts& other_unpred_count) {
  // Counts and lists start afresh on each call, so nothing accumulates across spectra.
  for (ClassCounts* c :
       {&match_count, &missing_count, &unpred_count, &other_match_count, &other_missing_count, &other_unpred_count})
    c->fill(0);
  match_list.fill(-999);
  missing_list.fill(-999);
  unpred_list.fill(-999);
  const PeakSet& set = public_spectra.all_peaks(s);
  for (int i = 1; i <= set.npeak; ++i) {
    const PeakRecord& p = set.peak(i);
    const bool listed = p.matches.allocated();
    const bool matched = p.measured && p.n_matches >= 1;
    // The kinds exclude one another in this order: a match wins, and a record both measured and
    // predicted, with no match and no matches array, counts as missing rather than unpredicted.
    const bool missing = !matched && p.predicted && !listed;
    const bool unpredicted = !matched && !missing && p.measured && p.n_matches < 1;
    if (!matched && !missing && !unpredicted) continue;
    // A measured record without a match gets no distance from the matching loop of
    // collect_atom_distances, so it is classed by its intensity_distance instead.
    const int c = dist_category(unpredicted ? p.intensity_distance : p.distance);
    // Records without a positive distance enter no count, so the class totals can be smaller than
    // the number of records.
    if (c < 1) continue;
    const std::size_t k = static_cast<std::size_t>(c - 1);
    if (matched && p.counted) {
      const int m = ++match_count[k];
      // The count goes on when the row is full: with 100 columns the 101st record is counted but
      // not stored. Readers of match_list must stop at its column count, not at match_count.
      if (m <= match_list.extent(2)) match_list(c, m) = i;
    } else if (matched) {
      ++other_match_count[k];
    } else if (missing) {
      ++(p.counted ? missing_count : other_missing_count)[k];
    } else {
      ++(p.counted ? unpred_count : other_unpred_count)[k];
    }
  }
}

void produce_cluster_output(const ClassCounts& counts, std::string_view title) {
  putlin(2, title);
  int total = 0;
  for (int c = 1; c <= 7; ++c) {
    putlin(2, std::string(class_label(c)) + ": " + intn(counts[static_cast<std::size_t>(c - 1)], 6));
    total += counts[static_cast<std::size_t>(c - 1)];
  }
  putlin(2, "Total: " + intn(total, 7));
}

void produce_class_contribution_output(const std::array<double, 3>& shares) {
  // The shares come in the order matched, unpredicted, missing, which differs from the argument
  // order of cluster_differences. Shares of 1, 1 and 2 print as 25, 25 and 50 per cent.
  const double x = shares[0] + shares[1] + shares[2];
  // Written as a negation so that a NaN sum prints nothing either.
  if (!(x > 0.0)) return;
  static constexpr std::string_view labels[] = {"match      ", "unpredicted", "missing    "};
  // The per cent are shown in full: a field of 5 would cut 25.000 to 25.00.
  for (std::size_t k = 0; k < 3; ++k)
    putlin(2, std::string(labels[k]) + ": " + realf(shares[k] * 100.0 / x, 0, 3) + " %% of total zeta value");
}

}  // namespace quarn::spectrum_util
