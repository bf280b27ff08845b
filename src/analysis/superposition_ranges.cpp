/*
 * Picks the residue ranges over which the selected structures superimpose best, prints them with
 * their RMSD and stores them as results. Torsion angles ranked by order parameter give a set of
 * core atoms, and the variances of the distances between these atoms over the structures drive a
 * bottom-up clustering with one level per merge. A level is chosen by weighing its spread against
 * its number of clusters, and its clusters become candidate domains that the core search then
 * refines. While a candidate is processed the global selection q::asel is narrowed to it and
 * afterwards put back from a copy. If refined domains share residues, the choice is repeated over
 * a window of levels that starts further up the hierarchy.
 */
#include "analysis/superposition_ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analysis/bundle_rmsd.h"
#include "analysis/core_search.h"
#include "analysis/order_parameters.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "molecule/residue_ranges.h"
#include "interpreter/messages.h"
#include "interpreter/results.h"
#include "molecule/resnum.h"
#include "support/sorting.h"

namespace quarn::rmsd_var {

namespace q = quarndata;

namespace {

using Cluster = std::vector<int>;
using Level = std::vector<Cluster>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Axis atoms of the backbone torsions: angles that move the rest of the
// chain about a bond between two real atoms.
Array<bool> get_backbone_atoms() {
  // At least one element is allocated, so that a molecule without atoms still gives a valid array.
  Array<bool> flags(1, std::max<int>(q::na, 1));
  flags.fill(false);
  auto real = [](int a) { return q::iael(a) >= 1 && q::iael(a) <= 99; };
  for (int i = 1; i <= q::nd; ++i) {
    const int a = q::ida(2, i), b = q::ida(3, i);
    if (q::lda(i) > q::na && a >= 1 && b >= 1 && real(a) && real(b)) flags(a) = flags(b) = true;
  }
  return flags;
}

// The coordinates of structure s follow those of the structures before it in blocks of na atoms,
// hence the index na * isstr(s) + a. With no structure selected the answer is true.
bool defined_everywhere(int a) {
  for (int s = 1; s <= q::nsstr; ++s)
    if (!q::atom_defined(static_cast<long>(q::na) * q::isstr(s) + a)) return false;
  return true;
}

// Divides by n, not n - 1: the distances 1 and 3 have the mean 2 and the variance (1 + 1) / 2 = 1.
double population_variance(const std::vector<double>& x) {
  if (x.empty()) return kNaN;
  double mean = 0.0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double s = 0.0;
  for (double v : x) s += (v - mean) * (v - mean);
  return s / static_cast<double>(x.size());
}

// Spread of the variances inside a set of core indices.
double variance_from_index(const Cluster& m, const std::vector<double>& v, int n) {
  // Members are core indices counted from 1, while v is a flat row-by-row matrix counted from 0.
  auto at = [&](int i, int j) { return v[static_cast<std::size_t>((i - 1) * n + j - 1)]; };
  // Two members have a single pair, and the spread of one number would be 0 for any choice. The
  // distance variance itself is used instead, so that the first merges join the atoms whose
  // distance varies least.
  if (m.size() == 2) return at(m[0], m[1]);
  double sum = 0.0, sum2 = 0.0;
  long count = 0;
  for (std::size_t i = 0; i < m.size(); ++i)
    for (std::size_t j = i + 1; j < m.size(); ++j) {
      const double x = at(m[i], m[j]);
      sum += x, sum2 += x * x, ++count;
    }
  const double mean = sum / count;
  // Mean of the squares minus the square of the mean: pair values 1, 2 and 3 give 14/3 - 4 = 0.67.
  // At least two members are needed, or count is 0.
  return sum2 / count - mean * mean;
}

// Spread of a level: summed RMSD of its clusters of two or more members
// over the backbone atoms of their residues, per member.
double avrg_cluster_rmsd(const std::vector<int>& core, const Level& level, const Array<bool>& filter) {
  // The level must hold at least one cluster of two or more, otherwise members stays 0 and the
  // quotient is undefined. Each level made by a merge fulfils this; the starting level of single
  // atoms does not and is not passed here.
  double sum = 0.0;
  int members = 0;
  Array<bool> flags(1, q::na);
  for (const Cluster& c : level) {
    if (c.size() < 2) continue;
    // The array is shared by all clusters of the level and must be emptied, or the atoms of the
    // previous cluster would enter this RMSD.
    flags.fill(false);
    for (int m : c) {
      const int r = q::iar(core[static_cast<std::size_t>(m - 1)]);
      for (int k = q::ifira(r); k < q::ifira(r + 1); ++k)
        if (q::atom_defined(k) && filter(k))
          flags(k) = true;
      ++members;
    }
    sum += mean_rmsd(flags);
  }
  return sum / members;
}

// The preferred level among values[0 .. n-1] with levels[0 .. n-1]: the
// first smallest normalised spread plus number of clusters (from 1).
int calc_cluster_cutoff(const double* values, const Level* levels, int n) {
  double best = std::numeric_limits<double>::infinity();
  int j = 1;
  for (int i = 1; i <= n; ++i) {
    // The sum balances tight clusters against few clusters. Spreads 5, 1, 3 with 3, 2, 1 clusters
    // give 8, 3, 4, so position 2 wins. A NaN spread fails the comparison and is passed over; if
    // all are NaN, position 1 remains.
    const double t = values[i - 1] + static_cast<double>(levels[i - 1].size());
    if (t < best) best = t, j = i;
  }
  return j;
}

// Mean size of the domains that count, rounded down. For sizes 10 and 3 with a minimum of 5 only
// the first counts and the result is 10; with all_sizes it is 13 / 2 = 6. Empty rows are left out
// in both cases.
int get_avrg_domain_size(const std::vector<DomainRow>& rows, int minimum, bool all_sizes) {
  long sum = 0;
  int n = 0;
  for (const DomainRow& r : rows) {
    const int size = domain_size(r);
    if ((size >= minimum || all_sizes) && size > 0) sum += size, ++n;
  }
  return n > 0 ? static_cast<int>(sum / n) : 0;
}

}  // namespace

std::vector<DomainRow> get_best_clustering(int ncore, const std::vector<int>& core, int minimum,
                                           const double* spreads, const Level* levels, int w,
                                           bool all_sizes, int& level) {
  // Levels are counted from 1 relative to the pointers passed in. With all_sizes the last level is
  // taken, where all core atoms form one cluster.
  level = all_sizes ? w : calc_cluster_cutoff(spreads, levels, w);
  // The average domain must be larger than an eighth of the core, rounded up: with 20 core atoms
  // 2.5 becomes 3, so an average of 4 is the smallest accepted.
  const int threshold = static_cast<int>(std::ceil(static_cast<float>(ncore) * 0.125f));
  std::vector<DomainRow> rows = get_domains(levels[level - 1], core);
  if (get_avrg_domain_size(rows, minimum, all_sizes) > threshold) return rows;
  while (true) {
    if (level >= w) return {};
    // The search goes on behind the rejected level, and the position returned is relative to that
    // point: from level 3 a result of 2 leads to level 5. When no level is left, the result is
    // empty and level holds the last one tried.
    level += calc_cluster_cutoff(spreads + level, levels + level, w - level);
    if (level > ncore) return {};
    rows = get_domains(levels[level - 1], core);
    if (get_avrg_domain_size(rows, minimum, all_sizes) > threshold) return rows;
  }
}

namespace {

// Clears the atom flags outside the residue pairs of entries, each widened
// by buffer residues on both sides.
void modify_atom_selection(Array<bool>& flags, const DomainRow& entries, int e, int buffer) {
  // Flags are only cleared here, so an atom outside the user's selection cannot enter. A row
  // without a complete pair leaves the selection as it is.
  if (e < 2) return;
  const int nr = q::nr, n = e / 2;
  std::vector<int> f(static_cast<std::size_t>(n)), l(static_cast<std::size_t>(n));
  // Widened in 64 bits: a buffer near the integer limits must clamp to the
  // ends of the chain, not wrap around.
  const auto widened = [nr](int residue, long long by) {
    return static_cast<int>(std::clamp(static_cast<long long>(residue) + by, 1LL, static_cast<long long>(nr)));
  };
  for (int j = 0; j < n; ++j) {
    f[j] = widened(entries[static_cast<std::size_t>(2 * j)], -static_cast<long long>(buffer));
    l[j] = widened(entries[static_cast<std::size_t>(2 * j + 1)], buffer);
  }
  auto clear = [&](int from, int to) {
    for (int a = from; a <= to; ++a) flags(a) = false;
  };
  clear(1, q::ifira(f[0]) - 1);
  // Pairs that touch or overlap after widening give an empty interval here, and nothing is cleared
  // between them. Pairs 5-10 and 20-30 with a buffer of 2 become 3-12 and 18-32, so this step
  // clears residues 13 to 17.
  for (int j = 0; j + 1 < n; ++j) clear(q::ifira(l[j] + 1), q::ifira(f[j + 1]) - 1);
  clear(q::ifira(l[n - 1] + 1), q::na);
}

// Parameters passed through the window search unchanged. buffer and minimum act on the candidates
// here, the others go to the core search. The struct is filled by position, so a new order of the
// fields must be followed where it is initialised.
struct Settings {
  int buffer, gapwidth, minimum;
  double gap, decrease, absdecrease, upper_rmsd;
};

// One pass over the window: candidate domains, their core searches, and
// the residues later domains share with earlier ones. Returns the number
// of domains; shared counts the shared residues left, level the chosen
// level of the window.
int get_non_overlapping_domains(const std::vector<int>& core, const Array<bool>& keep,
                                const double* spreads, const Level* levels, int w, bool all_sizes,
                                const Settings& s, std::vector<Array<bool>>& residues,
                                std::vector<Array<bool>>& atoms, int& shared, int& level) {
  const int nr = q::nr, ncore = static_cast<int>(core.size());
  // Each candidate narrows q::asel anew from this copy. It has to be restored on both ways out of
  // the loop body, or the next candidate would start from the remains of the previous one.
  const Array<bool> saved = q::asel;
  const std::vector<bool> placed = q::placed_in_selected_structures();
  std::vector<std::vector<int>> overlap(static_cast<std::size_t>(ncore));
  // Indexed from 1 to nr + 1, the extent of the residue flags; element 0 is unused.
  std::vector<bool> marks(static_cast<std::size_t>(nr) + 2, false);
  const std::vector<DomainRow> rows =
      get_best_clustering(ncore, core, s.minimum, spreads, levels, w, all_sizes, level);
  int d = 0;
  shared = 0;
  for (const DomainRow& row : rows) {
    const int size = domain_size(row);
    if (!((size >= s.minimum || all_sizes) && size > 0)) continue;
    modify_atom_selection(q::asel, row, last_valid_entry(row), s.buffer);
    int selected = 0;
    for (int a = 1; a <= q::na; ++a) selected += q::asel(a) ? 1 : 0;
    if (selected == 0) {
      // A candidate without atoms is dropped; the others go on.
      wrnmsg("No atoms selected for a candidate domain.");
      q::asel = saved;
      continue;
    }
    Array<bool>& res = residues[static_cast<std::size_t>(d)];
    ovrlay(keep, s.gap, s.decrease, s.absdecrease, s.gapwidth, res, s.upper_rmsd);
    // A narrow gap that the core search fills may hold residues that the
    // narrowing to the candidate had cleared: they are part of the range
    // printed, so their atoms of the selection enter its RMSD as well.
    for (int k = 1; k <= nr; ++k) {
      bool held = false;
      for (int a = q::ifira(k); a < q::ifira(k + 1) && !held; ++a) held = q::asel(a);
      if (!res(k) || held) continue;
      // Only atoms of the original selection with coordinates in all selected structures come
      // back, so that the RMSD is taken over atoms present everywhere.
      for (int a = q::ifira(k); a < q::ifira(k + 1); ++a)
        q::asel(a) = saved(a) && placed[static_cast<std::size_t>(a)];
    }
    for (int k = 1; k <= nr + 1; ++k) {
      if (!res(k)) continue;
      // The first domain to hold a residue keeps it, and later ones record it as overlap. A
      // residue found in three domains is therefore counted twice in shared.
      if (marks[static_cast<std::size_t>(k)]) {
        overlap[static_cast<std::size_t>(d)].push_back(k);
        ++shared;
      }
      marks[static_cast<std::size_t>(k)] = true;
    }
    // Must come after the filled residues were added and before the restore, since this copy is
    // the atom set used for the printed RMSD.
    atoms[static_cast<std::size_t>(d)] = q::asel;
    q::asel = saved;
    ++d;
  }
  // At the first level of the window the caller cannot move on to a better choice, so the conflict
  // is settled here: later domains give up the residues they share with earlier ones. Setting
  // shared to 0 tells the caller that the search is done.
  if (shared > 0 && level == 1) {
    for (int k = 1; k < d; ++k)
      for (int r : overlap[static_cast<std::size_t>(k)]) {
        residues[static_cast<std::size_t>(k)](r) = false;
        for (int a = q::ifira(r); a < q::ifira(r + 1); ++a) atoms[static_cast<std::size_t>(k)](a) = false;
      }
    shared = 0;
  }
  return d;
}

// largest is carried from call to call, so the result "optimal range" ends up with the domain of
// most residues, the first of them on a tie. The call with d = 1 starts the comparison afresh.
void output_domain(int d, const Array<bool>& residues, const Array<bool>& atoms, int& largest) {
  const double rms = armsd(atoms, 0);
  std::string text;
  int gaps = 0;
  rrstr(residues, text, gaps, 2000);
  int count = 0;
  for (int r = 1; r <= q::nr; ++r) count += residues(r) ? 1 : 0;
  putlin(2, "Optimal range " + strp(text) + ": RMSD " + realf(rms, 0, 2) + " A, " +
                plural(gaps, "gap") + ", " + plural(count, "residue") + ".");
  std::string compact;
  for (char c : text)
    if (c != ' ') compact += c;
  if (d == 1 || count > largest) {
    largest = count;
    sresul("optimal range", compact);
  }
  sresul("optimal range domain " + std::to_string(d), compact);
}

}  // namespace

// Position of the knee in a descending list, from 1. An empty list is answered before any element
// is read.
int calc_cutoff(const double* qv, int n) {
  // A list flat but for rounding (identical structures) has no knee.
  if (n <= 0 || qv[0] - qv[n - 1] <= 1.0e-12 * std::fabs(qv[0])) return 1;
  double best = -std::numeric_limits<double>::infinity();
  int pos = 1;
  for (int i = 1; i <= n; ++i) {
    // The values are scaled so that the straight line from the first to the last point scores n
    // everywhere, and the point furthest above it wins. The list 10, 9, 8, 1, 0 scores 5, 5.6,
    // 6.2, 4.4, 5, so the knee is at position 3.
    const double b = (qv[i - 1] - qv[n - 1]) * (n - 1) / (qv[0] - qv[n - 1]) + i;
    if (b > best) best = b, pos = i;
  }
  return pos;
}

// Position, from 1, of the largest entry, which ends the used part of the row. If that value
// occurs again later, the entry after its first occurrence is taken, so a closing pair of one
// residue stays whole: 3 7 9 9 gives 4, not 3.
int last_valid_entry(const DomainRow& row) {
  if (row.empty()) return 0;
  int e = 1;
  for (int i = 2; i <= static_cast<int>(row.size()); ++i)
    if (row[static_cast<std::size_t>(i - 1)] > row[static_cast<std::size_t>(e - 1)]) e = i;
  for (int i = e + 1; i <= static_cast<int>(row.size()); ++i)
    if (row[static_cast<std::size_t>(i - 1)] >= row[static_cast<std::size_t>(e - 1)]) return e + 1;
  return e;
}

namespace {

// Residues of the pairs 1 .. npairs of a row, up to the first pair whose
// last is negative.
int pairs_size(const DomainRow& row, int npairs) {
  // Both ends of a pair belong to it: 3-7 and 10-10 give 5 + 1 = 6 residues.
  int size = 0;
  for (int j = 1; j <= npairs; ++j) {
    const int first = row[static_cast<std::size_t>(2 * j - 2)];
    const int last = row[static_cast<std::size_t>(2 * j - 1)];
    if (last < 0) break;
    size += last - first + 1;
  }
  return size;
}

}  // namespace

// The integer division drops an entry without a partner: 3 7 9 has its last valid entry at 3, so
// one pair with 5 residues is counted.
int domain_size(const DomainRow& row) { return pairs_size(row, last_valid_entry(row) / 2); }

// Goes through the whole list without looking for its largest entry, so here a negative last
// residue is what ends the count early.
int get_domain_size(const DomainRow& list) { return pairs_size(list, static_cast<int>(list.size() / 2)); }

// Mean of v over all pairs with one member in each cluster: {1} and {2, 3} with the values 0.2 and
// 0.4 give 0.3. An empty cluster gives 0.
double calc_cluster_distance(const std::vector<int>& a, const std::vector<int>& b, const std::vector<double>& v,
                             int ncore) {
  if (a.empty() || b.empty()) return 0.0;
  double sum = 0.0;
  for (const int i : a)
    for (const int j : b) sum += v[static_cast<std::size_t>((i - 1) * ncore + j - 1)];
  return sum / (static_cast<double>(a.size()) * static_cast<double>(b.size()));
}

// Gives one row per cluster in the same order. A cluster with a single member yields an empty row,
// which has size 0 and is skipped as a candidate. Neighbouring members are compared, so the
// members must be sorted along the chain.
std::vector<DomainRow> get_domains(const std::vector<std::vector<int>>& clusters,
                                   const std::vector<int>& core) {
  std::vector<DomainRow> rows;
  for (const Cluster& c : clusters) {
    DomainRow row;
    const int m = static_cast<int>(c.size());
    std::vector<int> r(static_cast<std::size_t>(m) + 1), num(r.size()), chain(r.size());
    for (int k = 1; k <= m; ++k) {
      r[k] = q::iar(core[static_cast<std::size_t>(c[static_cast<std::size_t>(k - 1)] - 1)]);
      Str<5> ch, insertion;
      rsplit(q::rnum(r[k]).str(), ch, num[k], insertion, 0);
      chain[k] = q::ichain(r[k]);
    }
    auto once = [&](int k) { row.push_back(r[k]); };
    auto twice = [&](int k) { row.push_back(r[k]), row.push_back(r[k]); };
    bool open = false;
    for (int k = 1; m >= 2 && k <= m; ++k) {
      // The last member is handled first because it has no successor; the other branches read
      // element k + 1.
      if (k == m) {
        if (num[m] == num[m - 1]) {
          if (chain[m] == chain[m - 1]) once(m);
        } else {
          twice(m);
        }
      } else if (!open && num[k] == num[k + 1] && chain[k] == chain[k + 1]) {
        once(k);
        open = true;
      } else if (!open && num[k] != num[k + 1]) {
        twice(k);
      } else if (k > 1 && num[k] == num[k - 1]) {
        if (num[k] != num[k + 1] && chain[k] == chain[k - 1]) {
          once(k);
          open = false;
        }
      } else if (num[k] != num[k + 1]) {
        twice(k);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Level l, from 0, holds ncore - l clusters: four core atoms give levels of 4, 3, 2 and 1
// clusters. All levels are allocated before the loop, so the reference to the current one stays
// valid while the next is written.
void perform_clustering(std::vector<Level>& levels, int ncore, std::vector<double>& spread,
                        const std::vector<int>& core, const Array<bool>& filter, const std::vector<double>& v) {
  const int n = ncore;
  levels.assign(static_cast<std::size_t>(std::max(n, 1)), Level());
  spread.assign(levels.size(), 0.0);
  for (int c = 1; c <= n; ++c) levels[0].push_back({c});
  // Single atoms have no spread of their own. The large value stands in for it and keeps the
  // selection of a level away from this one as long as another has a smaller sum.
  spread[0] = 10000.0;
  for (int l = 1; l < n; ++l) {
    const Level& cur = levels[static_cast<std::size_t>(l - 1)];
    const int k = static_cast<int>(cur.size());
    int pa = 1, pb = 2;
    if (k > 2) {
      // Tries all pairs of clusters and rates each by the spread inside the merged set, the first
      // smallest winning. If no value lies below this bound, NaN included, clusters 1 and 2 are
      // merged, so each step still removes one cluster.
      double best = 1.0e9;
      for (int a = 1; a < k; ++a)
        for (int b = a + 1; b <= k; ++b) {
          Cluster merged = cur[static_cast<std::size_t>(a - 1)];
          merged.insert(merged.end(), cur[static_cast<std::size_t>(b - 1)].begin(),
                        cur[static_cast<std::size_t>(b - 1)].end());
          const double value = variance_from_index(merged, v, n);
          if (value < best) best = value, pa = a, pb = b;
        }
    }
    store_current_clustering(cur, levels[static_cast<std::size_t>(l)], pa, pb);
    spread[static_cast<std::size_t>(l)] = avrg_cluster_rmsd(core, levels[static_cast<std::size_t>(l)], filter);
  }
}

// The merged cluster comes first and the others keep their order: {1} {2} {3} {4} with a = 2 and b
// = 4 becomes {2 4} {1} {3}. next is cleared at the start and so must not be the same object as
// cur.
void store_current_clustering(const std::vector<std::vector<int>>& cur, std::vector<std::vector<int>>& next, int a,
                              int b) {
  next.clear();
  Cluster merged = cur[static_cast<std::size_t>(a - 1)];
  merged.insert(merged.end(), cur[static_cast<std::size_t>(b - 1)].begin(), cur[static_cast<std::size_t>(b - 1)].end());
  std::sort(merged.begin(), merged.end());
  next.push_back(merged);
  for (int i = 1; i <= static_cast<int>(cur.size()); ++i)
    if (i != a && i != b) next.push_back(cur[static_cast<std::size_t>(i - 1)]);
}

// Brings the spreads to the scale of the cluster counts they are later added to. The first value
// is left out of the limits and stays unchanged.
void normalize_avrg_spread(double* values, int n) {
  if (n < 2) return;
  double lo = values[1], hi = values[1];
  for (int i = 2; i < n; ++i) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
  // The smallest value becomes 1 and the largest n - 1. For n = 5 the values 2, 4, 3, 6 behind the
  // first get the factor 3/4 and become 1, 2.5, 1.75, 4.
  const double s = (n - 2) / (hi - lo);
  for (int i = 1; i < n; ++i) values[i] = 1.0 + s * (values[i] - lo);
}

void find_best_superpos_ranges(const Array<bool>& keep, double gap, double decrease, int minimum,
                               int buffer, int gapwidth, double absdecrease, double upper_rmsd) {
  if (q::nsstr < 2) {
    errmsg("Less than two structures selected.");
    return;
  }
  // Without atoms to superimpose every candidate would fail on its own.
  {
    const std::vector<bool> placed = q::placed_in_selected_structures();
    int selected = 0, usable = 0;
    for (int a = 1; a <= q::na; ++a)
      if (q::asel(a)) ++selected, usable += placed[static_cast<std::size_t>(a)] ? 1 : 0;
    if (selected == 0) {
      errmsg("No atoms selected.");
      return;
    }
    if (usable < 4) {
      errmsg("Fewer than four selected atoms have coordinates in every selected structure.");
      return;
    }
  }
  const Settings settings{buffer, gapwidth, minimum, gap, decrease, absdecrease, upper_rmsd};
  const Array<bool> backbone = get_backbone_atoms();

  // Rotatable angles by descending order parameter over the selection.
  const int nfree = q::ndfree;
  Array<double> op(1, std::max(nfree, 1));
  Array<int> angles(1, std::max(nfree, 1));
  get_op_list(q::dval, q::nsstr, q::nd, nfree, q::dnam, true, op, angles);
  if (nfree > 0) rsort(op, angles, nfree, 1);
  // Both arrays are reversed together, so that op(p) still belongs to angles(p).
  std::reverse(op.data(), op.data() + nfree);
  std::reverse(angles.data(), angles.data() + nfree);
  int m = 0;
  // In descending order the last positive value ends the usable part. Without any, m is 0, the
  // knee is 1 and the core stays empty, which is reported below.
  for (int p = 1; p <= nfree; ++p)
    if (op(p) > 0.0) m = p;
  const int knee = calc_cutoff(op.data(), m);

  // One backbone atom (the second of its residue) per well-defined angle;
  // atoms without coordinates in some selected structure are left out.
  std::vector<int> core;
  // The angle at the knee itself is left out: a knee at position 3 keeps angles 1 and 2.
  for (int p = 1; p <= knee - 1; ++p) {
    const int r = q::idr(angles(p));
    int seen = 0, atom = 0;
    for (int a = q::ifira(r); a < q::ifira(r + 1) && atom == 0; ++a)
      if (backbone(a) && ++seen == 2) atom = a;
    // Several angles of one residue lead to the same atom, which may enter the core only once. A
    // residue with fewer than two backbone atoms contributes none.
    if (atom == 0 || std::find(core.begin(), core.end(), atom) != core.end()) continue;
    if (defined_everywhere(atom)) core.push_back(atom);
  }
  // Sorted by atom number, so that ascending core indices follow the chain. The sorting of cluster
  // members and the building of ranges from neighbours depend on this.
  std::sort(core.begin(), core.end());
  const int ncore = static_cast<int>(core.size());
  if (ncore == 0) {
    errmsg("No core atoms could be determined.");
    return;
  }

  // Distance variances of the core atoms, clustering and its spreads.
  std::vector<double> v(static_cast<std::size_t>(ncore) * ncore, 0.0);
  std::vector<double> d(static_cast<std::size_t>(q::nsstr));
  // Both halves of the matrix are filled, because merged clusters are rated before their members
  // are sorted and may ask for a pair in either order.
  for (int i = 1; i <= ncore; ++i)
    for (int j = i + 1; j <= ncore; ++j) {
      for (int s = 1; s <= q::nsstr; ++s)
        d[static_cast<std::size_t>(s - 1)] =
            cdist(core[static_cast<std::size_t>(i - 1)], core[static_cast<std::size_t>(j - 1)], q::isstr(s));
      v[static_cast<std::size_t>((i - 1) * ncore + j - 1)] =
          v[static_cast<std::size_t>((j - 1) * ncore + i - 1)] = population_variance(d);
    }
  std::vector<Level> levels;
  std::vector<double> spread;
  perform_clustering(levels, ncore, spread, core, backbone, v);

  // With fewer core atoms than the minimum no cluster could reach it. The size limit is then
  // lifted, and a warning accompanies the result.
  const bool all_sizes = ncore < minimum;
  // A working copy: each window is scaled afresh from the raw spreads, which must stay untouched.
  std::vector<double> norm = spread;
  normalize_avrg_spread(norm.data(), ncore);
  std::vector<Array<bool>> residues(static_cast<std::size_t>(ncore)), atoms(residues.size());
  for (auto& r : residues) r.allocate(1, q::nr + 1), r.fill(false);
  for (auto& a : atoms) a.allocate(1, q::na), a.fill(false);

  int w = 1, domains = 0;
  while (true) {
    int shared = 0, chosen = 1;
    domains = w <= ncore ? get_non_overlapping_domains(core, keep, norm.data() + w - 1,
                                                       levels.data() + w - 1, ncore - w + 1,
                                                       all_sizes, settings, residues, atoms,
                                                       shared, chosen)
                         : 0;
    // The chosen level counts from the start of the window; this is its place in the whole
    // hierarchy. With w = 3 and chosen = 2 it is level 4.
    const int a = w + chosen - 1;
    if (w > ncore || (shared == 0 && domains > 0)) break;
    if (a == w && domains > 0) break;
    // A level with conflicts becomes the first of the next window, where the rescaled spreads may
    // favour a later one. If the first level itself gave no domain, the window moves on by one.
    // Either way w grows, so the loop ends.
    int next = a != w ? a : a + 1;
    if (a == w && next > ncore) break;
    w = next;
    norm = spread;
    // The scaling skips its first value, so it starts one element before the window, and all
    // levels of the window are scaled. This needs w >= 2, which holds after the step above.
    normalize_avrg_spread(norm.data() + w - 2, ncore - w + 2);
  }
  if (domains == 0) {
    errmsg("No domains could be identified.");
    return;
  }

  // Output domains large enough, by their first residue.
  Array<int> key(1, domains), perm(1, domains);
  int shown = 0;
  for (int k = 1; k <= domains; ++k) {
    int count = 0, first = 0;
    for (int r = 1; r <= q::nr + 1; ++r)
      if (residues[static_cast<std::size_t>(k - 1)](r)) {
        ++count;
        if (first == 0) first = r;
      }
    // A domain that the removal of shared residues has left with fewer
    // than four atoms has no RMSD (it was shown as "RMSD -1.00 A").
    int natoms = 0;
    for (int a = 1; a <= q::na; ++a) natoms += atoms[static_cast<std::size_t>(k - 1)](a) ? 1 : 0;
    // Domains not to be shown get a key meant to lie above any residue index. Sorting moves them
    // behind the others, and the first shown entries of perm are those to print.
    key(k) = (count >= minimum || all_sizes) && count > 0 && natoms >= 4 ? first : 100000;
    if (key(k) < 100000) ++shown;
  }
  isort(key, perm, domains, 0);
  if (shown == 0) {
    wrnmsg("Only domains with < " + intn(minimum, 2) + " residues could be identified.");
    return;
  }
  if (all_sizes)
    wrnmsg("The number of core atoms (" + intn(ncore, 3) + ") was below the domain threshold value (" +
           intn(minimum, 3) + ").");
  int largest = 0;
  for (int k = 1; k <= shown; ++k)
    output_domain(k, residues[static_cast<std::size_t>(perm(k) - 1)],
                  atoms[static_cast<std::size_t>(perm(k) - 1)], largest);
}

}  // namespace quarn::rmsd_var
