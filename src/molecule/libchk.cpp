// Consistency check of the residue library.
#include "molecule/libchk.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/constants.h"
#include "support/fortran_format.h"
#include "support/single_precision.h"

namespace quarn {

namespace qd = quarndata;

namespace {

// Element class of an element code: 1 H, 2 C, 3 N, 4 O, 5 P, 6 S, 0 any
// other element; -1 for pseudo and dummy atoms.
int element_class(int el) {
  if (el < 1 || el > 110) return -1;
  switch (el) {
    case 1: return 1;
    case 6: return 2;
    case 7: return 3;
    case 8: return 4;
    case 15: return 5;
    case 16: return 6;
    default: return 0;
  }
}

// Reference bond length of two element classes, 0 when the pair has none.
double reference_length(int c1, int c2) {
  // With the classes sorted, the table needs one order of each pair: N-C (3, 2) is looked up as
  // (2, 3) and gives 1.37.
  if (c1 > c2) std::swap(c1, c2);
  if (c1 == 1 && c2 == 2) return widen(1.08f);
  if (c1 == 2 && c2 == 2) return widen(1.48f);
  if (c1 == 1 && c2 == 3) return widen(1.00f);
  if (c1 == 2 && c2 == 3) return widen(1.37f);
  if (c1 == 1 && c2 == 4) return widen(0.96f);
  if (c1 == 2 && c2 == 4) return widen(1.31f);
  if (c1 == 4 && c2 == 5) return widen(1.55f);
  if (c1 == 1 && c2 == 6) return widen(1.33f);
  if (c1 == 2 && c2 == 6) return widen(1.81f);
  return 0.0;
}

// Element symbol of the centre of an XH3 group, without trailing blank.
std::string element_symbol(int el) {
  if (el >= 1 && el <= quarndata::elnam.ubound()) return quarndata::elnam(el).str();
  return "X";
}

Vec3 operator-(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 operator+(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 operator*(double s, const Vec3& a) { return {s * a[0], s * a[1], s * a[2]}; }
double norm(const Vec3& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Rotation by the matrix m (stored by columns).
Vec3 rotate(const std::array<double, 9>& m, const Vec3& v) {
  return {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
          m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
}

// The checks of one entry.
class EntryCheck {
 public:
  EntryCheck(int k, int mode) : k_(k), mode_(mode), nat_(qd::nat(k)) {}

  // True after an error that makes the entry unusable for building.
  bool severe() const { return severe_; }

  // Errors found early do not stop the later checks, which therefore test atom numbers themselves
  // before indexing. The order matters in mode 3: hydrogens are moved before the pseudo atoms are
  // placed at the mean of their members, and rounding comes last so that it also covers the
  // repaired coordinates.
  void run() {
    if (mode_ >= 2) putlin(2, "@/Residue " + strp(res()) + ":");
    duplicate_residues();
    duplicate_names();
    references();
    angle_atoms();
    angle_order();
    connectivity();
    pseudo_pointers();
    if (mode_ >= 2) {
      bond_lengths();
      bond_angles();
      for (int c = 1; c <= nat_; ++c) hydrogens(c);
    }
    pseudo_positions();
    rounding();
  }

 private:
  std::string res() const { return qd::aanam(k_).str(); }
  // Only marks the entry and returns, so one run reports the remaining errors as well; severe_ is
  // never cleared.
  void severe_error(const std::string& text) {
    errmsg(text);
    severe_ = true;
  }
  std::string name(int a) const { return qd::atnam(a, k_).str(); }
  bool valid(int a) const { return a >= 1 && a <= nat_; }
  // An atom type outside the type table gives -1 rather than 0, because 0 is the code by which the
  // checks recognise a pseudo atom.
  int element(int a) const {
    const int t = qd::iattyp(a, k_);
    return t >= 1 && t <= qd::nattyp ? qd::iatel(t) : -1;
  }
  // An empty slot and a number outside the entry both give 0, so any nonzero result can be used as
  // an atom index.
  int con(int s, int a) const { return valid(qd::icon(s, a, k_)) ? qd::icon(s, a, k_) : 0; }
  Vec3 pos(int a) const { return {qd::coord(1, a, k_), qd::coord(2, a, k_), qd::coord(3, a, k_)}; }
  // Writes into the library itself, so every later call of pos sees the moved atom.
  void set(int a, const Vec3& p) {
    for (int m = 1; m <= 3; ++m) qd::coord(m, a, k_) = p[static_cast<std::size_t>(m - 1)];
  }

  void duplicate_residues() {
    // Starting behind k_ reports a pair once, at its earlier entry. This is a plain error that
    // leaves severe_ alone.
    for (int j = k_ + 1; j <= qd::naa; ++j) {
      if (txteq(qd::aanam(j), qd::aanam(k_))) errmsg("Duplicate residue name " + strp(res()) + ".");
    }
  }

  void duplicate_names() {
    const int nd = qd::ndih(k_);
    for (int a = 1; a <= nd; ++a) {
      for (int b = a + 1; b <= nd; ++b) {
        if (txteq(qd::dihnam(a, k_), qd::dihnam(b, k_))) {
          severe_error("Duplicate angle name " + strp(qd::dihnam(a, k_).str()) + " in residue " + strp(res()) + ".");
        }
      }
    }
    // Only atoms from ifirat to lasat are compared; names of atoms outside that range may repeat.
    for (int a = qd::ifirat(k_); a <= qd::lasat(k_); ++a) {
      for (int b = a + 1; b <= qd::lasat(k_); ++b) {
        if (txteq(qd::atnam(a, k_), qd::atnam(b, k_))) {
          severe_error("Duplicate atom name " + strp(name(a)) + " in residue " + strp(res()) + ".");
        }
      }
    }
  }

  // Atom numbers given as plain numbers in the file are not tied to the
  // entry's atoms; a number outside the entry is reported, with the angle
  // or atom whose line holds it, and ignored.
  void references() {
    // The texts go through the message arguments, so they are made only
    // for a message that is given.
    auto report = [&](int a, const char* where, const std::string& name) {
      severe_error("Atom number " + intp(a) + " " + where + strp(name) + " out of range in residue " + strp(res()) +
                   ".");
    };
    for (int j = 1; j <= qd::ndih(k_); ++j) {
      for (int m = 1; m <= 4; ++m) {
        // Unlike a bond slot or a pseudo-atom pointer, an angle has no empty value here: 0 is
        // reported too.
        if (!valid(qd::idihat(m, j, k_))) report(qd::idihat(m, j, k_), "of angle ", qd::dihnam(j, k_).str());
      }
      // Only the upper end is tested, since a value below 1 stands for the last atom of the entry,
      // as angle_order reads it.
      if (qd::ldihat(j, k_) > nat_) report(qd::ldihat(j, k_), "of angle ", qd::dihnam(j, k_).str());
    }
    for (int a = 1; a <= nat_; ++a) {
      for (int s = 1; s <= 4; ++s) {
        const int b = qd::icon(s, a, k_);
        if (b != 0 && !valid(b)) report(b, "bonded to atom ", name(a));
      }
      const int p = qd::ipatom(a, k_);
      if (p != 0 && !valid(p)) report(p, "of the pseudo atom of atom ", name(a));
    }
  }

  // A dihedral angle about an axis of one atom, or of two atoms at the same
  // place, has no defined value; a molecule built with it stopped the
  // structure calculation with a singular matrix.
  void angle_atoms() {
    for (int j = 1; j <= qd::ndih(k_); ++j) {
      bool same = false;
      for (int m = 1; m <= 4; ++m) {
        // Compares all six pairs of the four atoms, before any test of their range, so two equal
        // invalid numbers count as well.
        for (int n = m + 1; n <= 4; ++n) same = same || qd::idihat(m, j, k_) == qd::idihat(n, j, k_);
      }
      if (same) {
        severe_error("Angle " + strp(qd::dihnam(j, k_).str()) + " in residue " + strp(res()) +
                     " is not defined by four different atoms.");
        // Without this, an angle whose second and third atoms are equal would get a second message
        // for its axis of zero length.
        continue;
      }
      const int b = qd::idihat(2, j, k_), c = qd::idihat(3, j, k_);
      if (!valid(b) || !valid(c)) continue;
      const Vec3 pb = pos(b), pc = pos(c);
      const Vec3 d = {pc[0] - pb[0], pc[1] - pb[1], pc[2] - pb[2]};
      if (norm(d) < 0.01) {
        severe_error("Angle " + strp(qd::dihnam(j, k_).str()) + " in residue " + strp(res()) + " has no axis: atoms " +
                     strp(name(b)) + " and " + strp(name(c)) + " coincide.");
      }
    }
  }

  // Angle j is taken to affect the atoms after its third one up to last. An earlier angle defined
  // by any of these would change with it. With third 5 and last 9, an earlier angle through atom 6
  // is reported, but one that reaches only to atom 5 is not.
  void angle_order() {
    for (int j = 1; j <= qd::ndih(k_); ++j) {
      const int third = qd::idihat(3, j, k_);
      const int last = qd::ldihat(j, k_) < 1 ? nat_ : qd::ldihat(j, k_);
      bool hit = false;
      for (int i = 1; i < j && !hit; ++i) {
        for (int m = 1; m <= 4 && !hit; ++m) {
          const int a = qd::idihat(m, i, k_);
          hit = a > third && a <= last;
        }
      }
      if (hit) {
        errmsg("Angle " + strp(qd::dihnam(j, k_).str()) + " in residue " + strp(res()) +
               " affects preceding angle(s).");
      }
    }
  }

  void connectivity() {
    for (int a = 1; a <= nat_; ++a) {
      for (int s = 1; s <= 4; ++s) {
        const int b = con(s, a);
        if (b == 0) continue;
        bool back = false;
        // The partner's slots are compared raw, as they are not used as indices here. A one-sided
        // bond is reported once, from the atom that lists it.
        for (int t = 1; t <= 4; ++t) back = back || qd::icon(t, b, k_) == a;
        if (!back) {
          severe_error("Inconsistent connectivities for atoms " + strp(name(a)) + " and " + strp(name(b)) +
                 " in residue " + strp(res()) + ".");
        }
      }
    }
  }

  void pseudo_pointers() {
    for (int a = 1; a <= nat_; ++a) {
      const int p = qd::ipatom(a, k_);
      if (p == 0 || !valid(p)) continue;
      // The pointer must lead into the range ifirat to lasat and to an atom with element code 0.
      bool wrong = p < qd::ifirat(k_) || p > qd::lasat(k_) || element(p) != 0;
      const int q = qd::ipatom(p, k_);
      // A pseudo atom may itself point to a further one, which must again have code 0. The range
      // test comes first because element indexes the table with q directly.
      if (!wrong && q != 0) wrong = !valid(q) || element(q) != 0;
      if (wrong) severe_error("Wrong pseudoatom pointer for atom " + strp(name(a)) + " in residue " + strp(res()) + ".");
    }
  }

  void bond_lengths() {
    for (int a = 1; a <= nat_; ++a) {
      for (int s = 1; s <= 4; ++s) {
        const int b = con(s, a);
        // Skips empty slots, which are 0, and the second visit to a bond that was already measured
        // from its lower-numbered atom.
        if (b <= a) continue;
        const int ca = element_class(element(a));
        const int cb = element_class(element(b));
        if (ca < 1 || cb < 1) continue;
        const double r = reference_length(ca, cb);
        if (r == 0.0) continue;
        const double d = norm(pos(a) - pos(b));
        // The tolerance is 20 percent of the reference: for two carbons with 1.48, lengths from
        // about 1.18 to 1.78 pass.
        if (std::abs(d - r) > widen(0.2f) * r) {
          wrnmsg("Unusual bond length " + strp(name(a)) + "-" + strp(name(b)) + " = " + realf(d, 0, 2) + " A");
        }
      }
    }
  }

  void bond_angles() {
    for (int a = 1; a <= nat_; ++a) {
      for (int s = 1; s <= 4; ++s) {
        const int b = con(s, a);
        if (b == 0) continue;
        // Taking t above s visits each pair of neighbours once, so a centre with four bonds gives
        // six angles.
        for (int t = s + 1; t <= 4; ++t) {
          const int c = con(t, a);
          if (c == 0) continue;
          const double ang = bangle(pos(b), pos(a), pos(c)) * kDegree;
          if (ang < 90.0 || ang > 140.0) {
            wrnmsg("Unusual bond angle " + strp(name(b)) + "-" + strp(name(a)) + "-" + strp(name(c)) + " = " +
                   realf(ang, 0, 2) + " deg");
          }
        }
      }
    }
  }

  // Hydrogen positions at the tetrahedral centre c.
  void hydrogens(int c) {
    int nb[4];
    for (int s = 1; s <= 4; ++s) {
      nb[s - 1] = con(s, c);
      if (nb[s - 1] == 0) return;
    }
    int nh = 0;
    for (int b : nb) nh += element(b) == 1 ? 1 : 0;
    // Only centres with two or three hydrogens go on; with one or none there is no pair of
    // hydrogens to compare, and with four there is no other atom to start the torsion from.
    if (nh < 2 || nh == 4) return;
    int a = 0, r = 0, h2 = 0, h3 = 0;
    int heavy = 0;
    for (int b : nb) {
      if (element(b) == 1) {
        // The neighbours get their roles in slot order. In an XH3 group the first hydrogen becomes
        // the reference r and the others h2 and h3; in an XH2 group r is the second non-hydrogen
        // neighbour. Slots holding C5, H7, H8, C12 thus give a = 5, r = 12, h2 = 7, h3 = 8.
        int& slot = nh == 3 ? (r == 0 ? r : (h2 == 0 ? h2 : h3)) : (h2 == 0 ? h2 : h3);
        slot = b;
      } else {
        ++heavy;
        if (heavy == 1) a = b;
        if (heavy == 2 && nh == 2) r = b;
      }
    }
    int bb = 0;
    // Looks for a neighbour of a, other than c, that can start the torsion angles; hydrogens and
    // pseudo atoms do not qualify. The search ends at the first empty slot. Without such an atom,
    // as for a methyl group of ethane, the centre is left unchecked.
    for (int s = 1; s <= 4 && bb == 0; ++s) {
      const int x = con(s, a);
      if (x == 0) break;
      if (x != c && element(x) > 1) bb = x;
    }
    if (bb == 0) return;

    const std::string B = name(bb), A = name(a), C = name(c), R = name(r), rs = res();
    auto rel = [&](int x) {
      const double d = tor(pos(bb), pos(a), pos(c), pos(x)) - tor(pos(bb), pos(a), pos(c), pos(r));
      // Brings the difference into the range -180 to 180 degrees. Adding three half turns first
      // keeps the argument of fmod positive: -240 becomes 300, and subtracting 180 gives 120.
      return (std::fmod(d + 3.0 * kPi, 2.0 * kPi) - kPi) * kDegree;
    };
    const double tol = nh == 3 ? 0.5 : 5.0;
    double relh[2];
    const int hs[2] = {h2, h3};
    for (int i = 0; i < 2; ++i) {
      const int x = hs[i];
      relh[i] = rel(x);
      int level = 4;
      // Either sign is accepted here; whether the two hydrogens are the right way round is tested
      // after the loop. An unusual angle also raises its line from level 4 to level 2.
      if (std::min(std::abs(relh[i] - 120.0), std::abs(relh[i] + 120.0)) > tol) {
        wrnmsg("Unusual relative torsion angle for atom " + strp(name(x)) + " in residue " + strp(rs) + ":");
        level = 2;
      }
      putlin(level, "Relative torsion angle in residue " + strp(rs) + ": tor(" + strp(B) + "," + strp(A) + "," +
                        strp(C) + "," + strp(name(x)) + ") - tor(" + strp(B) + "," + strp(A) + "," + strp(C) + "," +
                        strp(R) + ") = " + realf(relh[i], 0, 2) + " deg");
    }
    // h2 must have the larger relative torsion angle, near +120 with h3 near -120. Mode 3 swaps
    // only the coordinates, so names and bonds stay with their atom numbers. The symmetric group
    // below relies on this order, which is why the positions are read again after the swap.
    if (relh[1] > relh[0]) {
      if (mode_ == 3) {
        const Vec3 p2 = pos(h2);
        set(h2, pos(h3));
        set(h3, p2);
      }
      wrnmsg("Atoms " + strp(name(h2)) + " and " + strp(name(h3)) + " in residue " + strp(rs) +
             (mode_ == 3 ? "" : " should be") + " exchanged.");
    }
    if (nh != 3) return;

    // Symmetric XH3 group.
    const Vec3 pc = pos(c), pa = pos(a), pr = pos(r), p2 = pos(h2), p3 = pos(h3);
    // Length and angle are averaged over the three hydrogens, so a centre other than carbon keeps
    // its own mean geometry when it is symmetrized.
    double d = (norm(pr - pc) + norm(p2 - pc) + norm(p3 - pc)) / 3.0;
    double theta = (bangle(pa, pc, pr) + bangle(pa, pc, p2) + bangle(pa, pc, p3)) / 3.0;
    const int el = element(c);
    const std::string sym = element_symbol(el);
    putlin(4, strp(sym) + "H3 group " + strp(C) + " in residue " + strp(rs) + ": bond length " + realf(d, 0, 3) +
                  " A, bond angle " + realf(theta * kDegree, 0, 3) + " deg");
    // Carbon gets fixed values instead, the angle being the tetrahedral 109.47 degrees in radians.
    // The line printed above still shows the measured means.
    if (el == 6) {
      d = 1.08;
      theta = 1.9106332362490186;
    }
    // e1 points along the bond from a to c, e2 is normal to the plane of a, c and r, and e3 lies
    // in that plane on the side of r. The new r therefore keeps its torsion angle about the bond.
    const Vec3 e1 = unit(pc - pa);
    const Vec3 e2 = unit(cross(e1, pr - pc));
    const Vec3 e3 = cross(e2, e1);
    // The bond back to a runs along -e1, so this vector makes the angle theta with it. For carbon
    // the cosine is -1/3, which puts the hydrogen 0.36 A beyond c along e1.
    const Vec3 rn = pc + d * (std::sin(theta) * e3 - std::cos(theta) * e1);
    // The other two hydrogens are the new r turned by a third of a full turn about the bond, once
    // in each direction.
    const Vec3 h2n = pc + rotate(rotmat(e1, 2.0 * kPi / 3.0), rn - pc);
    const Vec3 h3n = pc + rotate(rotmat(e1, -2.0 * kPi / 3.0), rn - pc);
    const double dev = std::max({norm(rn - pr), norm(h2n - p2), norm(h3n - p3)});
    // In mode 3 the ideal positions are stored and reported however small the deviation is;
    // otherwise a line appears only above 0.001 A.
    if (dev > widen(0.001f) || mode_ == 3) {
      if (mode_ == 3) {
        set(r, rn);
        set(h2, h2n);
        set(h3, h3n);
      }
      putlin(2, strp(sym) + "H3 group " + strp(C) + " in residue " + strp(rs) + " " +
                    (mode_ == 3 ? "symmetrized" : "is not symmetric") + " (deviation " + realf(dev, 0, 3) + " A).");
    }
  }

  void pseudo_positions() {
    for (int p = 1; p <= nat_; ++p) {
      if (element(p) != 0) continue;
      Vec3 sum{0.0, 0.0, 0.0};
      int n = 0;
      for (int a = 1; a <= nat_; ++a) {
        // Whatever points directly to p is a member, including another pseudo atom. In mode 3 a
        // pseudo atom with a lower number than p has already been corrected by then.
        if (qd::ipatom(a, k_) != p) continue;
        sum = sum + pos(a);
        ++n;
      }
      // Without members the pseudo atom keeps its place.
      if (n == 0) {
        errmsg("Pseudo atom " + strp(name(p)) + " in residue " + strp(res()) + " does not represent other atoms.");
        continue;
      }
      const Vec3 mean = (1.0 / n) * sum;
      const Vec3 diff = mean - pos(p);
      // The deviation is the largest single coordinate difference, not a distance as for the XH3
      // groups.
      const double dev = std::max({std::abs(diff[0]), std::abs(diff[1]), std::abs(diff[2])});
      if (dev > widen(0.001f) || mode_ == 3) {
        if (mode_ == 3) set(p, mean);
        putlin(2, "Position of pseudo atom " + strp(name(p)) + " in residue " + strp(res()) +
                      (mode_ == 3 ? " corrected" : " inaccurate") + " (deviation " + realf(dev, 0, 3) + " A).");
      }
    }
  }

  void rounding() {
    for (int a = 1; a <= nat_; ++a) {
      for (int m = 1; m <= 3; ++m) {
        double& x = qd::coord(m, a, k_);
        // Writing with four decimals and reading back gives the value that a text with that format
        // would hold: 1.23456 becomes 1.2346. A text that cannot be read leaves the coordinate as
        // it was.
        if (auto r = read_f(fmt_f(x, 10, 4))) x = *r;
      }
    }
  }

  int k_;
  int mode_;
  int nat_;
  bool severe_ = false;
};

}  // namespace

bool libchk(int& mode) {
  bool severe = false;
  for (int k = 1; k <= qd::naa; ++k) {
    EntryCheck check(k, mode);
    check.run();
    // The loop continues after a severe entry so that all entries are checked and rounded. Errors
    // given through errmsg alone, such as a duplicate residue name, do not show in the result.
    severe = severe || check.severe();
  }
  return severe;
}

}  // namespace quarn
