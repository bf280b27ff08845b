#include "calc/vdw_atoms.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/links.h"
#include "calc/vdw_lists.h"
#include "restraints/covalent_bounds.h"
#include "support/allocation.h"

namespace quarn {

namespace {

using namespace quarndata;

// True when atom y is in the bond list of atom x (x a real atom).
bool bonded(int x, int y) {
  if (x < 1 || x > na) return false;
  for (int k = 1; k <= nbond(x); ++k)
    if (ibond(k, x) == y) return true;
  return false;
}

// The 1-4 relation of vdwlim: the axis atoms of j's body are bonded to i
// and j respectively.
bool one_four(int i, int j) {
  const int u = iaunit(j);
  return bonded(ida(2, u), i) && bonded(ida(3, u), j);
}

bool corr14_applies(int i, int j) { return corr14 > 0.0 && iar(j) <= iar(i) + 1 && one_four(i, j); }

bool covers(const Array<int>& a, long lo, long hi) {
  return a.allocated() && a.lbound() <= lo && a.ubound() >= hi;
}

// True when the molecule, its tree and its link tables are complete (a
// sequence may exist while its atoms are being rebuilt).
bool molecule_complete() {
  if (nr < 1 || na < 1) return false;
  if (!covers(iar, 1, na) || !covers(ihbond, 1, na) || !covers(iavgrp, 1, na) ||
      !covers(nbond, 1, na) || !covers(nalik, 1, na) || !covers(iaunit, 0, na) ||
      !covers(lda, -1, nd) || !covers(ifira, 1, nr + 1))
    return false;
  if (!arad.allocated() || arad.lbound() > 1 || arad.ubound() < na) return false;
  return ida.allocated() && ida.ubound(2) >= nd && ibond.allocated() && ibond.ubound(2) >= na;
}


// Class of a far pair (a before b): 1 an ordinary pair; 2 different van
// der Waals groups; 3 fixed distance; 4 excluded by a link; 5 a hydrogen
// bond pair; 6 a 1-4 pair with the correction.
int pair_class(int a, int b) {
  if (iavgrp(a) != iavgrp(b)) return 2;
  if (!vardis(a, b)) return 3;
  if (excluded_pair(a, b)) return 4;
  if (ihbond(a) + ihbond(b) == 0) return 5;
  if (corr14_applies(a, b)) return 6;
  return 1;
}

// Records a classified far pair.
void record_pair(int a, int b, int cls, bool seen[7]) {
  seen[cls] = true;
  if (cls == 1 || cls == 5 || cls == 6) lrvdw = std::max(lrvdw, std::abs(iar(a) - iar(b)));
  if (cls != 1) iavtyp(a) = iavtyp(b) = 1;
}

// Far pairs of atoms in neighbouring residues, one by one (block numbers
// and the 1-4 correction matter only there).
void classify_near_pairs(bool seen[7]) {
  const int last = nr >= 1 ? ifirav(nr) - 1 : 0;
  for (int p = 1; p <= last; ++p) {
    const int a = iavdw(p);
    const int r = iar(a);
    for (int q = ifirav(r + 1); q <= ifirav(std::min(r + 1, nr) + 1) - 1; ++q) {
      const int b = iavdw(q);
      if (std::abs(iarb(a) - iarb(b)) <= 1) continue;
      record_pair(a, b, pair_class(a, b), seen);
    }
  }
}

using PairKey = std::uint64_t;
PairKey pair_key(int a, int b) {
  return (static_cast<PairKey>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// Pairs of van der Waals atoms at least two residues apart whose distance is
// fixed or that a link excludes, each once with the atom of the lower
// residue first. Only atoms of one rigid unit, an atom and a unit it is an
// axis atom of, and atoms that share an exclusion slot can be such pairs.
std::vector<PairKey> special_pairs(const std::vector<char>& is_vdw) {
  std::vector<PairKey> cand;
  auto add = [&](int a, int b) {
    if (a < 1 || b < 1 || a > na || b > na || !is_vdw[static_cast<std::size_t>(a)] ||
        !is_vdw[static_cast<std::size_t>(b)])
      return;
    if (iar(b) < iar(a)) std::swap(a, b);
    if (iar(b) - iar(a) >= 2) cand.push_back(pair_key(a, b));
  };
  // Atoms grouped by a key: every pair within a group, or between the
  // groups of opposite keys.
  std::vector<std::pair<long, int>> keyed;
  auto pairs_within = [&](bool opposite) {
    std::sort(keyed.begin(), keyed.end());
    std::size_t i = 0;
    while (i < keyed.size()) {
      std::size_t j = i;
      while (j < keyed.size() && keyed[j].first == keyed[i].first) ++j;
      if (!opposite || keyed[i].first == 0) {
        for (std::size_t x = i; x < j; ++x)
          for (std::size_t y = x + 1; y < j; ++y) add(keyed[x].second, keyed[y].second);
      } else if (keyed[i].first > 0) {
        const auto lo = std::lower_bound(keyed.begin(), keyed.end(), std::pair<long, int>(-keyed[i].first, 0));
        for (auto it = lo; it != keyed.end() && it->first == -keyed[i].first; ++it)
          for (std::size_t x = i; x < j; ++x) add(keyed[x].second, it->second);
      }
      i = j;
    }
  };
  keyed.clear();
  for (int v = 1; v <= navdw; ++v) {
    const int a = iavdw(v);
    keyed.emplace_back(iaunit(a), a);
    add(ida(2, iaunit(a)), a);
    add(ida(3, iaunit(a)), a);
  }
  pairs_within(false);
  for (int k = 1; k <= malik; ++k) {
    for (int opposite = 0; opposite <= 1; ++opposite) {
      keyed.clear();
      for (int v = 1; v <= navdw; ++v) {
        const int a = iavdw(v);
        if (nalik(a) >= k) keyed.emplace_back(opposite ? icntct(k, a) : isbond(k, a), a);
      }
      pairs_within(opposite == 1);
    }
  }
  std::sort(cand.begin(), cand.end());
  cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
  std::vector<PairKey> special;
  for (PairKey k : cand) {
    const int a = static_cast<int>(k >> 32), b = static_cast<int>(k & 0xffffffffU);
    if (!vardis(a, b) || excluded_pair(a, b)) special.push_back(k);
  }
  return special;
}

// Far pairs of atoms at least two residues apart, without visiting every
// pair: there neither block numbers nor the 1-4 correction apply, so a
// pair's class follows from the groups, the few fixed or excluded pairs
// and the hydrogen-bond types; what counts is which classes occur, the
// largest residue separation of an ordinary or hydrogen-bond pair, and the
// atoms in special pairs.
void classify_distant_pairs(bool seen[7]) {
  if (nr < 3) return;
  std::vector<char> is_vdw(static_cast<std::size_t>(na) + 1, 0);
  for (int v = 1; v <= navdw; ++v) is_vdw[static_cast<std::size_t>(iavdw(v))] = 1;
  const std::vector<PairKey> special = special_pairs(is_vdw);
  auto is_special = [&](int a, int b) { return std::binary_search(special.begin(), special.end(), pair_key(a, b)); };
  for (PairKey k : special) {
    const int a = static_cast<int>(k >> 32), b = static_cast<int>(k & 0xffffffffU);
    record_pair(a, b, iavgrp(a) != iavgrp(b) ? 2 : !vardis(a, b) ? 3 : 4, seen);
  }

  // Smallest and largest group up to and from each residue.
  const std::size_t n = static_cast<std::size_t>(nr) + 2;
  const int none_lo = std::numeric_limits<int>::max(), none_hi = std::numeric_limits<int>::min();
  std::vector<int> pre_lo(n, none_lo), pre_hi(n, none_hi), suf_lo(n, none_lo), suf_hi(n, none_hi);
  for (int v = 1; v <= navdw; ++v) {
    const int a = iavdw(v);
    const std::size_t r = static_cast<std::size_t>(iar(a));
    pre_lo[r] = suf_lo[r] = std::min(pre_lo[r], iavgrp(a));
    pre_hi[r] = suf_hi[r] = std::max(pre_hi[r], iavgrp(a));
  }
  for (std::size_t r = 1; r < n; ++r) {
    pre_lo[r] = std::min(pre_lo[r], pre_lo[r - 1]);
    pre_hi[r] = std::max(pre_hi[r], pre_hi[r - 1]);
  }
  for (std::size_t r = n - 1; r-- > 0;) {
    suf_lo[r] = std::min(suf_lo[r], suf_lo[r + 1]);
    suf_hi[r] = std::max(suf_hi[r], suf_hi[r + 1]);
  }
  // First and last residue of each hydrogen-bond type.
  std::unordered_map<int, std::pair<int, int>> hb_range;
  for (int v = 1; v <= navdw; ++v) {
    const int a = iavdw(v);
    auto [it, fresh] = hb_range.try_emplace(ihbond(a), iar(a), iar(a));
    if (!fresh) {
      it->second.first = std::min(it->second.first, iar(a));
      it->second.second = std::max(it->second.second, iar(a));
    }
  }
  // Atoms of each group in van der Waals order.
  std::unordered_map<int, std::vector<int>> members;
  for (int v = 1; v <= navdw; ++v) members[iavgrp(iavdw(v))].push_back(iavdw(v));

  for (int v = 1; v <= navdw; ++v) {
    const int a = iavdw(v);
    const int r = iar(a), g = iavgrp(a);
    bool other_group = false;
    if (r + 2 <= nr) {
      const std::size_t s = static_cast<std::size_t>(r + 2);
      other_group = other_group || (suf_lo[s] != none_lo && (suf_lo[s] != g || suf_hi[s] != g));
    }
    if (r - 2 >= 1) {
      const std::size_t s = static_cast<std::size_t>(r - 2);
      other_group = other_group || (pre_lo[s] != none_lo && (pre_lo[s] != g || pre_hi[s] != g));
    }
    if (other_group) {
      seen[2] = true;
      iavtyp(a) = 1;
    }
    const auto hb = hb_range.find(-ihbond(a));
    if (hb != hb_range.end() && (hb->second.second >= r + 2 || hb->second.first <= r - 2)) {
      // A hydrogen-bond pair of one group that is neither fixed nor
      // excluded is of class 5; the others were counted as such already.
      seen[5] = true;
      iavtyp(a) = 1;
    }
    // Farthest partner of the same group in a later residue that forms an
    // ordinary or hydrogen-bond pair.
    const std::vector<int>& same = members[g];
    for (auto it = same.rbegin(); it != same.rend() && iar(*it) >= r + 2; ++it) {
      if (is_special(a, *it)) continue;
      lrvdw = std::max(lrvdw, iar(*it) - r);
      break;
    }
  }
}
}  // namespace

double vdwlim(int i, int j) {
  if (std::min({i, j, iavgrp(i), iavgrp(j)}) < 1) return 0.0;
  if (i == j || iavgrp(i) != iavgrp(j) || !vardis(i, j)) return 0.0;
  if (excluded_pair(i, j)) return 0.0;
  double d = ihbond(i) + ihbond(j) == 0 ? hbond_vdw_limit : arad(i) + arad(j);
  if (corr14_applies(i, j)) d -= 2.0 * corr14;
  return d;
}

void vdwatm() {
  if (!molecule_complete()) {
    navdw = 0;
    nsvw = 0;
    nsvw0 = 0;
    vdwcut = -1.0;
    lrvdw = 0;
    modlvw = 1;
    return;
  }
  // Block numbers.
  if (!iarb.allocated() || iarb.size() != na) ialo(iarb, na, 0);
  for (int a = 1; a <= na; ++a) {
    iarb(a) = iar(a);
    if (modvdw == 2 && lda(iaunit(a)) <= na) iarb(a) = nr + 2 * iar(a);
  }

  // Atom list, ordered by residue, then body.
  std::vector<int> atoms;
  double rmax = -1.0;
  for (int a = 1; a <= na; ++a) {
    if (arad(a) > 0.0 && iavgrp(a) > 0) {
      atoms.push_back(a);
      rmax = std::max(rmax, arad(a));
    }
  }
  vdwcut = 1.0 + 2.0 * rmax;
  std::stable_sort(atoms.begin(), atoms.end(), [](int a, int b) {
    if (iar(a) != iar(b)) return iar(a) < iar(b);
    return iaunit(a) < iaunit(b);
  });
  navdw = static_cast<int>(atoms.size());
  ialo(iavdw, navdw, -1);
  for (int v = 1; v <= navdw; ++v) iavdw(v) = atoms[static_cast<std::size_t>(v - 1)];

  // First van der Waals atom of each residue.
  ialo(ifirav, nr + 1, -1);
  int v = 1;
  for (int r = 1; r <= nr; ++r) {
    ifirav(r) = v;
    while (v <= navdw && iar(iavdw(v)) <= r) ++v;
  }
  ifirav(nr + 1) = navdw + 1;

  setsvw();

  // Classification of the far pairs.
  lrvdw = 0;
  ialo(iavtyp, na, -1);
  iavtyp.fill(0);
  bool seen[7] = {false, false, false, false, false, false, false};
  classify_near_pairs(seen);
  classify_distant_pairs(seen);
  if (!(seen[2] || seen[3] || seen[4] || seen[5] || seen[6])) {
    modlvw = 1;
  } else if (!(seen[2] || seen[3] || seen[4] || seen[6])) {
    modlvw = 2;
  } else if (!(seen[2] || seen[3] || seen[6])) {
    modlvw = 3;
  } else {
    modlvw = 0;
  }

  novgrp = true;
  for (int a = 1; a <= na; ++a)
    if (iavgrp(a) != 1) novgrp = false;
}

}  // namespace quarn
