// The command fragment: reading and writing fragment files, selection,
// marking badly fitting groups, the exponent of the soft minimum, and the
// reports of show. The reports and markBad evaluate the fragment values
// themselves, so that they work also while weight_fra is 0.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "data/quarndata.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_fragments.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_settings.h"
#include "data/quarndata_structures.h"
#include "interpreter/action_table.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "restraints/fragment.h"
#include "support/constants.h"
#include "support/fortran_format.h"

namespace quarn::fragment_module {

namespace qd = quarndata;

namespace {

// Carries out the fragment command: it parses the options, then reads, writes, selects, marks or
// reports fragments. The reports and removebadfragments2 work on vfra, vafra and nfranum, which
// fragment_values refreshes, so that call has to come before any of them is read. Groups are
// walked as ranges of positions in ifragroup, and ifraindx turns each position into a fragment
// number. Selecting and marking change the frasel flags and delete nothing; the writer later skips
// fragments whose flag is false. Report lines pass through this helper, which drops trailing
// blanks.
void print(const std::string& line) { putlin(2, std::string(trimr(line))); }

// Best (smallest vfra, first of equal ones) fragment of group g and its
// 1-based position in the group.
int best_fragment(int g, int& position) {
  int best = 0;
  position = 0;
  for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) {
    const int f = ifraindx(pos);
    if (best == 0 || qd::vfra(f) < qd::vfra(best)) {
      best = f;
      // The position counts from the start of the group: for a group at positions 5 to 7, a best
      // fragment at 6 is reported as 2.
      position = pos - ifragroup(1, g) + 1;
    }
  }
  return best;
}

// First entry of the group's first fragment, 0 when it has none.
int first_entry(int g) {
  // An empty fragment is stored with its last entry one below its first, which is what the
  // comparison detects.
  const int f = ifraindx(ifragroup(1, g));
  return ifra(1, f) <= ifra(2, f) ? ifra(1, f) : 0;
}

// Guards the lookups by dihedral number: an unmapped entry holds -1, and a number above nd can
// remain after the molecule was rebuilt.
bool first_mapped(int g) {
  const int e = first_entry(g);
  return e > 0 && ifradih(e) >= 1 && ifradih(e) <= qd::nd;
}

// Soft minimum of group g as a mean square (rad^2).
double group_value(int g) { return group_soft_minimum(g); }

// One entry line: residue, angle, then current value, reference and
// difference times factor.
std::string entry_line(int e, double factor) {
  // The caller must have checked that this number lies in 1..nd, since it indexes the molecule's
  // tables directly.
  const int k = ifradih(e);
  const int r = qd::idr(k);
  // The last column is the wrapped difference used by the term, not always the first column minus
  // the second: a current value of 350 degrees against a reference of 10 shows -20, not 340. A
  // factor of kDegree prints degrees, 1.0 leaves radians.
  return "    " + std::string(trim(qd::rnum(r).str())) + " " + pad(qd::rnam(r).str(), 5) + " " +
         pad(qd::dnam(k).str(), 5) + "  " + fmt_f(qd::dval(k) * factor, 8, 3) + " " +
         fmt_f(afra(e) * factor, 8, 3) + " " + fmt_f(vafra(e) * factor, 8, 3);
}

void show_groups() {
  double sx = 0.0, sx2 = 0.0, lx = 9999.0, hx = -9999.0;
  double sy = 0.0, sy2 = 0.0, ly = 9999.0, hy = -9999.0;
  int n = 0;
  for (int g = 1; g <= qd::nfragroup; ++g) {
    // Groups in which no fragment had a usable angle would enter the statistics as perfect fits,
    // so they are left out.
    if (!first_mapped(g) || nfranum(g) < 1) continue;
    int b = 0;
    const int f = best_fragment(g, b);
    // Both figures are mean squares in square radians; the root makes them angles, converted to
    // degrees when printed.
    const double s = std::sqrt(group_value(g));
    const double d = std::sqrt(qd::vfra(f));
    const int r = qd::idr(ifradih(first_entry(g)));
    print(std::string(trim(qd::rnum(r).str())) + " " + pad(qd::rnam(r).str(), 5) + "  FRAGSUM:" +
          fmt_f(s * kDegree, 8, 3) + "°   min fra:" + fmt_i(b, 3) + "/" + fmt_i(nfranum(g), 3) +
          "   fra distance:" + fmt_f(d * kDegree, 8, 3) + "° franame: " + pad(franame(f).str(), 20));
    ++n;
    sx += d;
    sx2 += d * d;
    lx = std::min(lx, d);
    hx = std::max(hx, d);
    sy += s;
    sy2 += s * s;
    ly = std::min(ly, s);
    hy = std::max(hy, s);
  }
  const auto summary = [n](const char* title, double sum, double sum2, double lo, double hi) {
    // With no group listed there is no average, and NaN stands for it.
    const double mean = n > 0 ? sum / n : std::numeric_limits<double>::quiet_NaN();
    const double spread = n > 0 ? sum2 / n - mean * mean : std::numeric_limits<double>::quiet_NaN();
    print(std::string(title) + fmt_f(sum * kDegree, 8, 3) + "°  min: " + fmt_f(lo * kDegree, 8, 3) + "°  max: " +
          fmt_f(hi * kDegree, 8, 3) + "°  average per group:" + fmt_f(mean * kDegree, 8, 3) + "° +/-" +
          fmt_f(spread * kDegree, 8, 3) + "°");
  };
  // The first summary covers the best fragment of each group, the second the soft minimum over the
  // whole group.
  summary("deviation sum    : ", sx, sx2, lx, hx);
  summary("deviation r^6 sum: ", sy, sy2, ly, hy);
}

void show_short() {
  for (int g = 1; g <= qd::nfragroup; ++g) {
    // Unlike show_groups, this does not test nfranum, so a group with a mapped first angle is
    // listed even if none of its angles could be evaluated.
    if (!first_mapped(g)) continue;
    int b = 0;
    const int f = best_fragment(g, b);
    print(itoa(g) + "  FRAGSUM:" + fmt_f(group_value(g) * kDegree, 6, 3) + "   min fra:" + fmt_i(b, 3) + "/" +
          fmt_i(nfranum(g), 3) + "   fra deviation:" + fmt_f(std::sqrt(qd::vfra(f)) * kDegree, 6, 3) +
          "  franame: " + pad(franame(f).str(), 20));
    // Angles whose atoms lack coordinates are left out, as the term leaves
    // them out (their line showed a difference of 0 for an angle that is
    // not restrained).
    for (int e = ifra(1, f); e <= ifra(2, f); ++e)
      if (ifradih(e) >= 1 && ifradih(e) <= qd::nd && dihedral_atoms_defined(ifradih(e)))
        print(entry_line(e, kDegree));
    print("END of group " + itoa(g));
  }
}

// Lists every fragment of every group, not just the best one, and prints in radians.
void show_all() {
  for (int g = 1; g <= qd::nfragroup; ++g) {
    print("Group " + itoa(g));
    int fmin = 0;
    // Differences are wrapped to at most pi, so a distance cannot exceed pi times the root of the
    // scale; the start value lies far above that for ordinary scales.
    double dmin = 1000000.0;
    for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) {
      const int f = ifraindx(pos);
      print("FRAG " + itoa(f) + " :");
      for (int e = ifra(1, f); e <= ifra(2, f); ++e)
        if (ifradih(e) >= 1 && ifradih(e) <= qd::nd && dihedral_atoms_defined(ifradih(e))) print(entry_line(e, 1.0));
      const double d = std::sqrt(qd::vfra(f));
      print("   fra " + itoa(f) + fmt_f(d, 10, 3));
      if (d < dmin) {
        dmin = d;
        fmin = f;
      }
    }
    print("   minimum fra " + itoa(fmin) + " =>" + fmt_f(dmin, 6, 3));
    print("dr6 FRAGSUM " + fmt_f(group_value(g), 15, 3));
  }
}

