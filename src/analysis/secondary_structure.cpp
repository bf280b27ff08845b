#include "analysis/secondary_structure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/descriptors.h"
#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "io/shift_list_writer.h"
#include "molecule/resnum.h"
#include "support/fixed_text.h"
#include "support/single_precision.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

namespace {

// One ladder: first strand [i1, i2], second strand [j1, j2] (j1 <= j2),
// type +1 parallel, -1 antiparallel, its sheet and bulge residues.
struct Ladder {
  int i1, i2, j1, j2, type, sheet = 0;
  std::vector<int> bulge;
};

Vec3 position(int a, long s) {
  const long col = static_cast<long>(q::na) * s + a;
  return {q::coo(1, col), q::coo(2, col), q::coo(3, col)};
}

// Hydrogen bonds between residues, asked up to eight times per residue
// pair by the bridge search; remembered for one call. Only pairs whose C
// and N come close enough in a selected structure can have one: beyond
// the distance that reach gives for a structure the energy of kshb stays
// above half its cut for any O and H within the structure's longest C=O
// and N-H bonds, so those pairs are false without asking (and the bridge
// search looks at the close pairs only, not at every pair of residues).
class HbondCache {
 public:
  HbondCache(const std::vector<int>& c, const std::vector<int>& n, int nmin) : c_(c), n_(n), nmin_(nmin) {
    near_pairs();
  }
  // Hbond(x, y): C=O of residue x to N-H of residue y (residues from 1).
  bool operator()(int x, int y) {
    if (!all_ && !wild_c_[x] && !wild_n_[y] && !std::binary_search(out_[x].begin(), out_[x].end(), y))
      return false;
    const long long key = static_cast<long long>(x) * (static_cast<long long>(c_.size()) + 1) + y;
    auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
    const bool v = kshb(c_[x], n_[y], nmin_);
    memo_.emplace(key, v);
    return v;
  }
  // Every pair may have a hydrogen bond (no distance bound applies).
  bool all() const { return all_; }
  // Residues y of the close pairs (x, y), in ascending order.
  const std::vector<int>& partners_of(int x) const { return out_[x]; }
  // Residue x (as C=O), y (as N-H) has an atom of the bond without
  // coordinates in a structure: paired with every residue.
  bool wild_c(int x) const { return wild_c_[x] != 0; }
  bool wild_n(int y) const { return wild_n_[y] != 0; }
  // The residues with wild_c, with wild_n, in ascending order.
  const std::vector<int>& wild_cs() const { return wild_cs_; }
  const std::vector<int>& wild_ns() const { return wild_ns_; }
  // Residues x of the close pairs (x, y), in ascending order.
  const std::vector<int>& partners_to(int y) const { return in_[y]; }

 private:
  const std::vector<int>& c_;
  const std::vector<int>& n_;
  int nmin_;
  bool all_ = false;
  std::vector<std::vector<int>> out_, in_;
  std::vector<char> wild_c_, wild_n_;
  std::vector<int> wild_cs_, wild_ns_;
  std::unordered_map<long long, bool> memo_;

  // Longest bond from atom a to an atom of element el in structure s; -1
  // when one of them has no coordinates there.
  static double longest_bond(int a, int el, int s) {
    const long base = static_cast<long>(q::na) * s;
    if (!q::atom_defined(base + a)) return -1.0;
    double m = 0.0;
    for (int k = 1; k <= q::nbond(a); ++k) {
      const int b = q::ibond(k, a);
      if (b <= 0 || q::iael(b) != el) continue;
      if (!q::atom_defined(base + b)) return -1.0;
      m = std::max(m, cdist(a, b, s));
    }
    return m;
  }

