// Rewriting of distance restraints and peak assignments by the symmetry of
// a multimer: the actions symmetrize, principal and intrainter of the
// command molecules.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "molecule/molecules_command.h"
#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/selection.h"
#include "data/pointers.h"

namespace quarn {

namespace q = quarndata;

namespace {

// One entry of a rebuilt restraint store: a copy of entry source with the
// atoms a1, a2; further marks a further pair of an ambiguous restraint
// (bound 0).
struct Copy {
  int source;
  int a1;
  int a2;
  bool further;
};

// Replaces the restraint store by the copies in their order and rebuilds
// the restraint pointers from the bounds.
void rebuild_store(const std::vector<Copy>& copies) {
  const int n = q::ndco;
  const int m = static_cast<int>(copies.size());
  alodco(n + m, 0);
  for (int k = 1; k <= m; ++k) {
    const Copy& c = copies[static_cast<std::size_t>(k - 1)];
    copdco(c.source, n + k);
    q::idcoa(1, n + k) = c.a1;
    q::idcoa(2, n + k) = c.a2;
    if (c.further) q::dco(n + k) = 0.0;
  }
  for (int k = 1; k <= m; ++k) copdco(n + k, k);
  q::ndco = m;
  alodco(m, 0);
  dcopoi();
}

// Molecule pairs of each class in table order, and the multiplicities.
std::map<int, std::vector<std::pair<int, int>>> class_table() {
  std::map<int, std::vector<std::pair<int, int>>> t;
  for (int i = 1; i <= q::nmol; ++i)
    for (int j = 1; j <= q::nmol; ++j) t[q::ipp(i, j)].emplace_back(i, j);
  return t;
}

bool in_molecules(int a1, int a2) {
  return a1 >= 1 && a2 >= 1 && q::iamol(a1) >= 1 && q::iamol(a2) >= 1;
}

}  // namespace

void molecules_symmetrize(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, " ");
  if (haverr()) return;
  if (!multimer::defined()) return;
  const auto classes = class_table();
  auto pairs_of = [&](int a1, int a2) -> const std::vector<std::pair<int, int>>& {
    return classes.at(q::ipp(q::iamol(a1), q::iamol(a2)));
  };
  std::vector<Copy> copies;
  int skipped = 0;
  for (int e = 1; e <= q::ndco; ++e) {
    if (q::indco(e) <= 0) continue;
    const int last = e + q::indco(e) - 1;
    std::size_t copies_r = 1;
    for (int f = e; f <= last; ++f)
      if (in_molecules(q::idcoa(1, f), q::idcoa(2, f)))
        copies_r = std::max(copies_r, pairs_of(q::idcoa(1, f), q::idcoa(2, f)).size());
    bool any = false;
    std::vector<Copy> one;
    for (std::size_t r = 0; r < copies_r; ++r) {
      one.clear();
      bool ok = true;
      for (int f = e; f <= last && ok; ++f) {
        int a1 = q::idcoa(1, f), a2 = q::idcoa(2, f);
        if (in_molecules(a1, a2)) {
          const auto& pairs = pairs_of(a1, a2);
          const auto& [i, j] = pairs[r % pairs.size()];
          a1 = q::iasym(a1, i);
          a2 = q::iasym(a2, j);
          ok = a1 >= 1 && a2 >= 1;
        }
        one.push_back({f, a1, a2, f != e});
      }
      if (!ok) {
        ++skipped;
        continue;
      }
      copies.insert(copies.end(), one.begin(), one.end());
      any = true;
    }
    // A restraint none of whose copies can be made stays as it is.
    if (!any)
      for (int f = e; f <= last; ++f) copies.push_back({f, q::idcoa(1, f), q::idcoa(2, f), f != e});
  }
  rebuild_store(copies);
  multimer::warn_skipped(skipped, "copied restraint");
  putlin(2, plural(q::ndco, "symmetrized multimer distance restraint") + ".");
}

