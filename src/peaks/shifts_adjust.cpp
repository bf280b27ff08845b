// Actions adapt, offset and randomcoil of the shifts command: list 1 moved
// to the assigned peak positions, the referencing offset against the
// library statistics or another list, and random-coil values from the
// library statistics.
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "peaks/shifts_actions.h"
#include "peaks/shifts_command.h"
#include "support/interrupt.h"

namespace quarn {

namespace q = quarndata;

void shifts_adapt(const Array<bool>& sel) {
  const int nmin = iparam("nmin");
  const double contribution = rparam("contribution");
  const int na = q::na;
  std::vector<int> n(static_cast<std::size_t>(na) + 1, 0);
  std::vector<double> sum(n.size(), 0.0), sum2(n.size(), 0.0);
  bool any = false;
  for (int t = 1; t <= q::npeaks; ++t) {
    if (!q::psel(t) || q::volcon(t) < contribution || q::ipkl(t) < 1) continue;
    for (int k = 1; k <= q::ndim(q::ipkl(t)); ++k) {
      const int a = q::ipa(k, t);
      if (a <= 0 || !sel(a)) continue;
      sum[a] += q::ppm(k, t);
      sum2[a] += q::ppm(k, t) * q::ppm(k, t);
      ++n[a];
      any = true;
    }
  }
  if (!any) wrnmsg("No peaks selected.");
  int adapted = 0, ndev = 0;
  double devsum = 0.0;
  for (int a = 1; a <= na; ++a) {
    if (n[a] < nmin || n[a] == 0) continue;
    const double mean = sum[a] / n[a];
    if (q::shift_given(q::shift(a, 1))) {
      devsum += std::fabs(mean - q::shift(a, 1));
      ++ndev;
    }
    q::shift(a, 1) = mean;
    const double sd = std::sqrt(std::max(0.0, sum2[a] / n[a] - mean * mean));
    q::dshift(a, 1) = sd;
    const double tol = q::iael(a) < 2 ? q::tolppm(1) : q::tolppm(3);
    if (sd > 2.0 * tol)
      wrnmsg("Shift stddev for " + strp(q::anam(a).str()) + " " + strp(q::rnum(q::iar(a)).str()) + " is " +
             realf(sd / tol, 0, 1) + " times tolerance.");
    ++adapted;
  }
  putlin(2, plural(adapted, "atom chemical shift") + " adapted, " + realf(devsum / std::max(ndev, 1), 0, 3) +
                " ppm average deviation.");
  if (!option("purge")) return;
  int deleted = 0;
  for (int t = 1; t <= q::npeaks; ++t) {
    const int a1 = q::ipa(1, t), a2 = q::ipa(2, t);
    if (a1 <= 0 || a2 <= 0 || !q::psel(t)) continue;
    // An atom left without a shift (fewer than nmin peaks) is no measure.
    const bool off1 = n[a1] > 0 && q::shift_given(q::shift(a1, 1)) &&
                      std::fabs(q::ppm(1, t) - q::shift(a1, 1)) > q::tolppm(1);
    const bool off2 = n[a2] > 0 && q::shift_given(q::shift(a2, 1)) &&
                      std::fabs(q::ppm(2, t) - q::shift(a2, 1)) > q::tolppm(2);
    if (!off1 && !off2) continue;
    q::ipa(1, t) = 0;
    q::ipa(2, t) = 0;
    ++deleted;
  }
  putlin(2, plural(deleted, "peak assignment") + " deleted.");
}

void shifts_offset(const Array<bool>& sel) {
  const int reference = iparam("reference");
  if (reference > q::npkl) {
    errmsg("Illegal reference shift list " + intp(reference) + ".");
    return;
  }
  // Atoms without library statistics have no weight and are left out, also
  // when another list is the reference; so are entries that hold the
  // unassigned marker instead of a shift.
  std::vector<double> d, w;
  double sdsum = 0.0;
  for (int a = 1; a <= q::na; ++a) {
    if (!sel(a) || !q::has_shift(a, 1) || q::ncstat(a) <= 0) continue;
    if (reference >= 1 && !q::has_shift(a, reference)) continue;
    d.push_back(q::shift(a, 1) - (reference >= 1 ? q::shift(a, reference) : q::cstat(1, a)));
    w.push_back(1.0 / q::cstat(2, a));
    sdsum += q::cstat(2, a);
  }
  if (d.empty()) {
    wrnmsg("No assigned shifts selected.");
    return;
  }
  const int n = static_cast<int>(d.size());
  const double sd = sdsum / n;
  const double width = rparam("width") > 0.0 ? rparam("width") : 50.0 * sd;
  const double step = rparam("step") > 0.0 ? rparam("step") : sd / 100.0;
  if (!(step > 0.0)) {
    errmsg("Step of the offset search must be positive.");
    return;
  }
  const auto score = [&](double c) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
      const double z = (d[static_cast<std::size_t>(i)] - c) * w[static_cast<std::size_t>(i)];
      s += std::exp(-0.5 * z * z);
    }
    return s;
  };
  double best = 0.0, offset = 0.0;
  for (long i = 0;; ++i) {
    const double x = static_cast<double>(i) * step;
    if (x > width) break;
    // A fine step over a wide range takes long: Ctrl-C stops the search,
    // and nothing is applied.
    if ((i & 1023) == 0 && interrupt::pending()) return;
    for (const double c : {-x, x}) {
      const double s = score(c);
      if (s > best) {
        best = s;
        offset = c + 0.0;  // never a negative zero
      }
    }
  }
  if (option("apply"))
    for (int a = 1; a <= q::na; ++a)
      if (sel(a) && q::has_shift(a, 1)) q::shift(a, 1) -= offset;
  putlin(2, "Offset " + realf(offset, 0, 2) + " ppm (" + plural(n, "shift") + ", average " +
                "standard deviation " + realf(sd, 0, 2) + " ppm)");
}

