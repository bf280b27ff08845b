// Identity restraints (equal equivalent dihedral angles) and symmetry
// restraints (equal distances between equivalent atom pairs) of a multimer:
// the actions identity and symdist of the command molecules.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "calc/descriptors.h"
#include "calc/restraint_violations.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "molecule/molecules_command.h"
#include "molecule/selection.h"
#include "support/allocation.h"
#include "support/random.h"
#include "support/sorting.h"

namespace quarn {

namespace q = quarndata;

void molecules_identity(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, "selection=*= cyclic append");
  if (haverr()) return;
  Array<bool> sel;
  getsel("selection", 2, sel);
  if (haverr()) return;
  const bool cyclic = option("cyclic");
  if (!option("append")) q::nide = 0;
  const int before = q::nide;
  const int nmol = q::nmol;
  const bool tables = q::idsym.allocated() && q::idsym.ubound(2) >= nmol && q::irmol.allocated();
  for (int d = 1; d <= q::ndfree && tables; ++d) {
    if (!sel(d)) continue;
    const int m = q::irmol(q::idr(d));
    for (int k = 1; k <= nmol; ++k) {
      const int e = q::idsym(d, k);
      if (e <= d || !sel(e)) continue;
      const int me = q::irmol(q::idr(e));
      if (cyclic && me != m + 1 && !(m == 1 && me == nmol)) continue;
      ++q::nide;
      ialo2(q::ided, 2, q::nide, 0, 1000);
      ralo(q::diviol, q::nide, 1000);
      q::ided(1, q::nide) = d;
      q::ided(2, q::nide) = e;
    }
  }
  ialo2(q::ided, 2, q::nide, 0, 0);
  ralo(q::diviol, q::nide, 0);
  if (inflev() >= 4 && q::nide > before) {
    putlin(4, "Identity restraints for torsion angle pairs:");
    for (int i = before + 1; i <= q::nide; ++i)
      putlin(4, ddescr(q::ided(1, i)) + "  =  " + std::string(trimr(ddescr(q::ided(2, i)))));
  }
  putlin(2, plural(q::nide - before, "identity restraint") + " created.");
}

namespace {

using Column = std::array<int, 4>;

// The restraint of the two atom pairs (a, b) and (c, d), a < b, c < d: the
// lower pair first.
Column column_of(int a, int b, int c, int d) {
  if (a < c || (a == c && d > b)) return {a, b, c, d};
  return {c, d, a, b};
}

// Collects the symmetry restraints of atom pairs of the two selections.
// Each restraint joins two atom pairs and can be met from either; it is
// kept only where it is met first: from the lower pair, or from the higher
// one when the lower pair does not lead back to it. The result holds no
// column twice.
class SymdistCollector {
 public:
  SymdistCollector(const Array<bool>& first, const Array<bool>& second) : first_(first), second_(second) {
    for (int i = 1; i <= q::nmol; ++i)
      for (int j = 1; j <= q::nmol; ++j)
        if (q::ipp(i, j) != 0) classes_[q::ipp(i, j)].emplace_back(i, j);
  }

  void collect(std::vector<Column>& out) {
    std::vector<Column> images;
    for (int a = 1; a <= q::na; ++a) {
      if (q::iamol(a) < 1 || !(first_(a) || second_(a))) continue;
      for (int b = a + 1; b <= q::na; ++b) {
        if (!visited(a, b)) continue;
        images.clear();
        for (const auto& [i, j] : pairs(a, b)) {
          const int a2 = q::iasym(a, i), b2 = q::iasym(b, j);
          if (a2 < 1 || b2 < 1) {
            ++skipped;
            continue;
          }
          const int lo = std::min(a2, b2), hi = std::max(a2, b2);
          if (lo == hi || (lo == a && hi == b)) continue;
          // Met from (lo, hi) as well when that pair is lower and leads back.
          if ((lo < a || (lo == a && hi < b)) && leads_to(lo, hi, a, b)) continue;
          images.push_back(column_of(a, b, lo, hi));
        }
        std::sort(images.begin(), images.end());
        images.erase(std::unique(images.begin(), images.end()), images.end());
        out.insert(out.end(), images.begin(), images.end());
      }
    }
  }