  // Distance of C and N beyond which the energy of any O and H within
  // bonds co and nh of them is above half the cut of kshb: the triangle
  // inequality bounds 1/OH + 1/CN - 1/ON - 1/CH by the decreasing
  // 1/(d-co-nh) + 1/d - 1/(d+co) - 1/(d+nh).
  static double reach(double co, double nh) {
    const double goal = 0.25 / widen(27.888f);
    auto bound = [&](double d) { return 1.0 / (d - co - nh) + 1.0 / d - 1.0 / (d + co) - 1.0 / (d + nh); };
    double lo = co + nh, hi = lo + 1.0;
    while (bound(hi) > goal) {
      lo = hi;
      hi *= 2.0;
    }
    for (int k = 0; k < 60; ++k) {
      const double mid = 0.5 * (lo + hi);
      (bound(mid) > goal ? lo : hi) = mid;
    }
    return hi;
  }

  void near_pairs() {
    const int nr = static_cast<int>(c_.size()) - 1;
    out_.assign(static_cast<std::size_t>(nr) + 2, {});
    in_.assign(static_cast<std::size_t>(nr) + 2, {});
    wild_c_.assign(static_cast<std::size_t>(nr) + 2, 0);
    wild_n_.assign(static_cast<std::size_t>(nr) + 2, 0);
    if (nmin_ <= 0) {
      all_ = true;
      return;
    }
    std::vector<int> cs, ns;  // residues with a C, with an N
    for (int r = 1; r <= nr; ++r) {
      if (c_[r] > 0) cs.push_back(r);
      if (n_[r] > 0) ns.push_back(r);
    }
    for (int k = 1; k <= q::nsstr; ++k) {
      const int s = q::isstr(k);
      // A residue with an atom of the bond without coordinates is paired
      // with every other; the bound holds for the rest.
      double co = 0.0, nh = 0.0;
      for (const int r : cs) {
        const double o = longest_bond(c_[r], 8, s);
        if (o < 0.0) wild_c_[r] = 1;
        co = std::max(co, o);
      }
      for (const int r : ns) {
        const double h = longest_bond(n_[r], 1, s);
        if (h < 0.0) wild_n_[r] = 1;
        nh = std::max(nh, h);
      }
      // Without any O or H placed (co = nh = 0) the bound shrinks to
      // nothing; cells of at least 1 A keep the cell indices finite (a
      // wider cell only lets more pairs through to the energy test).
      const double d = std::max(reach(co, nh), 1.0), d2 = d * d;
      // The N atoms in cells of width d; each C looks at those of its own
      // and the 26 neighbouring cells.
      using Cell = std::array<long long, 3>;
      auto cell_of = [&](int a) {
        const Vec3 p = position(a, s);
        return Cell{static_cast<long long>(std::floor(p[0] / d)), static_cast<long long>(std::floor(p[1] / d)),
                    static_cast<long long>(std::floor(p[2] / d))};
      };
      std::vector<std::pair<Cell, int>> cells;
      for (const int y : ns)
        if (!wild_n_[y]) cells.emplace_back(cell_of(n_[y]), y);
      std::sort(cells.begin(), cells.end());
      for (const int x : cs) {
        if (wild_c_[x]) continue;
        const Cell c = cell_of(c_[x]);
        for (long long dx = -1; dx <= 1; ++dx)
          for (long long dy = -1; dy <= 1; ++dy)
            for (long long dz = -1; dz <= 1; ++dz) {
              const Cell k{c[0] + dx, c[1] + dy, c[2] + dz};
              for (auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(k, 0));
                   it != cells.end() && it->first == k; ++it)
                if (cdist2(c_[x], n_[it->second], s) <= d2) out_[x].push_back(it->second);
            }
      }
    }
    for (int x = 1; x <= nr; ++x) {
      std::vector<int>& o = out_[x];
      std::sort(o.begin(), o.end());
      o.erase(std::unique(o.begin(), o.end()), o.end());
      for (const int y : o) in_[y].push_back(x);
    }
    for (int r = 1; r <= nr; ++r) {
      if (wild_c_[r]) wild_cs_.push_back(r);
      if (wild_n_[r]) wild_ns_.push_back(r);
    }
  }
};

