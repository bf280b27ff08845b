// The covalent-geometry report.
#include "molecule/covgeo.h"

#include <algorithm>
#include <string>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "restraints/covalent_bounds.h"

namespace quarn {

namespace q = quarndata;

namespace {

// Factor from radians to degrees, applied to each angle just before it is printed.
constexpr double kDegrees = 57.29577951308232;

Vec3 position(int a) { return {q::coo(1, a), q::coo(2, a), q::coo(3, a)}; }

std::string joined(std::initializer_list<int> atoms) {
  std::string s;
  for (int a : atoms) s += (s.empty() ? "" : " - ") + strp(adescr(a));
  return s;
}

}  // namespace

// Compares the two isbond lists slot by slot up to the shorter count, so an equal entry in
// different slots does not match; a count of 0 gives false.
bool scbond(int i, int j) {
  const int m = std::min(q::nalik(i), q::nalik(j));
  for (int k = 1; k <= m; ++k)
    if (q::isbond(k, i) == q::isbond(k, j)) return true;
  return false;
}

void covgeo(const Array<bool>& selection) {
  const int na = q::na;
  Array<bool> ok(1, std::max(na, 1));
  // An atom left out here drops every line it would appear in, also as a middle atom or partner.
  for (int i = 1; i <= na; ++i) ok(i) = selection(i) && q::atom_defined(i);
  auto bonded = [](int i, int k) { return q::ibond(k, i); };

  putlin(2, "@/Bond lengths:");
  putlin(2, "Atom 1           Atom 2           Length");
  for (int i = 1; i <= na; ++i) {
    if (!ok(i)) continue;
    for (int k = 1; k <= q::nbond(i); ++k) {
      const int j = bonded(i, k);
      // Reports a bond from its lower-numbered atom: 3 - 7 is printed at i = 3 and skipped at i =
      // 7.
      if (j < i || !ok(j)) continue;
      putlin(2, joined({i, j}) + realf(cdist(i, j, 0), 9, 3));
    }
  }

  putlin(2, "@/Bond angles:");
  putlin(2, "Atom 1           Atom 2           Atom 3            Angle");
  for (int i = 1; i <= na; ++i) {
    if (!ok(i)) continue;
    for (int k = 1; k <= q::nbond(i); ++k) {
      const int b = bonded(i, k);
      if (!ok(b)) continue;
      for (int l = 1; l <= q::nbond(b); ++l) {
        const int c = bonded(b, l);
        // Drops both the way back to i and the mirror image: 2 - 5 - 9 is printed from 2, not from
        // 9.
        if (c <= i || !ok(c)) continue;
        putlin(2, joined({i, b, c}) + realf(bang(i, b, c, 0) * kDegrees, 9, 2));
      }
    }
  }

  putlin(2, "@/Fixed torsion angles:");
  putlin(2, "Atom 1           Atom 2           Atom 3           Atom 4            Angle");
  for (int a = 1; a <= na; ++a) {
    if (!ok(a)) continue;
    for (int k = 1; k <= q::nbond(a); ++k) {
      const int b = bonded(a, k);
      if (!ok(b) || scbond(a, b)) continue;
      for (int l = 1; l <= q::nbond(b); ++l) {
        const int c = bonded(b, l);
        // The central bond must run upwards, so 4 - 6 - 8 - 9 is not repeated as 9 - 8 - 6 - 4.
        if (c <= b || c == a || !ok(c) || scbond(b, c)) continue;
        for (int m = 1; m <= q::nbond(c); ++m) {
          const int d = bonded(c, m);
          // A torsion counts as fixed only if the distance between its end atoms cannot vary.
          if (d == b || !ok(d) || scbond(c, d) || vardis(a, d)) continue;
          putlin(2, joined({a, b, c, d}) +
                        realf(tor(position(a), position(b), position(c), position(d)) * kDegrees, 9, 2));
        }
      }
    }
  }

  putlin(2, "@/Planarity of atoms with three bonds:");
  putlin(2, "Atom              Angle");
  for (int i = 1; i <= na; ++i) {
    if (q::nbond(i) != 3 || !ok(i)) continue;
    const int b1 = bonded(i, 1), b2 = bonded(i, 2), b3 = bonded(i, 3);
    if (!ok(b1) || !ok(b2) || !ok(b3)) continue;
    // Near 0 when the atom lies in the plane of its partners, about 35 degrees either way for a
    // tetrahedral centre.
    putlin(2, strp(adescr(i)) +
                  realf(tor(position(i), position(b1), position(b2), position(b3)) * kDegrees, 9, 2));
  }
}

}  // namespace quarn
