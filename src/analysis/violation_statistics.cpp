/*
 * Prints a table with one line per selected structure, holding its target value and, for each
 * restraint class in use, the number of violations, a summed, averaged or rms value and the
 * largest violation. viosta first brings the active pair list up to date, then copies in each
 * structure, evaluates the target function and reads the violation lists that the evaluation
 * leaves in quarndata. Each value goes both into a per-structure tally, which feeds the line and
 * the running column statistics, and into tables indexed by restraint row and structure. Average,
 * spread, minimum and maximum lines follow when there is more than one structure. The tables then
 * go to violst, which may delete restraints, and at the end the dihedral angles and the target
 * value found on entry are put back.
 */
#include "analysis/violation_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>

#include "analysis/bundle_swapping.h"
#include "analysis/structure_copy.h"
#include "analysis/violation_listing.h"
#include "calc/restraint_violations.h"
#include "calc/shape_restraints.h"
#include "calc/target_function.h"
#include "calc/target_lists.h"
#include "calc/violations.h"
#include "data/quarndata.h"
#include "data/quarndata_fragments.h"
#include "interpreter/messages.h"
#include "restraints/fragment.h"
#include "support/allocation.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Column label of each class (17 characters).
constexpr std::array<const char*, kViolationClasses> kLabels = {
    "     upper limits", "     lower limits", "    van der Waals", "   torsion angles",
    "      J-couplings", "              RDC", "              PCS", "         identity",
    "         symmetry", "  gyration radius", "    accessibility", "              CSA",
    "         fragment"};

// Decimals of the summary value and of the largest violation of a class.
struct Format {
  int value_decimals;
  int max_decimals;
};

// Sums (mode 1) and van der Waals values get one decimal, while averages and rms values are
// smaller and get more. Torsion angles, for example, give {1, 2} in mode 1 and {3, 2} in modes 2
// and 3.
Format format_of(int cls, int mode) {
  const int max_decimals = cls == kIde ? 1 : 2;
  if (mode == 1 || cls == kVdw) return {1, max_decimals};
  switch (cls) {
    case kUpl: case kLol: return {4, 2};
    case kAco: case kCco: case kRdc: case kPcs: return {3, 2};
    case kIde: return {2, 1};
    default: return {4, 2};
  }
}

// Whether class cls has a column, given nt active angle restraints.
bool shown(int cls, int nt) {
  // A column needs both restraints and a positive weight. Distance rows are stored in sequence,
  // upper limits up to nupl and then lower limits up to nlol, so a class is empty when two
  // neighbouring bounds are equal. Hiding a column does not keep viosta from tallying the class or
  // filling its table.
  switch (cls) {
    case kUpl: return q::nupl > 0 && q::wupl > 0.0;
    case kLol: return q::nupl < q::nlol && q::wlol > 0.0;
    case kVdw: return q::nlol < q::nvdws && q::wvdw > 0.0;
    case kAco: return nt > 0 && q::waco > 0.0;
    case kCco: return q::ncco > 0 && q::wcco > 0.0;
    case kRdc: return q::nrdc > 0 && q::wrdc > 0.0;
    case kPcs: return q::npcs > 0 && q::wpcs > 0.0;
    case kIde: return q::nide > 0 && q::wide > 0.0;
    case kSym: return q::nsyd > 0 && q::wsyd > 0.0;
    case kGyr: return q::ngyr > 0 && q::wgyr > 0.0;
    case kAcs: return q::nacs > 0 && q::wacs > 0.0;
    case kCsa: return q::ncsa > 0 && q::wcsa > 0.0;
    default: return q::nfra > 0 && q::wfra > 0.0;
  }
}