bool blank_over(const std::string& line, int from, int to) {
  for (int r = from; r <= to; ++r)
    if (line[r - 1] != ' ') return false;
  return true;
}

// Intervals [a1, a2] and [c1, c2] share a residue.
bool shares(int a1, int a2, int c1, int c2) {
  return (c1 >= a1 && c1 <= a2) || (c2 >= a1 && c2 <= a2) || (c1 <= a1 && c2 >= a2);
}

bool ladders_touch(const Ladder& a, const Ladder& b) {
  return shares(a.i1, a.i2, b.i1, b.i2) || shares(a.i1, a.i2, b.j1, b.j2) || shares(a.j1, a.j2, b.i1, b.i2) ||
         shares(a.j1, a.j2, b.j1, b.j2);
}

}  // namespace

bool kshb(int c, int n, int nmin) {
  if (c <= 0 || n <= 0) return false;
  if (std::abs(q::iar(c) - q::iar(n)) <= 1) return false;
  for (int kh = 1; kh <= q::nbond(n); ++kh) {
    const int h = q::ibond(kh, n);
    if (h <= 0 || q::iael(h) != 1) continue;
    for (int ko = 1; ko <= q::nbond(c); ++ko) {
      const int o = q::ibond(ko, c);
      if (o <= 0 || q::iael(o) != 8) continue;
      int count = 0;
      if (count >= nmin) return true;
      for (int k = 1; k <= q::nsstr; ++k) {
        const int s = q::isstr(k);
        // Atoms without coordinates all stand at one far point, where the
        // energy would divide by zero: no bond in that structure.
        const long base = static_cast<long>(q::na) * s;
        if (!q::atom_defined(base + c) || !q::atom_defined(base + n) || !q::atom_defined(base + h) ||
            !q::atom_defined(base + o))
          continue;
        const double e = widen(27.888f) * (1.0 / cdist(o, n, s) + 1.0 / cdist(c, h, s) -
                                           1.0 / cdist(o, h, s) - 1.0 / cdist(c, n, s));
        if (e <= -0.5 && ++count >= nmin) return true;
      }
    }
  }
  return false;
}

void seqaa(const std::string& source, const int* index, int n, std::string& target) {
  std::fill(target.begin(), target.end(), ' ');
  for (int k = 1; k <= n && k <= static_cast<int>(target.size()); ++k) target[k - 1] = source[index[k] - 1];
}

void translt_psi(std::string_view from, std::string_view to, std::string& text) {
  for (char& ch : text) {
    const auto p = from.find(ch);
    if (p != std::string_view::npos) ch = to[p];
  }
}