  int skipped = 0;  // images with an atom without equivalent

 private:
  // The pair (a, b), a < b, is looked at: its atoms are selected crosswise
  // and lie in molecules of a pair with a class.
  bool visited(int a, int b) const {
    if (!((first_(a) && second_(b)) || (second_(a) && first_(b)))) return false;
    const int ma = q::iamol(a), mb = q::iamol(b);
    return ma >= 1 && mb >= 1 && q::ipp(ma, mb) != 0;
  }

  const std::vector<std::pair<int, int>>& pairs(int a, int b) const {
    static const std::vector<std::pair<int, int>> none;
    const auto it = classes_.find(q::ipp(q::iamol(a), q::iamol(b)));
    return it == classes_.end() ? none : it->second;
  }

  // True when the pair (c, d) is looked at and maps onto (a, b).
  bool leads_to(int c, int d, int a, int b) const {
    if (!visited(c, d)) return false;
    for (const auto& [i, j] : pairs(c, d)) {
      const int c2 = q::iasym(c, i), d2 = q::iasym(d, j);
      if (c2 >= 1 && d2 >= 1 && std::min(c2, d2) == a && std::max(c2, d2) == b) return true;
    }
    return false;
  }

  const Array<bool>& first_;
  const Array<bool>& second_;
  std::map<int, std::vector<std::pair<int, int>>> classes_;
};

}  // namespace

void molecules_symdist(Array<Str<1000>>& params, int& nparam) {
  Array<bool> first, second;
  if (!parse_pair_selections(params, nparam, "first=* second=* number=@i=100000 append", first, second)) return;
  const int number = iparam("number");
  if (!option("append")) q::nsyd = 0;
  const int before = q::nsyd;

  std::vector<Column> old;
  old.reserve(static_cast<std::size_t>(before));
  for (int k = 1; k <= before; ++k) old.push_back({q::isyda(1, k), q::isyda(2, k), q::isyda(3, k), q::isyda(4, k)});
  std::sort(old.begin(), old.end());
  old.erase(std::unique(old.begin(), old.end()), old.end());

  std::vector<Column> added;
  int skipped = 0;
  if (q::nmol >= 2 && q::iasym.allocated() && q::iasym.ubound(2) >= q::nmol) {
    SymdistCollector collector(first, second);
    collector.collect(added);
    skipped = collector.skipped;
  }
  std::sort(added.begin(), added.end());
  // New columns only; those already held stay where they are.
  std::vector<Column> fresh;
  std::set_difference(added.begin(), added.end(), old.begin(), old.end(), std::back_inserter(fresh));
  const int n = static_cast<int>(fresh.size());
  if (n > std::max(number, 0)) {
    Array<double> x(1, n);
    Array<int> perm(1, n);
    for (int k = 1; k <= n; ++k) x(k) = ran1(q::iseed);
    rsort(x, perm, n, 0);
    std::vector<Column> kept;
    for (int k = 1; k <= n; ++k)
      if (perm(k) <= number) kept.push_back(fresh[static_cast<std::size_t>(k - 1)]);
    fresh.swap(kept);
  }
  std::vector<Column> all;
  std::merge(old.begin(), old.end(), fresh.begin(), fresh.end(), std::back_inserter(all));
  q::nsyd = static_cast<int>(all.size());
  q::isyda.allocate(1, 4, 1, q::nsyd);
  for (int k = 1; k <= q::nsyd; ++k)
    for (int c = 1; c <= 4; ++c) q::isyda(c, k) = all[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c - 1)];
  q::dsyd.allocate(1, 2, 1, q::nsyd);
  q::syviol.allocate(1, q::nsyd);
  multimer::warn_skipped(skipped, "atom pair");
  if (inflev() >= 4 && !fresh.empty()) {
    putlin(4, "Restraints for symmetric distance pairs:");
    for (const Column& c : fresh)
      putlin(4, adescr(c[0]) + " - " + adescr(c[1]) + "  =  " + adescr(c[2]) + " - " +
                    std::string(trimr(adescr(c[3]))));
  }
  putlin(2, plural(q::nsyd - before, "symmetric distance restraint") + " created.");
}

}  // namespace quarn
