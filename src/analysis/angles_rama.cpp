// Ramachandran statistics of the backbone angles over the selected
// structures.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/angles_command.h"
#include "calc/geometry.h"
#include "calc/tree.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "support/constants.h"
#include "support/fortran_format.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The region map, 10 by 10 degrees: row 1 is PSI 170..180 degrees, row 36
// PSI -180..-170; column 1 is PHI -180..-170, column 36 PHI 170..180. M most
// favoured, A additionally allowed, G generously allowed, D disallowed.
constexpr const char* kMap[36] = {
    "AMMMMMMMMMMAAAGGDDDDDGGGGGDDDDDGGGGA",
    "AMMMMMMMMMMMAAAGGDDDDDDDDDDDDDDGGGAA",
    "AMMMMMMMMMMMAAAGGGGDDDDDDDDDDDDGGAAA",
    "AAMMMMMMMMMMMAAAAGGDDDDDDDDDDDDGGGAA",
    "AAMMMMMMMMMMMMAAGGGDDDDDDDDDDDDGGGGA",
    "AAMMMMMMMMMMMAAAGGGDDDDDDDDDDDDDGGGA",
    "AAAMMMMMMMMMAAAAGGGDDDGGGGGGDDDDDGGA",
    "AAAAMMMMMMMAAAAAAGGGGGGGGGGGDDDDDGGA",
    "AAAAAMAAMAAAAAAAAGGGGGGGAAGGDDDDDGGA",
    "AAAAAAAAAAAAAAGGGGGGGAAAAGGGDDDDDGGG",
    "AAAAAAAAAAAAGGGGGGGGGAAAAGGGDDDDDGGG",
    "GAAAAAAAAAAAAGGDDDDGGGAAAGGGGDDDDGGG",
    "GGAAAAAAAAAAAGGDDDDGGAAAAAAGGDDDDGGG",
    "GGAAAAAAAAAAGGGDDDDGGAAMAAGGGDDDDGGG",
    "GAAAAAAAAAAAGGGDDDDGGGAMMAGGGDDDDGGG",
    "GAAAAAAMAAAAAGGGDDDGGGAAAAAGGDDDDGGG",
    "GAAAAAMMMMAAAGGGGDDDGGGAAAGGGDDDDGGG",
    "GAAAAAMMMMMAAAGGGDDDGGGGAAAGGDDDDGGG",
    "GAAAAMMMMMMMAAAGGGDDGGGAGAAGGDDDDGGG",
    "GAAAAAMMMMMMMAAGGGGDGGGGGGGGGDDDDGGG",
    "GGAAAAMMMMMMMMAAGGGDGGGGGGGGGDDDDGGG",
    "GGAAAAAMMMMMMMAAAGGGDDDDDDDDDDDDDGGG",
    "GGGAAAAAMMMMMMMAAGGGDDDDDDDDDDDDDGGG",
    "GAAAAAAAAMMMMMMAAAGGGDDDDDDDDDDDDGGG",
    "AAGAAAAAAAAMMMMAAAGGGDDDDDDDDDDDDGGG",
    "GGGAAAAAAAAAAAAAAAAGGDDDDDDDDDDDDGGG",
    "GGGGGAAAAAAAAAAAAAGGGDDDDDDDDDDDDGGG",
    "DGGGGAAAAAAAAAAGGGGGGDDDDDDDDDDDDDDD",
    "DDDGGGGGGGGAGGGGGGGGDDDDDDDDDDDDDDDD",
    "DDDGGGGAAGGGGGGGGDDDDDDDDDDDDDDDDDDD",
    "GGGGGAAGGGGGGGDDDDDDDGGGGGDDDDDDDDDD",
    "GGGGGGAAAAGGGGDDDDDDDGGGGGDDDDDDDDDD",
    "GAAAGAAAAAGGGGGDDDDDDGGAGGGDDDDDDDDD",
    "GAAAAAAAAAAGGGGDDDDDDGGAGGGDDDDDDGGG",
    "GAAAAAAAAAAAAGGDDDDDDGGAAGGDDDDDDGGG",
    "AAAAAAAAAAAAAGGDDDDDDGGGGGGDDDDDDGGA",
};

bool named(int a, std::string_view name) { return dnamed(a, name); }

int element_sum(int a) {
  int s = 0;
  for (int j = 1; j <= 4; ++j) s += q::ida(j, a) >= 1 && q::ida(j, a) <= q::na ? q::iael(q::ida(j, a)) : 0;
  return s;
}