namespace {

// The backbone of the amino-acid residues: per residue its N, CA and C
// atoms (0 where missing or, when coordinates are tested, without them).
struct Backbone {
  std::vector<int> atn, atca, atc;
  std::vector<char> aa;  // amino-acid residues
  std::string letter;    // one-letter codes of the residues with backbone atoms
};

// Backbone axis atoms: the bonds of the angles that move the rest of the
// chain. Then the N, CA and C of each residue on them; with test (all modes
// but ss_psipred) those without coordinates are left out with a warning.
// False when there is no amino-acid residue.
bool backbone(bool test, Backbone& bb) {
  const int nr = q::nr, na = q::na;
  std::vector<char> axis(static_cast<std::size_t>(na) + 1, 0);
  for (int i = 1; i <= q::nd; ++i) {
    if (q::lda(i) > na) {
      for (int k = 2; k <= 3; ++k) {
        const int a = q::ida(k, i);
        if (a >= 1 && a <= na) axis[a] = 1;
      }
    }
  }
  bb.atn.assign(nr + 1, 0);
  bb.atca.assign(nr + 1, 0);
  bb.atc.assign(nr + 1, 0);
  bb.aa.assign(nr + 1, 0);
  bb.letter.assign(static_cast<std::size_t>(nr), ' ');
  auto missing = [&](int a) {
    if (q::atom_defined(a)) return false;
    if (test) wrnmsg("@_Missing coordinates for " + strp(adescr(a)) + ".");
    return true;
  };
  bool anyaa = false;
  for (int r = 1; r <= nr; ++r) {
    int n = 0, ca = 0, c = 0;
    bool other = false;
    for (int a = q::ifira(r); a < q::ifira(r + 1); ++a) {
      if (!axis[a]) continue;
      if (q::iael(a) == 7)
        n = a;
      else if (q::iael(a) == 6 && q::nbond(a) == 4)
        ca = a;
      else if (q::iael(a) == 6 && q::nbond(a) < 4)
        c = a;
      else
        other = true;
    }
    if (n == 0 || ca == 0 || c == 0) continue;
    bb.letter[r - 1] = rcode(q::rnam(r).str());
    if (other) continue;
    bool hn = false, hc = false, hh = false;
    for (int k = 1; k <= std::min<int>(4, q::nbond(ca)); ++k) {
      const int b = q::ibond(k, ca);
      if (b == n) hn = true;
      if (b == c) hc = true;
      if (b > 0 && q::iael(b) == 1) hh = true;
    }
    int noxy = 0;
    for (int k = 1; k <= q::nbond(c); ++k)
      if (q::ibond(k, c) > 0 && q::iael(q::ibond(k, c)) == 8) ++noxy;
    if (!hn || !hc || !hh || noxy != 1) continue;
    bb.aa[r] = 1;
    anyaa = true;
    if (!test) {
      bb.atn[r] = n;
      bb.atca[r] = ca;
      bb.atc[r] = c;
      continue;
    }
    bool gone = missing(n);
    for (int k = 1; k <= q::nbond(n); ++k) {
      const int h = q::ibond(k, n);
      if (h > 0 && q::iael(h) == 1 && missing(h)) gone = true;
    }
    if (!gone) bb.atn[r] = n;
    if (!missing(ca)) bb.atca[r] = ca;
    gone = missing(c);
    for (int k = 1; k <= q::nbond(c); ++k) {
      const int o = q::ibond(k, c);
      if (o > 0 && q::iael(o) == 8 && missing(o)) gone = true;
    }
    if (!gone) bb.atc[r] = c;
  }
  return anyaa;
}

// Display positions: amino acids, and up to three "." columns after one.
struct Display {
  std::vector<int> pos{0};  // residue of each position 1..npos
  std::string seq;          // its letter, "." for the columns after an amino acid
  int npos = 0;
  // A per-residue line at the display positions.
  std::string line(const std::string& per_residue) const {
    std::string t(static_cast<std::size_t>(npos), ' ');
    seqaa(per_residue, pos.data(), npos, t);
    return t;
  }
  bool dot(int p) const { return seq[p - 1] == '.'; }
};

Display display_positions(const Backbone& bb) {
  Display d;
  int lastaa = 0;
  for (int r = 1; r <= q::nr; ++r) {
    if (bb.aa[r]) {
      d.pos.push_back(r);
      d.seq += bb.letter[r - 1];
      lastaa = r;
    } else if (r - lastaa <= 3) {
      d.pos.push_back(r);
      d.seq += '.';
    }
  }
  d.npos = static_cast<int>(d.pos.size()) - 1;
  return d;
}

// Ruler of residue ids: segment starts, segment ends, multiples of 5.
std::string residue_ruler(const Display& d) {
  const int npos = d.npos;
  std::string ruler(static_cast<std::size_t>(q::nr) + 20, ' ');
  std::vector<int> cand;
  for (int p = 1; p <= npos; ++p)
    if (!d.dot(p) && (p == 1 || d.dot(p - 1))) cand.push_back(p);
  for (int p = 1; p <= npos; ++p)
    if (!d.dot(p) && (p == npos || d.dot(p + 1))) cand.push_back(p);
  for (int p = 1; p <= npos; ++p) {
    if (d.dot(p)) continue;
    Str<5> chain, ins;
    int number = 0;
    rsplit(q::rnum(d.pos[p]).str(), chain, number, ins, 0);
    if (number % 5 == 0) cand.push_back(p);
  }
  for (const int p : cand) {
    const std::string id(trim(q::rnum(d.pos[p]).str()));
    const int len = static_cast<int>(id.size());
    if (p < len || len == 0) continue;
    if (!blank_over(ruler, std::max(p - len, 1), std::min(p + 1, npos))) continue;
    ruler.replace(static_cast<std::size_t>(p - len), static_cast<std::size_t>(len), id);
  }
  return ruler;
}

void show(std::string_view label, const std::string& text) { putlin(2, std::string(label) + strp(text)); }

// Bridges: two signed partner slots per residue (negative: antiparallel).
std::vector<std::array<int, 2>> bridge_partners(HbondCache& hbond) {
  const int nr = q::nr;
  std::vector<std::array<int, 2>> partner(nr + 2, {0, 0});
  auto add_bridge = [&](int i, int j) {
    for (int& slot : partner[i])
      if (slot == 0) {
        slot = j;
        return;
      }
    wrnmsg("More than two bridges for " + strp(q::rnam(i).padded()) + " " + strp(trim(q::rnum(i).str())) +
           ".");
  };
  auto test = [&](int i, int j) {
    if (((1 < i && i < nr) && hbond(i - 1, j) && hbond(j, i + 1)) ||
        ((1 < j && j < nr) && hbond(j - 1, i) && hbond(i, j + 1)))
      add_bridge(i, j);
    if ((hbond(i, j) && hbond(j, i)) ||
        ((1 < i && i < nr && 1 < j && j < nr) && hbond(i - 1, j + 1) && hbond(j - 1, i + 1)))
      add_bridge(i, -j);
  };
  if (hbond.all()) {
    for (int i = 1; i < nr; ++i)
      for (int j = i + 1; j <= nr; ++j) test(i, j);
    return partner;
  }
  // Each of the four patterns needs hbond(i - 1, j), hbond(j - 1, i),
  // hbond(i, j) or hbond(i - 1, j + 1): the residues j of the close pairs
  // of i - 1 and i are all that can make a bridge with i, with the
  // residues next to those paired with every residue (and all residues
  // when i - 1 or i is one of them).
  std::vector<int> cand;
  for (int i = 1; i < nr; ++i) {
    if ((i > 1 && hbond.wild_c(i - 1)) || hbond.wild_c(i) || hbond.wild_n(i)) {
      for (int j = i + 1; j <= nr; ++j) test(i, j);
      continue;
    }
    cand.clear();
    for (const int x : hbond.wild_cs()) cand.push_back(x + 1);
    for (const int y : hbond.wild_ns()) {
      cand.push_back(y);
      cand.push_back(y - 1);
    }
    if (i > 1)
      for (const int y : hbond.partners_of(i - 1)) {
        cand.push_back(y);
        cand.push_back(y - 1);
      }
    for (const int y : hbond.partners_of(i)) cand.push_back(y);
    for (const int x : hbond.partners_to(i)) cand.push_back(x + 1);
    std::sort(cand.begin(), cand.end());
    cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
    for (const int j : cand)
      if (j > i && j <= nr) test(i, j);
  }
  return partner;
}

// Ladders of consecutive bridges (the partners are used up).
std::vector<Ladder> ladders(std::vector<std::array<int, 2>>& partner) {
  const int nr = q::nr;
  std::vector<Ladder> lad;
  for (int i = 1; i <= nr; ++i) {
    for (int sl = 0; sl < 2; ++sl) {
      const int b = partner[i][sl];
      if (b == 0) continue;
      partner[i][sl] = 0;
      Ladder l{i, i, std::abs(b), std::abs(b), b > 0 ? 1 : -1, 0, {}};
      int ci = i, cj = std::abs(b);
      for (;;) {
        const int ni = ci + 1, nj = cj + l.type;
        if (ni > nr || nj < 1 || nj > nr) break;
        int hit = -1;
        for (int t = 0; t < 2; ++t)
          if (partner[ni][t] != 0 && std::abs(partner[ni][t]) == nj) {
            hit = t;
            break;
          }
        if (hit < 0) break;
        partner[ni][hit] = 0;
        ci = ni;
        cj = nj;
      }
      l.i2 = ci;
      l.j1 = std::min(std::abs(b), cj);
      l.j2 = std::max(std::abs(b), cj);
      lad.push_back(l);
    }
  }
  return lad;
}

// Bulges join ladders of one type with small gaps.
void join_bulges(std::vector<Ladder>& lad) {
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t k = 0; k + 1 < lad.size(); ++k) {
      Ladder& a = lad[k];
      const Ladder& b = lad[k + 1];
      if (a.type != b.type) continue;
      const int gi = b.i1 - a.i2 - 1;
      int dj = b.j1 - a.j2;
      if (dj < 0) dj = a.j1 - b.j2;
      if (!((gi >= 0 && gi <= 1 && dj >= 1 && dj <= 5) || (gi >= 0 && gi <= 4 && dj >= 1 && dj <= 2)))
        continue;
      for (int r = a.i2 + 1; r < b.i1; ++r) a.bulge.push_back(r);
      if (b.j1 > a.j2) {
        for (int r = a.j2 + 1; r < b.j1; ++r) a.bulge.push_back(r);
      } else {
        for (int r = b.j2 + 1; r < a.j1; ++r) a.bulge.push_back(r);
      }
      a.bulge.insert(a.bulge.end(), b.bulge.begin(), b.bulge.end());
      a.i1 = std::min(a.i1, b.i1);
      a.i2 = std::max(a.i2, b.i2);
      a.j1 = std::min(a.j1, b.j1);
      a.j2 = std::max(a.j2, b.j2);
      lad.erase(lad.begin() + static_cast<long>(k) + 1);
      merged = true;
    }
  }
}