void show_histogram() {
  int bins[19] = {};
  for (int g = 1; g <= qd::nfragroup; ++g) {
    for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) {
      // Converts the distance to degrees and then to units of the 10 degree bin width.
      const double d = std::sqrt(qd::vfra(ifraindx(pos))) * kDegree / 10.0;
      // A distance of 47.3 degrees falls into bin 4, printed below as 45.00. The last bin also
      // takes whatever lies above 180, which a scale over 1 can produce.
      bins[std::clamp(static_cast<int>(d), 0, 18)] += 1;
    }
  }
  print(fmt_a("cluster", 8) + fmt_a("sum", 4));
  for (int i = 0; i <= 18; ++i) print(fmt_f((i + 0.5) * 10.0, 8, 2) + fmt_i(bins[i], 4));
}

void select(Array<Str<1000>>& args, int& nargs) {
  params(args, nargs, "index=@ii=-1 group=@ii=-1 all append unselect");
  if (haverr()) return;
  const bool flag = !option("unselect");
  // A plain selection starts from nothing. append adds to the present flags and unselect takes
  // away from them, so both need the old state.
  if (!option("append") && !option("unselect"))
    for (int f = 1; f <= qd::nfra; ++f) qd::frasel(f) = false;
  if (havpar("index")) {
    int lo = 0, hi = 0;
    irange("index", lo, hi);
    // The range is clipped to existing fragments: 5 to 20 with 8 fragments touches 5 to 8.
    for (int f = std::max(lo, 1); f <= std::min(hi, qd::nfra); ++f) qd::frasel(f) = flag;
  }
  if (havpar("group")) {
    int lo = 0, hi = 0;
    irange("group", lo, hi);
    // These are the running group numbers made by sortfrag, in order of rising key, not the group
    // keys themselves.
    for (int g = std::max(lo, 1); g <= std::min(hi, qd::nfragroup); ++g)
      for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) qd::frasel(ifraindx(pos)) = flag;
  }
  if (option("all"))
    for (int f = 1; f <= qd::nfra; ++f) qd::frasel(f) = true;
  // Counts the whole set, so the message includes fragments selected by earlier commands.
  int n = 0;
  for (int f = 1; f <= qd::nfra; ++f)
    if (qd::frasel(f)) ++n;
  putlin(2, intp(n) + " of " + intp(qd::nfra) + " fragments selected.");
}

}  // namespace