namespace {

// Library atom of atom a and the residue type it belongs to.
void library_atom(int a, int& k, int& type) {
  const int r = q::iar(a);
  type = q::irlib(r);
  k = a - q::ifira(r) + q::ifirat(type);
}

// Narrows sel to the atoms that should receive a random-coil shift with
// the option add.
void add_targets(Array<bool>& sel) {
  const int na = q::na;
  Array<bool> covered;
  shifts_covered(covered);
  // The atoms of each pseudo atom, found once (a scan of all atoms for
  // each pseudo atom made the action quadratic in the atom count).
  std::vector<std::vector<int>> members(static_cast<std::size_t>(na) + 1);
  for (int b = 1; b <= na; ++b)
    if (q::iaq(b) > 0 && q::iaq(b) <= na) members[static_cast<std::size_t>(q::iaq(b))].push_back(b);
  // From the last atom down: a pseudo atom over further pseudo atoms (QR
  // over QD and QE, QQH over QH1 and QH2) comes after them and hands them
  // on before they are looked at, so that their own protons get shifts.
  for (int a = na; a >= 1; --a) {
    if (q::iael(a) != 0 || covered(a)) continue;
    const int h = q::iah(a), m = q::nqa(a), first = m > 0 ? q::iqa(1, a) : 0;
    int nh = 0;
    bool bound = false;
    if (h > 0)
      for (int k = 1; k <= q::nbond(h); ++k) {
        const int b = q::ibond(k, h);
        if (b > 0 && q::iael(b) == 1) ++nh;
        if (b == first) bound = true;
      }
    if (m == 3 && nh == 3) continue;
    if (m == 2 && h > 0 && q::iael(h) == 6 && !bound) continue;
    covered(a) = true;
    for (const int b : members[static_cast<std::size_t>(a)]) covered(b) = false;
  }
  for (int a = 1; a <= na; ++a)
    if (q::iael(a) > 1) covered(a) = true;
  // A heavy atom is a target when an atom bound to it is one: its methyl
  // pseudo atom, or the protons of a methylene or ring position that take
  // shifts of their own (their pseudo atom, which then needs none and comes
  // after them, leaves the carbon a target).
  const Array<bool> copy = covered;
  for (int x = 1; x <= na; ++x)
    if (q::iah(x) > 0 && q::iah(x) != x && !copy(x)) covered(q::iah(x)) = false;
  for (int a = 1; a <= na; ++a)
    if (q::iael(a) > 1 && q::iprot(a, 1) > 0) covered(a) = true;
  for (int a = 1; a <= na; ++a) sel(a) = sel(a) && !covered(a);
}

}  // namespace

void shifts_randomcoil(const Array<bool>& selection) {
  const double spread = rparam("spread");
  const double gamma = rparam("gamma");
  const bool maximum = option("maximum");
  const bool add = option("add");
  Array<bool> sel = selection;
  if (add) add_targets(sel);
  q::NewShiftEntries entries;
  int n = 0;
  for (int a = 1; a <= q::na; ++a) {
    if (!sel(a) || (q::iprot(a, 1) > 0) == add) continue;
    int k = 0, type = 0;
    library_atom(a, k, type);
    if (q::ncstab(k, type) <= 4) {
      const int p = q::iaq(a);
      if (p <= 0) continue;
      library_atom(p, k, type);
      if (q::ncstab(k, type) < 5) continue;
    }
    const double mean = q::cstab(1, k, type), sd = q::cstab(2, k, type);
    const double lo = q::cstab(3, k, type), hi = q::cstab(4, k, type);
    const double centre = maximum ? 0.5 * (lo + hi) : mean;
    const double width = maximum ? 0.5 * (hi - lo) : sd;
    if (add) q::iprot(a, 1) = entries.give(a);
    q::shift(a, 1) = centre;
    q::dshift(a, 1) = (spread > 0.0 ? spread : width) * gamma;
    ++n;
  }
  putlin(2, plural(n, "shift") + " set to random coil value.");
}

}  // namespace quarn