// Sheets: ladders that share residues; their letters into sheet.
void sheets(std::vector<Ladder>& lad, std::string& sheet) {
  int nsheet = 0;
  for (std::size_t k = 0; k < lad.size(); ++k) {
    if (lad[k].sheet != 0) continue;
    lad[k].sheet = ++nsheet;
    for (bool grown = true; grown;) {
      grown = false;
      for (auto& l : lad) {
        if (l.sheet != 0) continue;
        for (const auto& m : lad)
          if (m.sheet == nsheet && ladders_touch(m, l)) {
            l.sheet = nsheet;
            grown = true;
            break;
          }
      }
    }
  }
  for (const auto& l : lad) {
    const char s = static_cast<char>('A' + (l.sheet - 1) % 26);
    for (int r = l.i1; r <= l.i2; ++r) sheet[r - 1] = s;
    for (int r = l.j1; r <= l.j2; ++r) sheet[r - 1] = s;
  }
}

// Bridge lines: ladder letters by sheet, bulges "-".
void bridge_lines(const std::vector<Ladder>& lad, int mode, SsStrings& out) {
  const int nl = static_cast<int>(lad.size());
  if (nl == 0) return;
  Array2<int> keys(2, nl);
  Array<int> perm(1, nl);
  for (int k = 1; k <= nl; ++k) {
    keys(1, k) = lad[k - 1].sheet;
    keys(2, k) = k;
    perm(k) = k;
  }
  isort2(keys, perm, nl, 0);
  for (int qn = 0; qn < nl; ++qn) {
    const Ladder& l = lad[perm(qn + 1) - 1];
    char ch = static_cast<char>('A' + qn % 26);
    if (l.type > 0) ch = static_cast<char>(ch - 'A' + 'a');
    for (int strand = 0; strand < 2; ++strand) {
      const int from = strand == 0 ? l.i1 : l.j1, to = strand == 0 ? l.i2 : l.j2;
      std::string* target = &out.bridge[0];
      if (!blank_over(out.bridge[0], from, to)) {
        target = &out.bridge[1];
        if (!blank_over(out.bridge[1], from, to) && mode != ss_psipred) wrnmsg("Overlapping ladders.");
      }
      for (int r = from; r <= to; ++r) {
        const bool bulge = std::find(l.bulge.begin(), l.bulge.end(), r) != l.bulge.end();
        (*target)[r - 1] = bulge && mode != ss_classic ? '-' : ch;
      }
    }
  }
}