// The divisor of the average and rms modes: the restraints of the class.
// A distance restraint holds one violation however many atom pairs its
// pseudo atoms and assignments expand to, so its class counts the
// restraints of the pair list (their heads), not the pairs.
int class_count(int cls, int nt) {
  // Can be 0 for a class without restraints; viosta raises it to 1 before dividing.
  switch (cls) {
    case kUpl: return q::mupl;
    case kLol: return q::mlol - q::mupl;
    case kVdw: return 1;
    case kAco: return nt;
    case kCco: return q::ncco;
    case kRdc: return q::nrdc;
    case kPcs: return q::npcs;
    case kIde: return q::nide;
    case kSym: return q::nsyd;
    case kGyr: return q::ngyr;
    case kAcs: return q::nacs;
    case kCsa: return q::ncsa;
    default: return q::nfra;
  }
}

// Target value as F9.2 inside 0.1 .. 99999.9 (single-precision limits),
// otherwise in scientific notation.
std::string target_field(double t) {
  if (t >= widen(0.1f) && t <= widen(99999.9f)) return fmt_f(t, 9, 2);
  return fmt_es(t, 9, 2);
}

// Running statistics of one quantity over the structures.
struct Stat {
  double sum = 0.0, sum2 = 0.0, min = 0.0, max = 0.0;
  // The minimum has to start above any value expected in the column. The maximum starts at 0,
  // which suits violations and counts because they are not negative.
  void reset(double lowest_start) { sum = sum2 = 0.0, min = lowest_start, max = 0.0; }
  void add(double x) {
    sum += x;
    sum2 += x * x;
    min = std::min(min, x);
    max = std::max(max, x);
  }
  // Here f is the reciprocal of the number of values, giving the population deviation: 1 and 3
  // with f = 0.5 yield 0.5 * 10 - 2 * 2 = 1, hence 1. The lower bound of 0 keeps rounding from
  // putting a tiny negative number under the root when all values are equal.
  double sd(double f) const { return std::sqrt(std::max(f * sum2 - (f * sum) * (f * sum), 0.0)); }
};

// One structure's violations of a class.
struct Tally {
  int count = 0;
  double sum = 0.0, largest = 0.0;
};

// The zeros matter: viosta enters only the restraints that appear in the violation lists, so a
// restraint that is met keeps 0 in that structure and still counts in the mean formed by violst.
Array2<double> make_table(int rows, int columns) {
  Array2<double> t;
  try {
    t.allocate(1, std::max(rows, 0), 1, columns);
  } catch (const std::bad_alloc&) {
    aloerr("viosta", __LINE__);
  }
  for (long k = 0; k < t.size(); ++k) t.data()[k] = 0.0;
  return t;
}

// Radius of gyration of restraint k over the atoms stored for slot s that
// have coordinates there; false when none has.
bool gyration_radius(int k, int s, double& rg) {
  // Atom a of slot s is stored at index na * s + a, so slot 0 takes the first na entries.
  const long base = static_cast<long>(q::na) * s;
  const int first = q::nagyr(k - 1) + 1, last = q::nagyr(k);
  double c[3] = {0.0, 0.0, 0.0};
  int n = 0;
  for (int m = first; m <= last; ++m) {
    if (!q::atom_defined(base + q::iagyr(m))) continue;
    for (int x = 0; x < 3; ++x) c[x] += q::coo(x + 1, base + q::iagyr(m));
    ++n;
  }
  // Returning here avoids a division by zero and leaves rg untouched, so the caller must test the
  // result before using rg.
  if (n == 0) return false;
  for (double& v : c) v /= n;
  double s2 = 0.0;
  for (int m = first; m <= last; ++m) {
    if (!q::atom_defined(base + q::iagyr(m))) continue;
    for (int x = 0; x < 3; ++x) {
      const double d = q::coo(x + 1, base + q::iagyr(m)) - c[x];
      s2 += d * d;
    }
  }
  rg = std::sqrt(s2 / n);
  return true;
}

}  // namespace