// PHI and PSI of residue r when it enters the statistics, else 0.
bool eligible(int r, const Array<bool>& sel, int& phi, int& psi) {
  phi = psi = 0;
  int side = 0, chi1 = 0;
  for (int k = q::ifird(r); k <= q::ifird(r + 1) - 1; ++k) {
    const int a = q::idord(k);
    if (sel(a) && named(a, "PHI")) phi = a;
    if (sel(a) && named(a, "PSI")) psi = a;
    if (named(a, "OMEGA") || named(a, "CHI1")) ++side;
    if (named(a, "CHI1")) ++chi1;
  }
  // A side chain without a rotatable bond (alanine's methyl group) has no
  // CHI1: the residue counts when its OMEGA is there and its CA carries one
  // hydrogen and a carbon, as the bond test below asks; glycine, with two
  // hydrogens on CA, is still left out.
  const bool fixed_side = side == 1 && chi1 == 0;
  if (phi == 0 || psi == 0 || (side != 2 && !fixed_side)) return false;
  // Only a rotatable PHI has a parent in the tree.
  if (phi > q::ndfree) return false;
  const int p = q::iprev(phi);
  if (p <= 0 || element_sum(p) != 26) return false;
  bool before = false;
  for (int k = q::ifird(r - 1); k <= q::ifird(r) - 1; ++k)
    if (named(q::idord(k), "PSI")) before = true;
  if (!before) return false;
  // The rigid unit moved by PSI: the peptide plane that follows it.
  int unit = 0;
  for (int i = 1; i <= q::na; ++i)
    if (q::iaunit(i) == psi) unit += q::iael(i);
  if (unit < 22 || unit > 99) return false;
  const int ca = q::ida(3, phi);
  int h = 0, c = 0, n = 0;
  for (int j = 1; j <= q::nbond(ca); ++j) {
    const int e = q::iael(q::ibond(j, ca));
    if (e == 1) ++h;
    if (e == 6) ++c;
    if (e == 7) ++n;
  }
  if (q::nbond(ca) != 4 || h != 1 || c != 2 || n != 1) return false;
  if (q::ida(2, psi) != ca || q::iael(ca) != 6) return false;
  if (q::lda(phi) <= q::na || q::lda(psi) <= q::na) return false;
  return q::iael(q::ida(2, phi)) == 7 && q::iael(q::ida(3, psi)) == 6;
}

}  // namespace

double angwrap(double x) {
  x = std::fmod(x, 2.0 * kPi);
  if (x <= -kPi) x += 2.0 * kPi;
  if (x > kPi) x -= 2.0 * kPi;
  return x;
}

bool dnamed(int a, std::string_view name) { return txteq(q::dnam(a).str(), name); }

bool angle_defined(int a, int s) { return q::istyp(s) != 2 || calang(a, s) <= kTwoPi; }

int rama_region(double phi, double psi, int& row, int& col) {
  phi = angwrap(phi);
  psi = angwrap(psi);
  col = std::clamp(static_cast<int>((phi + kPi) * kDegree / 10.0) + 1, 1, 36);
  const int j = static_cast<int>((psi + kPi) * kDegree / 10.0);
  row = j <= 0 ? 36 : std::max(36 - j, 1);
  switch (kMap[row - 1][col - 1]) {
    case 'M': return 3;
    case 'A': return 2;
    case 'G': return 1;
    default: return 0;
  }
}

void rama(const Array<bool>& sel) {
  if (q::nsstr <= 0) {
    errmsg("No structures selected.");
    return;
  }
  putlin(2, "Ramachandran plot outliers:");
  // Plain text: a bundle can have more structures than a message has
  // arguments.
  std::string ruler = std::string(14, ' ') + "#" + fmt_i(1, 3);
  if (q::nsstr >= 5) ruler += fmt_i(5, 4);
  for (int s = 10; s <= q::nsstr; s += 5) ruler += fmt_i(s, 5);
  putlin(2, ruler);
  int counter[4] = {0, 0, 0, 0};
  for (int r = 2; r <= q::nr - 1; ++r) {
    int phi = 0, psi = 0;
    if (!eligible(r, sel, phi, psi)) continue;
    // One marker per selected structure, so that every one stands under
    // its ruler digit.
    std::string marker(q::nsstr, ' ');
    int outliers = 0;
    for (int s = 1; s <= q::nsstr; ++s) {
      // A structure without PHI or PSI of the residue does not count.
      if (!angle_defined(phi, q::isstr(s)) || !angle_defined(psi, q::isstr(s))) continue;
      const int base = q::nd * q::isstr(s);
      int row = 0, col = 0;
      const int code = rama_region(q::dval(base + phi), q::dval(base + psi), row, col);
      ++counter[code];
      if (code == 0) marker[s - 1] = '*';
      if (code == 1) marker[s - 1] = '+';
      if (code == 2) marker[s - 1] = '.';
      if (code <= 1) ++outliers;
    }
    if (outliers > 0)
      putlin(2, strn(q::rnam(r).str(), -5) + strn(q::rnum(r).str(), 4) + intn(outliers, 6) + "  " +
                    std::string(trimr(marker)));
  }
  const int total = counter[0] + counter[1] + counter[2] + counter[3];
  const double f = 100.0 / std::max(total, 1);
  putlin(2, "Residues in most favored regions        :" + realf(counter[3] * f, 6, 1) + " %%");
  putlin(2, "Residues in additionally allowed regions:" + realf(counter[2] * f, 6, 1) +
                " %% (symbol: .)");
  putlin(2, "Residues in generously allowed regions  :" + realf(counter[1] * f, 6, 1) +
                " %% (symbol: +)");
  putlin(2, "Residues in disallowed regions          :" + realf(counter[0] * f, 6, 1) +
                " %% (symbol: *)");
}

}  // namespace quarn