// Chirality of the CA trace.
void chirality(const std::vector<int>& atca, std::string& chir) {
  const int nr = q::nr;
  for (int i = 2; i <= nr - 2; ++i) {
    if (!atca[i - 1] || !atca[i] || !atca[i + 1] || !atca[i + 2]) continue;
    int count = 0;
    for (int k = 1; k <= q::nsstr; ++k) {
      const long s = q::isstr(k);
      if (tor(position(atca[i - 1], s), position(atca[i], s), position(atca[i + 1], s),
              position(atca[i + 2], s)) > 0.0)
        ++count;
    }
    chir[i - 1] = count >= 0.5f * static_cast<float>(q::nsstr) ? '+' : '-';
  }
}

// Bends of the CA trace into bend.
void bends(const std::vector<int>& atca, int nmin, int mode, std::string& bend) {
  const int nr = q::nr;
  for (int i = 3; i <= nr - 2; ++i) {
    if (!atca[i - 2] || !atca[i - 1] || !atca[i] || !atca[i + 1] || !atca[i + 2]) continue;
    int count = 0;
    for (int k = 1; k <= q::nsstr; ++k) {
      const long s = q::isstr(k);
      const Vec3 p0 = position(atca[i - 2], s), p1 = position(atca[i], s), p2 = position(atca[i + 2], s);
      double ab = 0.0, aa2 = 0.0, bb2 = 0.0;
      for (int x = 0; x < 3; ++x) {
        const double u = p1[x] - p0[x], v = p2[x] - p1[x];
        ab += u * v;
        aa2 += u * u;
        bb2 += v * v;
      }
      if (ab < std::sqrt(aa2) * std::sqrt(bb2) * 0.3420201433256688) ++count;
    }
    if (count >= nmin) bend[i - 1] = mode == ss_classic ? 'S' : 's';
  }
}

