#include "restraints/distance_multiple.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "data/restraint_store.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "restraints/covalent_bounds.h"

namespace quarn {

namespace q = quarndata;

namespace {

// The atom pairs of a restraint as a sorted list of (lower, higher) atom,
// with the kind of bound in front: equal keys are duplicates.
std::vector<std::int64_t> pair_key(int e) {
  std::vector<std::int64_t> key;
  key.push_back(q::dco(e) > 0.0 ? 1 : 0);
  const std::int64_t n = static_cast<std::int64_t>(q::na) + 1;
  for (int f = e; f < e + q::indco(e); ++f) {
    const std::int64_t a = std::min(q::idcoa(1, f), q::idcoa(2, f));
    const std::int64_t b = std::max(q::idcoa(1, f), q::idcoa(2, f));
    key.push_back(a * n + b);
  }
  std::sort(key.begin() + 1, key.end());
  return key;
}

struct KeyHash {
  std::size_t operator()(const std::vector<std::int64_t>& k) const {
    std::size_t h = k.size();
    for (std::int64_t v : k) h ^= std::hash<std::int64_t>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
  }
};

}  // namespace

void modmul() {
  const int nd = q::ndco;
  if (nd <= 0) return;
  std::vector<int> firsts;
  for (int e = 1; e <= nd; ++e)
    if (q::indco(e) > 0) firsts.push_back(e);
  const int total = static_cast<int>(firsts.size());
  std::vector<bool> present(static_cast<std::size_t>(nd) + 1, false);
  for (int e : firsts) present[static_cast<std::size_t>(e)] = true;

  // Duplicates: of two restraints with the same kind of bound and the same
  // set of atom pairs the one with the larger bound goes (the earlier one
  // on equal bounds). The survivor of each set is remembered by its key.
  std::unordered_map<std::vector<std::int64_t>, int, KeyHash> survivor;
  for (int e : firsts) {
    if (q::dco(e) == 0.0) continue;  // neither kind
    auto [it, fresh] = survivor.try_emplace(pair_key(e), e);
    if (fresh) continue;
    const int other = it->second;
    if (q::dco(e) > q::dco(other)) {
      present[static_cast<std::size_t>(e)] = false;
    } else {
      present[static_cast<std::size_t>(other)] = false;
      it->second = e;
    }
  }

  // Fixed distances and restraints without restriction.
  for (int e : firsts) {
    if (!present[static_cast<std::size_t>(e)]) continue;
    const double b = q::dco(e);
    for (int f = e; f < e + q::indco(e); ++f) {
      const int a1 = q::idcoa(1, f), a2 = q::idcoa(2, f);
      if (!vardis(a1, a2)) {
        present[static_cast<std::size_t>(e)] = false;
        break;
      }
    }
    if (!present[static_cast<std::size_t>(e)]) continue;
    for (int f = e; f < e + q::indco(e); ++f) {
      double dmin = 0.0, dmax = 0.0;
      prange(q::idcoa(1, f), q::idcoa(2, f), dmin, dmax);
      if ((b >= 0.0 && b >= dmax) || (b < 0.0 && dmin >= -b)) {
        present[static_cast<std::size_t>(e)] = false;
        break;
      }
    }
  }

  int k = 0, kept = 0;
  for (int e : firsts) {
    if (!present[static_cast<std::size_t>(e)]) continue;
    ++kept;
    const int n = q::indco(e);
    for (int f = e; f < e + n; ++f) {
      ++k;
      if (f != k) copdco(f, k);
    }
  }
  q::ndco = k;
  putlin(2, plural(total - kept, "distance restraint") + " deleted.");
}

void distance_multiple_action(Array<Str<1000>>& params, int& nparam) {
  quarn::params(params, nparam, " ");
  if (haverr()) return;
  modmul();
}

}  // namespace quarn
