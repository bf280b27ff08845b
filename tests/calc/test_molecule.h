// A small hand-built molecule for the geometry tests: two residues of one
// library entry "TST" with the atoms N, CA, CB, HB, O, C (atoms 1..6 and
// 7..12) and the angles PHI, CHI1, PSI, OMEGA of residue 1 and PHI, CHI1,
// PSI of residue 2 (the last residue has no following residue for OMEGA).
//
// The library entry holds, in this order, the leading overlap atom C-, the
// residue proper N, CA, CB, HB, O, C and the trailing overlap atoms N+ and
// CA+. Its coordinates come from a regular chain made with fixed bond
// lengths, bond angles and dihedral angles (trans peptide bonds), put into
// the entry frame (C- at the origin, CA on the x axis, N in the x-z plane
// on the negative z side). The next residue is placed on C-, N and CA, so
// a turn of the peptide bond carries it along.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "data/quarndata_library.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_structures.h"

namespace quarn::testmol {

namespace qd = quarndata;

inline constexpr double deg = std::numbers::pi / 180.0;

// Library position of each entry atom.
enum Pos { Cm = 1, N, CA, CB, HB, O, C, Np, CAp, npos = CAp };

// Places d from a, b, c: bond length |cd| = len, angle b-c-d = ang,
// dihedral a-b-c-d = dih.
inline Vec3 place(const Vec3& a, const Vec3& b, const Vec3& c, double len, double ang,
                  double dih) {
  Vec3 bc = unit({c[0] - b[0], c[1] - b[1], c[2] - b[2]});
  Vec3 n = unit(cross({b[0] - a[0], b[1] - a[1], b[2] - a[2]}, bc));
  Vec3 m = cross(n, bc);
  double d2[3] = {-len * std::cos(ang), len * std::sin(ang) * std::cos(dih),
                  len * std::sin(ang) * std::sin(dih)};
  Vec3 d;
  for (int k = 0; k < 3; ++k) d[k] = c[k] + d2[0] * bc[k] + d2[1] * m[k] + d2[2] * n[k];
  return d;
}

// Library coordinates of the entry (index = library position).
inline std::vector<Vec3> library_coordinates() {
  struct Res {
    Vec3 n, ca, c, o, cb, hb;
  };
  std::vector<Res> r(3);
  r[0].n = {0.0, 0.0, 0.0};
  r[0].ca = {1.46, 0.0, 0.0};
  r[0].c = place({0.0, 1.0, 0.0}, r[0].n, r[0].ca, 1.52, 111.0 * deg, 0.0);
  for (int i = 1; i < 3; ++i) {
    Res& p = r[i - 1];
    Res& q = r[i];
    q.n = place(p.n, p.ca, p.c, 1.33, 116.0 * deg, 135.0 * deg);
    p.o = place(p.n, p.ca, p.c, 1.23, 121.0 * deg, -45.0 * deg);
    q.ca = place(p.ca, p.c, q.n, 1.46, 122.0 * deg, 180.0 * deg);
    q.c = place(p.c, q.n, q.ca, 1.52, 111.0 * deg, -60.0 * deg);
    q.cb = place(p.c, q.n, q.ca, 1.53, 110.0 * deg, 175.0 * deg);
    q.hb = place(q.n, q.ca, q.cb, 1.09, 109.5 * deg, 60.0 * deg);
  }
  std::vector<Vec3> x(npos + 1);
  x[Cm] = r[0].c;
  x[N] = r[1].n;
  x[CA] = r[1].ca;
  x[CB] = r[1].cb;
  x[HB] = r[1].hb;
  x[C] = r[1].c;
  x[O] = r[1].o;
  x[Np] = r[2].n;
  x[CAp] = r[2].ca;
  // Entry frame.
  Vec3 o = x[Cm];
  auto dif = [](const Vec3& a, const Vec3& b) { return Vec3{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  Vec3 ex = unit(dif(x[CA], o));
  Vec3 en = unit(cross(ex, dif(x[N], o)));
  Vec3 ew = cross(ex, en);
  std::vector<Vec3> f(npos + 1);
  for (int j = 1; j <= npos; ++j) {
    Vec3 v = dif(x[j], o);
    f[j] = {ex[0] * v[0] + ex[1] * v[1] + ex[2] * v[2], en[0] * v[0] + en[1] * v[1] + en[2] * v[2],
            ew[0] * v[0] + ew[1] * v[1] + ew[2] * v[2]};
  }
  return f;
}

// Angles of the molecule in residue order: library positions of their four
// atoms and last moved library position (0: open-ended).
struct AngleDef {
  const char* name;
  int residue;
  std::array<int, 4> pos;
  int last;
};
inline const std::vector<AngleDef>& angle_defs() {
  static const std::vector<AngleDef> defs = {
      {"PHI", 1, {Cm, N, CA, C}, 0},   {"CHI1", 1, {N, CA, CB, HB}, HB},
      {"PSI", 1, {N, CA, C, Np}, 0},   {"OMEGA", 1, {CA, C, Np, CAp}, 0},
      {"PHI", 2, {Cm, N, CA, C}, 0},   {"CHI1", 2, {N, CA, CB, HB}, HB},
      {"PSI", 2, {N, CA, C, Np}, 0}};
  return defs;
}

// Molecule atom of library position j in residue r (0 before the molecule,
// above na after it).
inline int atom_of(int r, int j) { return 6 * (r - 1) + (j - N) + 1; }

// Fills the library and the molecule arrays; nslot stored structure slots.
// The angle arrays are in residue order (before the tree is built), all
// values 0 except the peptide bond OMEGA at pi (0 when cis).
inline void build(bool cis = false, int nslot = 0) {
  const std::vector<Vec3> lib = library_coordinates();
  qd::naa = 1;
  qd::maxat = npos;
  qd::nat.allocate(1, 1);
  qd::ifirat.allocate(1, 1);
  qd::lasat.allocate(1, 1);
  qd::nat(1) = npos;
  qd::ifirat(1) = N;
  qd::lasat(1) = O;
  qd::coord.allocate(3, static_cast<long>(npos), 1);
  for (int j = 1; j <= npos; ++j)
    for (int k = 1; k <= 3; ++k) qd::coord(k, j, 1) = lib[j][k - 1];

  const int nr = 2, na = 12;
  const auto& defs = angle_defs();
  const int nd = static_cast<int>(defs.size());
  qd::nr = nr;
  qd::na = na;
  qd::nd = nd;
  qd::ndfree = 0;
  qd::nmol = 1;
  qd::rnam.allocate(1, nr);
  qd::rnum.allocate(1, nr);
  qd::irlib.allocate(1, nr);
  qd::ifira.allocate(1, nr + 1);
  qd::ifird.allocate(1, nr + 1);
  for (int r = 1; r <= nr; ++r) {
    qd::rnam(r) = "TST";
    qd::rnum(r) = std::to_string(r);
    qd::irlib(r) = 1;
    qd::ifira(r) = 6 * (r - 1) + 1;
  }
  qd::ifira(nr + 1) = na + 1;
  qd::ifird(1) = 1;
  qd::ifird(2) = 5;
  qd::ifird(3) = nd + 1;
  qd::joffst.allocate(1, npos, 1, nr);
  for (int r = 1; r <= nr; ++r)
    for (int j = 1; j <= npos; ++j) qd::joffst(j, r) = std::max(0, atom_of(r, j));
  qd::mdihat = Cm;

  static const char* names[] = {"N", "CA", "CB", "HB", "O", "C"};
  static const int elements[] = {7, 6, 6, 1, 8, 6};
  qd::anam.allocate(1, na);
  qd::iar.allocate(1, na);
  qd::iael.allocate(1, na);
  for (int a = 1; a <= na; ++a) {
    qd::anam(a) = names[(a - 1) % 6];
    qd::iar(a) = (a - 1) / 6 + 1;
    qd::iael(a) = elements[(a - 1) % 6];
  }

  qd::dnam.allocate(1, nd);
  qd::dnaml.allocate(1, nd);
  qd::idr.allocate(1, nd);
  qd::ida.allocate(1, 4, -1, nd);
  qd::lda.allocate(-1, nd);
  qd::idord.allocate(0, nd);
  qd::dval0.allocate(1, nd);
  qd::dinvbl.allocate(1, nd);
  qd::dsel.allocate(1, nd);
  qd::drigid.allocate(1, nd);
  qd::idsym.allocate(1, nd, 1, 1);
  qd::ida(2, -1) = -1;
  qd::ida(3, -1) = 0;
  qd::ida(2, 0) = 0;
  qd::ida(3, 0) = 1;
  qd::lda(-1) = na + 1;
  qd::lda(0) = na + 1;
  qd::idord(0) = 0;
  for (int t = 1; t <= nd; ++t) {
    const AngleDef& d = defs[static_cast<std::size_t>(t - 1)];
    qd::dnam(t) = d.name;
    qd::dnaml(t) = d.name;
    qd::idr(t) = d.residue;
    for (int k = 0; k < 4; ++k) {
      int a = atom_of(d.residue, d.pos[static_cast<std::size_t>(k)]);
      qd::ida(k + 1, t) = std::max(0, std::min(a, na + 1));
    }
    qd::lda(t) = d.last == 0 ? na + 1 : atom_of(d.residue, d.last);
    qd::idord(t) = t;
    qd::dval0(t) = tor(lib[static_cast<std::size_t>(d.pos[0])], lib[static_cast<std::size_t>(d.pos[1])],
                       lib[static_cast<std::size_t>(d.pos[2])], lib[static_cast<std::size_t>(d.pos[3])]);
    qd::dinvbl(t) = 1.0;
    qd::dsel(t) = true;
    qd::drigid(t) = false;
    qd::idsym(t, 1) = 100 + t;
  }
  qd::ida1 = 0;
  qd::ida4 = 0;
  qd::dcorr1 = 0.0;
  qd::dcorr4 = 0.0;

  qd::coo.allocate(1, 3, 0, static_cast<long>(na) * (nslot + 1));
  qd::coo.fill(0.0);
  qd::dval.allocate(-6, static_cast<long>(nd) * (nslot + 1));
  qd::dval.fill(0.0);
  qd::dval(0) = 1.0;
  qd::dval(4) = cis ? 0.0 : std::numbers::pi;
  qd::target.allocate(0, nslot);
  qd::nstr = nslot;
  qd::target.fill(-1.0);
  qd::ias.allocate(1, static_cast<long>(na) * (nslot + 1));
  for (long i = 1; i <= qd::ias.ubound(); ++i) qd::ias(i) = static_cast<int>((i - 1) % na + 1);
  qd::i0styp = 1;
  qd::coo0.allocate(1, 3, 0, na);
}

// Rotatable flags of the build: the peptide bond OMEGA (position 4) fixed.
inline Array<bool> build_flags() {
  Array<bool> f(1, qd::nd);
  for (int j = 1; j <= qd::nd; ++j) f(j) = j != 4;
  return f;
}

}  // namespace quarn::testmol