// n-turns.
void turns(HbondCache& hbond, SsStrings& out) {
  const int nr = q::nr;
  for (int n = 3; n <= 5; ++n) {
    std::string& t = out.turn[n - 3];
    for (int i = 1; i + n <= nr; ++i) {
      if (!hbond(i, i + n)) continue;
      t[i - 1] = t[i - 1] == '<' ? 'X' : '>';
      for (int r = i + 1; r <= i + n - 1; ++r)
        if (t[r - 1] == ' ') t[r - 1] = static_cast<char>('0' + n);
      t[i + n - 1] = t[i + n - 1] == '>' ? 'X' : '<';
    }
  }
}

// Helices from two consecutive n-turns; H over G over I.
std::string helices(const SsStrings& out) {
  const int nr = q::nr;
  std::string helix(static_cast<std::size_t>(nr), ' ');
  for (const int n : {5, 3, 4}) {
    const std::string& t = out.turn[n - 3];
    const char h = n == 5 ? 'I' : n == 3 ? 'G' : 'H';
    for (int i = 2; i <= nr; ++i) {
      const bool start = (t[i - 2] == '>' || t[i - 2] == 'X') && (t[i - 1] == '>' || t[i - 1] == 'X');
      if (!start) continue;
      for (int r = i; r <= std::min(nr, i + n - 1); ++r) helix[r - 1] = h;
    }
  }
  return helix;
}

