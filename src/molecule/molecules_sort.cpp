// Molecule order in structure bundles: the action sort of the command
// molecules renumbers the molecules of the selected structures so that
// they match one reference structure (RMSD of the selected atoms, matched
// one to one by the Hungarian method).
#include <string>
#include <vector>

#include "calc/superpose.h"
#include "molecule/molecules_command.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "support/hungar.h"
#include "support/interrupt.h"

namespace quarn {

namespace q = quarndata;

void molecules_sort(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= base=@i=0");
  if (haverr()) return;
  Array<bool> sel;
  getsel("selection", 1, sel);
  if (haverr()) return;
  const int base = iparam("base");
  const int nmol = q::nmol;
  const int ns = q::nsstr;
  // Selected atoms of molecule 1 with an equivalent in every molecule; the
  // selected structures must place the atom and its equivalents (a bundle
  // read without its protons has no coordinates for them, and their
  // undefined positions would decide the matching).
  std::vector<int> atoms;
  int skipped = 0, unplaced = 0;
  const bool tables = q::iasym.allocated() && q::iasym.ubound(2) >= nmol;
  const std::vector<bool> placed = q::placed_in_selected_structures();
  for (int a = 1; a <= q::na && tables; ++a) {
    if (!sel(a) || q::iamol(a) != 1) continue;
    bool all = true, there = true;
    for (int m = 1; m <= nmol && all; ++m) {
      all = q::iasym(a, m) >= 1;
      there = there && all && placed[static_cast<std::size_t>(q::iasym(a, m))];
    }
    if (!all) ++skipped;
    else if (!there) ++unplaced;
    else atoms.push_back(a);
  }
  if (ns < 2) {
    errmsg("Less than two structures selected.");
    return;
  }
  if (atoms.empty()) {
    // Molecules of different sizes, or a structure that lacks a whole
    // molecule, leave out every atom: say why, or the selection seemed to
    // select nothing.
    multimer::warn_skipped(skipped, "atom");
    if (unplaced > 0)
      wrnmsg(plural(unplaced, "atom") + " left out: atoms without coordinates in the selected structures.");
    errmsg("No atoms in symmetric multimer selected.");
    return;
  }
  if (nmol <= 1) {
    wrnmsg("No identical molecules.");
    return;
  }
  if (base > ns) {
    errmsg("Reference structure " + intp(base) + " beyond the " + plural(ns, "selected structure") + ".");
    return;
  }
  multimer::warn_skipped(skipped, "atom");
  if (unplaced > 0)
    wrnmsg(plural(unplaced, "atom") + " left out: atoms without coordinates in the selected structures.");
  const int n = static_cast<int>(atoms.size());
  // The superposition needs four atoms: with fewer every deviation came out
  // 0 and the molecules kept their numbers, as if they matched.
  if (n < 4) {
    errmsg("Fewer than 4 atoms in symmetric multimer selected.");
    return;
  }
  const long na = q::na;
  auto column = [&](int atom, int t) { return atom + na * q::isstr(t); };

  Array3<double> x(3, n, nmol);
  Array2<double> xi(3, n), y(3, n), none(3, 1);
  Array2<double> d(nmol, nmol);
  Array<int> match(1, nmol);
  Array2<int> p(nmol, ns), best_p(nmol, ns);
  double best = 1.0e10;
  int ref = 0;
  for (int s = 1; s <= ns; ++s) {
    if (base > 0 && s != base) continue;
    for (int m = 1; m <= nmol; ++m)
      for (int k = 1; k <= n; ++k)
        for (int c = 1; c <= 3; ++c) x(c, k, m) = q::coo(c, column(q::iasym(atoms[static_cast<std::size_t>(k - 1)], m), s));
    double sum = 0.0;
    for (int t = 1; t <= ns; ++t) {
      if (t == s) {
        for (int m = 1; m <= nmol; ++m) p(m, t) = m;
        continue;
      }
      for (int i = 1; i <= nmol; ++i) {
        for (int j = 1; j <= nmol; ++j) {
          for (int k = 1; k <= n; ++k) {
            const int b = q::iasym(atoms[static_cast<std::size_t>(k - 1)], j);
            for (int c = 1; c <= 3; ++c) {
              xi(c, k) = x(c, k, i);
              y(c, k) = q::coo(c, column(b, t));
            }
          }
          d(i, j) = rmsd(xi, y, n, 0, none, 0);
        }
      }
      double total = 0.0;
      hungar(1, d, nmol, nmol, match, total);
      // An interrupt stopped the solve: the structures stay as they are.
      if (interrupt::pending()) return;
      for (int i = 1; i <= nmol; ++i) p(i, t) = match(i);
      sum += total / nmol;
    }
    const double mean = sum / ns;
    if (mean < best) {
      best = mean;
      ref = s;
      for (int t = 1; t <= ns; ++t)
        for (int m = 1; m <= nmol; ++m) best_p(m, t) = p(m, t);
    }
  }
  // Molecule m of a structure receives the coordinates of the molecule
  // matched to reference molecule m, and with them that molecule's stereo
  // assignment, carried over to the equivalent atoms of m: left behind, the
  // restraints of m were judged with the other molecule's swapped pairs
  // (more violations in a bundle that is the same, only numbered anew).
  // The dihedral angles of each molecule go the same way (those that have
  // an equivalent), or an angle file of the bundle kept the old order. A
  // renumbered structure still no longer follows from its angles (the
  // linkers between the molecules stay where they were); it becomes rigid,
  // or the next evaluation rebuilt it in the old order.
  Array2<double> saved(3, q::na);
  Array<int> saved_ias(1, q::na);
  const long nd = q::nd;
  Array<double> saved_angles(1, std::max<long>(nd, 1));
  // An angle that reaches beyond its molecule (the first phi, from the
  // frame at the start of the chain; the phi after a linker) is not the
  // same angle in another molecule: it stays.
  auto within = [](long d, int m) {
    for (int k = 1; k <= 4; ++k) {
      const int a = q::ida(k, static_cast<int>(d));
      if (a < 1 || a > q::na || q::iamol(a) != m) return false;
    }
    return true;
  };
  const bool angle_tables = q::idsym.allocated() && q::idsym.ubound(1) >= nd && q::idsym.ubound(2) >= nmol;
  for (int t = 1; t <= ns; ++t) {
    if (t == ref) continue;
    const int slot = q::isstr(t);
    for (int a = 1; a <= q::na; ++a) {
      for (int c = 1; c <= 3; ++c) saved(c, a) = q::coo(c, column(a, t));
      saved_ias(a) = q::ias(column(a, t));
    }
    bool moved = false;
    for (int a = 1; a <= q::na; ++a) {
      const int m = q::iamol(a);
      if (m < 1) continue;
      const int partner = best_p(m, t);
      const int b = partner >= 1 ? q::iasym(a, partner) : 0;
      if (b < 1) continue;
      for (int c = 1; c <= 3; ++c) q::coo(c, column(a, t)) = saved(c, b);
      const int stands = saved_ias(b);
      const int own = stands >= 1 && stands <= q::na ? q::iasym(stands, m) : 0;
      q::ias(column(a, t)) = own >= 1 ? own : a;
      moved = moved || b != a;
    }
    if (!moved) continue;
    q::istyp(slot) = 2;
    if (!angle_tables) continue;
    for (long d = 1; d <= nd; ++d) saved_angles(d) = q::dval(nd * slot + d);
    for (long d = 1; d <= nd; ++d) {
      const int m = q::irmol(q::idr(d));
      if (m < 1) continue;
      const int partner = best_p(m, t);
      const int e = q::idsym(d, partner);
      if (e >= 1 && within(d, m) && within(e, partner)) q::dval(nd * slot + d) = saved_angles(e);
    }
  }
}

}  // namespace quarn