double fragment_group_violation(int g) {
  // A group outside either array, or asked for before the arrays exist, counts as not violated, as
  // does one whose soft minimum is not finite.
  if (g < 1 || !q::vfragroup.allocated() || g > q::vfragroup.ubound() || !fragment_module::ifragroup.allocated() ||
      g > fragment_module::ifragroup.ubound(2))
    return 0.0;
  const double soft_min = fragment_module::group_soft_minimum(g);
  return std::isfinite(soft_min) ? std::sqrt(soft_min) * kDegree : 0.0;
}

// Takes in group members as well as heads. violst calls this before it deletes anything, so that
// its summary line still appears when all angle restraints go.
int active_angle_restraints() {
  int nt = 0;
  for (int i = 1; i <= q::naco; ++i)
    if (q::iactyp(i) <= q::nactyp) ++nt;
  return nt;
}

void viosta(int mode, int significant, double delete_percent) {
  Array<double> saved_angles(1, std::max<int>(q::ndfree, 1));
  for (int k = 1; k <= q::ndfree; ++k) saved_angles(k) = q::dval(k);
  const double saved_tf = q::tf;
  // Exponent of the summed violations: squares for the rms mode, plain values for sums and
  // averages.
  const int p = mode == 3 ? 2 : 1;
  setlev();

  const int nt = active_angle_restraints();
  std::array<int, kViolationClasses + 1> count{};
  // Mode 1 divides by 1 and so keeps the sum; in the other modes the lower bound of 1 prevents a
  // division by zero.
  for (int c = 1; c <= kViolationClasses; ++c)
    count[c] = mode == 1 ? 1 : std::max(class_count(c, nt), 1);

  std::array<int, kViolationClasses> columns{};
  int ncol = 0;
  // Holds the one-based class numbers of the visible columns, packed from index 0; this is why the
  // label lookup subtracts 1.
  for (int c = 1; c <= kViolationClasses; ++c)
    if (shown(c, nt)) columns[static_cast<std::size_t>(ncol++)] = c;

  std::string line = "str   target";
  for (int k = 0; k < ncol; ++k) line += kLabels[static_cast<std::size_t>(columns[k] - 1)];
  putlin(2, "@/Structural statistics:@/@/" + strp(line));
  line = "    function";
  for (int k = 0; k < ncol; ++k) {
    const int c = columns[static_cast<std::size_t>(k)];
    // Each heading is 17 characters wide, matching the count (4), value (7) and maximum (6) of the
    // rows below. The 12 characters at the left match the structure number (3) and target (9).
    line += mode == 1 || c == kVdw ? "   #    sum   max" : mode == 2 ? "   #    ave   max"
                                                                       : "   #    rms   max";
  }
  putlin(2, strp(line));

  // Column statistics: count, value, largest violation.
  std::array<Stat, kViolationClasses> scount, svalue, smax;
  for (int k = 0; k < ncol; ++k) {
    scount[static_cast<std::size_t>(k)].reset(10000000.0);
    svalue[static_cast<std::size_t>(k)].reset(1e8);
    smax[static_cast<std::size_t>(k)].reset(1e8);
  }
  Stat starget;
  starget.reset(widen(1e20f));

  swapup();
  inifcn(2);
  // Restraints with an atom that a selected structure does not place are
  // not judged (a bundle read without its protons): the table and the
  // listing would otherwise call them met.
  const int unjudged = unplaced_distance_restraints();

  const int ns = q::nsstr;
  // No restraint can be violated in more structures than are selected, so with a larger threshold
  // the listing would be empty and the tables are not built.
  const bool tables = significant <= ns;
  ViolationTables v;
  if (tables) {
    // One table serves upper limits, lower limits and van der Waals pairs, since they share a
    // single row numbering up to nvdw.
    v.vdist = make_table(q::nvdw, ns);
    v.vaco = make_table(q::naco, ns);
    v.vcco = make_table(q::ncco, ns);
    v.vrdc = make_table(q::nrdc, ns);
    v.vpcs = make_table(q::npcs, ns);
    v.vide = make_table(q::nide, ns);
    v.vsyd = make_table(q::nsyd, ns);
    v.vgyr = make_table(q::ngyr, ns);
    v.vacs = make_table(q::nacs, ns);
    v.vcsa = make_table(q::ncsa, ns);
    v.vfra = make_table(q::nfragroup, ns);
  }

  for (int s = 1; s <= ns; ++s) {
    const int i = q::isstr(s);
    // Must come before fcn, whose evaluation supplies the violation lists read in the rest of this
    // loop.
    copstr(i, 0);
    double t = 0.0;
    fcn(t);
    starget.add(t);
    q::target(i) = t;
    line = fmt_i(i, 3) + target_field(t);

    std::array<Tally, kViolationClasses + 1> tally{};
    // Adds one violation to its class. The count takes only values above the cut-off, but the sum
    // takes all of them, and the table keeps the unsquared value. In mode 3, 0.3 and 0.4 add up to
    // 0.09 + 0.16 = 0.25; over two restraints this becomes sqrt(0.125), about 0.35.
    auto enter = [&](int cls, double x, Array2<double>* table, int row) {
      Tally& a = tally[static_cast<std::size_t>(cls)];
      if (x > q::cut(cls)) ++a.count;
      a.sum += cls == kVdw || p == 1 ? x : x * x;
      a.largest = std::max(a.largest, x);
      if (tables && table) (*table)(row, s) = x;
    };
    for (int j = 1; j <= q::jvdw; ++j) {
      const int k = q::iviol(j);
      // The class follows from the position j in the violation list, which runs through upper
      // limits, lower limits and van der Waals pairs in that order; k is the row in the pair list.
      const int cls = j <= q::jupl ? kUpl : j <= q::jlol ? kLol : kVdw;
      enter(cls, std::abs(std::sqrt(q::dsq(k)) - q::bound(k)), &v.vdist, k);
    }
    for (int j = 1; j <= q::jaco; ++j) {
      const int k = q::idviol(j);
      // An angle group is satisfied by its best member, so the smallest violation counts: 12 and 5
      // degrees give 5. It is entered under the head's row, the one violst selects. A group of one
      // skips the loop.
      double x = std::abs(q::dviol(k));
      // Members left out by their type hold no violation of this structure.
      for (int m = k + 1; m <= k + q::inaco(k) - 1; ++m)
        if (angle_restraint_takes_part(m)) x = std::min(x, std::abs(q::dviol(m)));
      enter(kAco, x * kDegree, &v.vaco, k);
    }
    for (int j = 1; j <= q::jcco; ++j) enter(kCco, std::abs(q::cviol(j)), &v.vcco, q::icviol(j));
    for (int j = 1; j <= q::jrdc; ++j) enter(kRdc, std::abs(q::rviol(j)), &v.vrdc, q::irviol(j));
    for (int j = 1; j <= q::jpcs; ++j) enter(kPcs, std::abs(q::pviol(j)), &v.vpcs, q::ipviol(j));
    for (int j = 1; j <= q::jide; ++j) enter(kIde, std::abs(q::diviol(j)) * kDegree, &v.vide, j);
    for (int j = 1; j <= q::jsyd; ++j) enter(kSym, std::abs(q::syviol(j)), &v.vsyd, j);
    // A restraint none of whose atoms is placed in the structure has no
    // radius and no violation.
    for (int k = 1; k <= q::ngyr; ++k) {
      double rg = 0.0;
      const bool measured = gyration_radius(k, i, rg);
      // Zero inside the allowed interval, otherwise the distance to the nearer bound: with bounds
      // 10 and 12, a radius of 12.5 gives 0.5. The radius is measured on the stored structure i,
      // not on the working copy in slot 0.
      enter(kGyr, measured ? std::max({q::gyr(1, k) - rg, rg - q::gyr(2, k), 0.0}) : 0.0, &v.vgyr, k);
    }
    for (int j = 1; j <= q::jacs; ++j) enter(kAcs, std::abs(q::acviol(j)), &v.vacs, q::isviol(j));
    for (int j = 1; j <= q::jcsa; ++j) enter(kCsa, std::abs(q::aviol(j)), &v.vcsa, q::iaviol(j));
    if (q::nfra > 0 && q::wfra > 0.0)
      for (int g = 1; g <= q::nfragroup; ++g) enter(kFra, fragment_group_violation(g), &v.vfra, g);

    for (int k = 0; k < ncol; ++k) {
      const auto kk = static_cast<std::size_t>(k);
      const int c = columns[kk];
      const Tally& a = tally[static_cast<std::size_t>(c)];
      // For van der Waals the divisor is 1 and no root is taken, so its column shows a plain sum
      // in every mode.
      double value = a.sum / count[static_cast<std::size_t>(c)];
      if (mode == 3 && c != kVdw) value = std::sqrt(std::max(value, 0.0));
      const Format f = format_of(c, mode);
      line += fmt_col(a.count, 4) + fmt_col(value, 7, f.value_decimals) +
              fmt_col(a.largest, 6, f.max_decimals);
      scount[kk].add(a.count);
      svalue[kk].add(value);
      smax[kk].add(a.largest);
    }
    putlin(2, strp(line));
  }

  if (ns > 1) {
    putlin(2, " ");
    const double f = static_cast<double>(1.0f / static_cast<float>(ns));
    const double mean = starget.sum * f;
    const double sd = std::sqrt(std::max(starget.sum2 / ns - mean * mean, 0.0));
    // Lays out one summary line; pick supplies count, value and maximum for column k, so the four
    // lines share the same format.
    auto row = [&](const char* label, double target, auto pick) {
      std::string r = std::string(label) + target_field(target);
      for (int k = 0; k < ncol; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const Format fm = format_of(columns[kk], mode);
        double nc = 0.0, val = 0.0, mx = 0.0;
        pick(kk, nc, val, mx);
        // Mean counts are rounded to whole numbers, halves upwards: 2.5 prints as 3.
        r += fmt_col(std::lround(nc), 4) + fmt_col(val, 7, fm.value_decimals) +
             fmt_col(mx, 6, fm.max_decimals);
      }
      putlin(2, strp(r));
    };
    row("Ave", mean, [&](std::size_t k, double& nc, double& val, double& mx) {
      nc = scount[k].sum * f, val = svalue[k].sum * f, mx = smax[k].sum * f;
    });
    row("+/-", sd, [&](std::size_t k, double& nc, double& val, double& mx) {
      nc = scount[k].sd(f), val = svalue[k].sd(f), mx = smax[k].sd(f);
    });
    row("Min", starget.min, [&](std::size_t k, double& nc, double& val, double& mx) {
      nc = scount[k].min, val = svalue[k].min, mx = smax[k].min;
    });
    row("Max", starget.max, [&](std::size_t k, double& nc, double& val, double& mx) {
      nc = scount[k].max, val = svalue[k].max, mx = smax[k].max;
    });
  }

  line = "Cut         ";
  for (int k = 0; k < ncol; ++k) line += fmt_f(q::cut(columns[static_cast<std::size_t>(k)]), 17, 2);
  putlin(2, strp(line));
  if (unjudged > 0)
    wrnmsg(plural(unjudged, "distance restraint") +
           " not judged: atoms without coordinates in the selected structures.");

  // Has to run after the loop has filled the tables, and after the lines above, because deletion
  // changes the restraint counts and the pair list.
  if (tables) violst(significant, delete_percent, v);

  // Evaluating the structures replaced the current state, so angles and target value are restored.
  // The values stored in target(i) and any deletions remain.
  for (int k = 1; k <= q::ndfree; ++k) q::dval(k) = saved_angles(k);
  q::tf = saved_tf;
}

}  // namespace quarn