// Summary, later rules overwriting earlier ones.
void summary(const std::string& bend, const std::string& helix, int mode, SsStrings& out) {
  const int nr = q::nr;
  std::string& sum = out.summary;
  for (int r = 1; r <= nr; ++r) {
    char ch = ' ';
    if (bend[r - 1] != ' ') ch = bend[r - 1];
    for (int n = 3; n <= 5; ++n)
      if (out.turn[n - 3][r - 1] == '0' + n) ch = mode == ss_classic ? 'T' : 't';
    if (helix[r - 1] == 'I' || helix[r - 1] == 'G') ch = helix[r - 1];
    const char sl = out.sheet[r - 1];
    if (sl != ' ') {
      ch = 'B';
      if ((r > 1 && out.sheet[r - 2] == sl) || (r < nr && out.sheet[r] == sl)) ch = 'E';
    }
    if (helix[r - 1] == 'H') ch = 'H';
    sum[r - 1] = ch;
  }
  if (mode == ss_simple) translt_psi("GIBE", "35bB", sum);
  if (mode == ss_psipred) translt_psi(" tT35bBHEIGsS", "CCCHCEEHECHCC", sum);
}

}  // namespace

void dssp(int nmin, int mode, SsStrings& out) {
  if (q::nsstr == 0) {
    errmsg("No structures selected.");
    return;
  }
  const int nr = q::nr;
  const std::string blank(static_cast<std::size_t>(nr), ' ');
  out.sheet = out.bridge[0] = out.bridge[1] = out.chirality = out.summary = blank;
  out.turn[0] = out.turn[1] = out.turn[2] = blank;

  Backbone bb;
  if (!backbone(mode != ss_psipred, bb)) return;
  const Display d = display_positions(bb);
  const std::string ruler = residue_ruler(d);
  const bool classic = mode == ss_classic || mode == ss_normal;
  const bool printing = mode >= ss_classic && mode <= ss_simple;
  if (mode != ss_psipred && printing) show(std::string(11, ' '), ruler);

  HbondCache hbond(bb.atc, bb.atn, nmin);
  std::vector<std::array<int, 2>> partner = bridge_partners(hbond);
  std::vector<Ladder> lad = ladders(partner);
  join_bulges(lad);
  sheets(lad, out.sheet);
  auto shown = [&](const std::string& text) { return classic || (mode == ss_simple && !trim(text).empty()); };
  if (printing && shown(d.line(out.sheet))) show("Sheet    : ", d.line(out.sheet));
  bridge_lines(lad, mode, out);
  if (printing && shown(d.line(out.bridge[1]))) show("Bridge2  : ", d.line(out.bridge[1]));
  if (printing && shown(d.line(out.bridge[0]))) show("Bridge1  : ", d.line(out.bridge[0]));

  if (classic || mode == ss_compute) chirality(bb.atca, out.chirality);
  if (classic && printing) show("Chirality: ", d.line(out.chirality));
  std::string bend = blank;
  if (classic) {
    bends(bb.atca, nmin, mode, bend);
    show("Bend     : ", d.line(bend));
  }

  turns(hbond, out);
  for (int n = 5; n >= 3; --n) {
    const std::string t = d.line(out.turn[n - 3]);
    if (printing && shown(t)) show(std::string(1, static_cast<char>('0' + n)) + "-turn   : ", t);
  }
  const std::string helix = helices(out);
  summary(bend, helix, mode, out);

  if (mode == ss_classic || mode == ss_normal || mode == ss_simple) {
    show("Summary  : ", d.line(out.summary));
    show("Sequence : ", d.seq);
    show(std::string(11, ' '), ruler);
  } else if (mode == ss_psipred) {
    putlin(2, strp(d.line(out.summary)));
  }
}

}  // namespace quarn