void molecules_principal(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "peaks=*=none distances=*=none");
  if (haverr()) return;
  Array<bool> psel, dsel;
  getsel("peaks", -3, psel);
  if (haverr()) return;
  getsel("distances", -4, dsel);
  if (haverr()) return;
  if (!multimer::defined()) return;
  const auto classes = class_table();
  int npeak = 0, nrestr = 0, skipped = 0;
  for (int p = 1; p <= q::npeaks; ++p) {
    const int a1 = q::ipa(1, p), a2 = q::ipa(2, p);
    if (!psel(p) || !in_molecules(a1, a2)) continue;
    const auto& [i, j] = classes.at(q::ipp(q::iamol(a1), q::iamol(a2))).front();
    const int b1 = q::iasym(a1, i), b2 = q::iasym(a2, j);
    if (b1 < 1 || b2 < 1) {
      ++skipped;
      continue;
    }
    q::ipa(1, p) = b1;
    q::ipa(2, p) = b2;
    ++npeak;
  }
  for (int e = 1; e <= q::ndco; ++e) {
    const int a1 = q::idcoa(1, e), a2 = q::idcoa(2, e);
    if (!dsel(e) || !in_molecules(a1, a2)) continue;
    int b1 = 0, b2 = 0;
    for (const auto& [i, j] : classes.at(q::ipp(q::iamol(a1), q::iamol(a2)))) {
      const int c1 = q::iasym(a1, i), c2 = q::iasym(a2, j);
      if (c1 < 1 || c2 < 1) continue;
      if (b1 == 0 || std::min(c1, c2) < std::min(b1, b2)) {
        b1 = c1;
        b2 = c2;
      }
    }
    if (b1 == 0) {
      ++skipped;
      continue;
    }
    q::idcoa(1, e) = b1;
    q::idcoa(2, e) = b2;
    ++nrestr;
  }
  multimer::warn_skipped(skipped, "assignment");
  if (npeak > 0) putlin(2, "Principal symmetric assignment set for " + plural(npeak, "peak assignment") + ".");
  if (nrestr > 0)
    putlin(2, "Principal symmetric assignment set for " + plural(nrestr, "distance restraint assignment") + ".");
}

void molecules_intrainter() {
  if (!q::iasym.allocated()) return;
  bool any = false;
  for (int m = 1; m <= q::iasym.ubound(2) && !any; ++m)
    for (int a = 1; a <= q::na && !any; ++a) any = q::iasym(a, m) >= 1;
  if (!any) return;
  if (q::nmol != 2) {
    errmsg("Command is implemented for symmetric dimers only.");
    return;
  }
  const int n = q::ndco;
  std::vector<Copy> copies;
  copies.reserve(2 * static_cast<std::size_t>(n));
  int single = 0, added = 0;
  // The atom pairs of the restraint being copied (its first entry has a
  // bound, its further pairs bound 0): an alternative that the restraint
  // holds already (from an earlier intrainter) is not added again.
  std::vector<std::pair<int, int>> pairs;
  auto ordered = [](int a, int b) { return a < b ? std::pair{a, b} : std::pair{b, a}; };
  auto holds = [&](int a, int b) { return std::find(pairs.begin(), pairs.end(), ordered(a, b)) != pairs.end(); };
  for (int e = 1; e <= n; ++e) {
    if (e == 1 || q::dco(e) != 0.0) {
      pairs.clear();
      for (int f = e; f <= n && (f == e || q::dco(f) == 0.0); ++f) pairs.push_back(ordered(q::idcoa(1, f), q::idcoa(2, f)));
    }
    const int a1 = q::idcoa(1, e), a2 = q::idcoa(2, e);
    copies.push_back({e, a1, a2, q::dco(e) == 0.0});
    // The second atom in the other molecule; a pair whose second atom lies
    // in neither molecule keeps no alternative.
    const int m = a2 >= 1 ? q::iamol(a2) : 0;
    const int b2 = m == 1 || m == 2 ? q::iasym(a2, 3 - m) : 0;
    if (b2 < 1) {
      ++single;
      continue;
    }
    if (holds(a1, b2)) continue;
    pairs.push_back(ordered(a1, b2));
    copies.push_back({e, a1, b2, true});
    ++added;
  }
  if (single > 0) wrnmsg(plural(single, "restraint pair") + " without equivalent atom kept without alternative.");
  if (added == 0) {
    putlin(2, "No dimer distance restraints added.");
    return;
  }
  rebuild_store(copies);
  putlin(2, plural(n, "dimer distance restraint") + " added.");
}

}  // namespace quarn