void show(int mode) {
  // Leaves before any evaluation, because fragment_values returns without preparing its arrays
  // when there are no fragments.
  if (qd::nfra == 0) {
    if (mode == 1) wrnmsg("No fragments.");
    return;
  }
  // Called directly rather than through the weighted term, which skips the evaluation at weight 0.
  fragment_values();
  if (mode == 1) {
    show_groups();
  } else if (mode == 3) {
    show_short();
  } else if (mode == 0) {
    show_all();
  } else if (mode == 5) {
    show_histogram();
  }
}

void removebadfragments2(double cutoff) {
  fragment_values();
  // The cutoff arrives in degrees while the stored deviations are in radians.
  const double c = cutoff / kDegree;
  // Earlier selections are discarded. Groups whose first angle is unmapped are skipped below and
  // therefore stay selected.
  for (int f = 1; f <= qd::nfra; ++f) qd::frasel(f) = true;
  for (int g = 1; g <= qd::nfragroup; ++g) {
    if (!first_mapped(g)) continue;
    double m = std::numeric_limits<double>::max();
    for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) m = std::min(m, qd::vfra(ifraindx(pos)));
    // The best fragment decides for its whole group: at a cutoff of 10 degrees (0.175 rad), a best
    // distance of 0.20 deselects all its fragments and 0.15 keeps them. The default cutoff of -1
    // lies below any root, so it deselects each group tested. The negated form also deselects when
    // the cutoff is NaN.
    if (!(c >= std::sqrt(m)))
      for (int pos = ifragroup(1, g); pos <= ifragroup(2, g); ++pos) qd::frasel(ifraindx(pos)) = false;
  }
}

void fragment_cmd(Array<Str<1000>>& args, int& nargs) {
  using Args = Array<Str<1000>>;
  using Run = void (*)(Args& a, int& n);
  static constexpr CommandAction<Run> actions[] = {
      {"read",
       [](Args& a, int& n) {
         params(a, n, "file=*=fragment.ang rnum=*= scale=@r=1.0 group=@i=1 name=*= append");
         if (haverr()) return;
         readang_frompathandmatchstr(std::string(trimr(getpar("file"))), fit(getpar("rnum"), 20),
                                     iparam("group"), rparam("scale"), option("append"), fit(getpar("name"), 20));
       }},
      {"show",
       [](Args& a, int& n) {
         params(a, n, "mode=ang|dist=ang histo all short group");
         if (haverr()) return;
         const std::string mode(trimr(fit(getpar("mode"), 20)));
         if (mode == "ang") {
           // The first option present in this order wins, so short together with all gives the
           // short report; with none of them the group summary is shown.
           show(option("short") ? 3 : option("group") ? 4 : option("all") ? 0 : option("histo") ? 5 : 1);
         } else if (mode == "dist") {
           show(2);
         }
       }},
      {"test", [](Args&, int&) {}},
      {"write",
       [](Args& a, int& n) {
         params(a, n, "file=*=fragment.fra");
         if (!haverr()) writeang_topath(std::string(trimr(getpar("file"))));
       }},
      {"select", select},
      {"markBad",
       [](Args& a, int& n) {
         params(a, n, "cutoff=@r=-1.0");
         if (!haverr()) removebadfragments2(rparam("cutoff"));
       }},
      {"set",
       [](Args& a, int& n) {
         params(a, n, "power=1<@r=20");
         // A higher power brings the soft minimum closer to the smallest value in the group: two
         // equal fragments of value v give 0.89 v at power 6 and 0.97 v at 20. Stored values
         // change only at the next evaluation.
         if (!haverr()) qd::fra_pow = rparam("power");
       }},
  };
  static_assert(own_routines(actions));
  std::string action;
  if (const Run* run = parse_action(actions, "=show **", args, nargs, "fragment ", action))
    (*run)(args, nargs);
}

}  // namespace quarn::fragment_module
