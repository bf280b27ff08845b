// Restraint analysis actions of the distances command (see
// distance_stats.h).
#include "restraints/distance_stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/geometry.h"
#include "data/quarndata.h"
#include "interpreter/messages.h"
#include "interpreter/options.h"
#include "calc/descriptors.h"
#include "molecule/selection.h"
#include "peaks/entry_commands.h"
#include "data/pointers.h"

namespace quarn {

namespace q = quarndata;

namespace {

using Params = Array<Str<1000>>;

std::string kind_of(int e) {
  const int f = q::indco(e) > 0 ? e : e + q::indco(e);
  return q::dco(f) > 0.0 ? "Upper" : "Lower";
}

// Separation class: 0 intra, 1 short, 2 medium, 3 long.
int separation_class(int s) { return s == 0 ? 0 : s == 1 ? 1 : s <= 5 ? 2 : 3; }

}  // namespace

void distance_calculate_action(Params& params, int& nparam) {
  Array<bool> first, second;
  if (!parse_pair_selections(params, nparam,
                             "first=* second=* levels=@ii=-99999..99999 distance=@rr=0.0..99999.9 ", first, second))
    return;
  int llo = 0, lhi = 0;
  irange("levels", llo, lhi);
  double dlo = 0.0, dhi = 0.0;
  rrange("distance", dlo, dhi);
  Array<double> d(1, std::max(q::nsstr, 1));
  // A pair has a distance only where the selected structures place both
  // atoms (a bundle read without its protons has none for them).
  const std::vector<bool> placed = q::placed_in_selected_structures();
  int listed = 0, unplaced = 0;
  for (int i = 1; i <= q::na; ++i) {
    if (!first(i)) continue;
    for (int j = 1; j <= q::na; ++j) {
      if (!second(j) || !(i < j || !second(i) || !first(j))) continue;
      const int sep = q::iar(j) - q::iar(i);
      if (sep < llo || sep > lhi) continue;
      // The descriptors are registered only for a line that is printed.
      auto pair = [&] { return strn(adescr(i), 14) + " - " + strn(adescr(j), 14); };
      if (q::nsstr < 1) {
        ++listed;
        putlin(2, pair());
        continue;
      }
      if (!placed[static_cast<std::size_t>(i)] || !placed[static_cast<std::size_t>(j)]) {
        ++unplaced;
        continue;
      }
      double mean = 0.0, sd = 0.0, lo = 0.0, hi = 0.0;
      distab(i, j, d, mean, sd, lo, hi);
      if (mean < dlo || mean > dhi) continue;
      std::string marks;
      int inside = 0;
      for (int k = 1; k <= q::nsstr; ++k) {
        const char m = d(k) < dlo ? '-' : d(k) > dhi ? '+' : '*';
        if (m == '*') ++inside;
        if (k <= 200) marks += m;
      }
      ++listed;
      putlin(2, pair() + realf(mean, 7, 2) + " +/-" + realf(sd, 6, 2) + "  (" + realf(lo, 7, 2) +
                    " ..." + realf(hi, 7, 2) + ")" + intn(inside, 4) + "  " + strp(marks));
    }
  }
  if (unplaced > 0)
    wrnmsg(plural(unplaced, "atom pair") + " not listed: atoms without coordinates in the selected structures.");
  putlin(2, plural(listed, "distance") + " listed.");
}

void distance_stat_action(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", 4, q::ndco, flags)) return;
  putlin(2, "Residue    intra short med long");
  std::array<int, 4> total{};
  for (int r = 1; r <= q::nr; ++r) {
    std::array<int, 4> count{};
    for (int e = 1; e <= q::ndco; ++e) {
      if (!flags(e)) continue;
      const int ra = q::iar(q::idcoa(1, e)), rb = q::iar(q::idcoa(2, e));
      if (ra != r && rb != r) continue;
      ++count[static_cast<std::size_t>(separation_class(std::abs(ra - rb)))];
    }
    std::string line = strn(trimr(q::rnam(r).str()), -5) + strn(trimr(q::rnum(r).str()), 5);
    for (int c : count) line += intn(c, 5);
    putlin(4, line);
  }
  for (int e = 1; e <= q::ndco; ++e) {
    if (!flags(e)) continue;
    const int ra = q::iar(q::idcoa(1, e)), rb = q::iar(q::idcoa(2, e));
    ++total[static_cast<std::size_t>(separation_class(std::abs(ra - rb)))];
  }
  putlin(4, "----------------------------");
  std::string line = "Total   ";
  for (int c : total) line += intn(c, 5);
  putlin(2, line);
}

void distance_check_action(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", 4, q::ndco, flags)) return;
  putlin(2, "Distance restraint                     Score");
  // The entries counted by their residue pair and by their atom pair, so
  // that a score looks at the nine neighbouring residue pairs instead of
  // every entry (the terms 1, 1/2 and 1/4 add up exactly in any order).
  const auto key = [](int x, int y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  };
  std::unordered_map<std::uint64_t, int> residue_pairs, atom_pairs;
  for (int f = 1; f <= q::ndco; ++f) {
    const int c = std::min(q::idcoa(1, f), q::idcoa(2, f));
    const int d = std::max(q::idcoa(1, f), q::idcoa(2, f));
    ++residue_pairs[key(std::min(q::iar(c), q::iar(d)), std::max(q::iar(c), q::iar(d)))];
    ++atom_pairs[key(c, d)];
  }
  const auto count = [](const std::unordered_map<std::uint64_t, int>& m, std::uint64_t k) {
    const auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
  };
  for (int e = 1; e <= q::ndco; ++e) {
    if (!flags(e)) continue;
    const int a = std::min(q::idcoa(1, e), q::idcoa(2, e));
    const int b = std::max(q::idcoa(1, e), q::idcoa(2, e));
    const int r1 = std::min(q::iar(a), q::iar(b)), r2 = std::max(q::iar(a), q::iar(b));
    if (r2 - r1 < 3) continue;
    // Entries on the atom pair of e lie in its own residue pair and add
    // nothing.
    double score = -count(atom_pairs, key(a, b));
    for (int du = -1; du <= 1; ++du)
      for (int dv = -1; dv <= 1; ++dv)
        score += count(residue_pairs, key(r1 + du, r2 + dv)) / ((std::abs(du) + 1.0) * (std::abs(dv) + 1.0));
    putlin(2, kind_of(e) + " " + strp(trimr(adescr(a))) + " - " + strp(trimr(adescr(b))) +
                  realf(score, 7, 2));
  }
}

void distance_compare_action(Params& params, int& nparam) {
  Array<bool> flags;
  if (!parse_selection(params, nparam, "selection=*= ", 4, q::ndco, flags)) return;
  std::array<int, 21> h{};
  // Every pair of restraints with equal assignments, by first then second.
  std::vector<std::pair<int, int>> same;
  for (const auto& members : dco_classes(flags))
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j) same.emplace_back(members[i], members[j]);
  std::sort(same.begin(), same.end());
  for (const auto& [s, c] : same) {
    {
      const int a = std::min(q::idcoa(1, s), q::idcoa(2, s));
      const int b = std::max(q::idcoa(1, s), q::idcoa(2, s));
      putlin(4, strn(adescr(a), 14) + " - " + strn(adescr(b), 14) + realf(q::dco(s), 7, 2) +
                    realf(q::dco(c), 7, 2) + " # " + intp(s) + " " + intp(c));
      const double rel = 20.0 * std::fabs(q::dco(s) - q::dco(c)) / std::fabs(q::dco(s));
      // Classes of 5 %: 95 up to 100 % is the last but one, 100 % and more
      // (and an undefined ratio) the last.
      const int k = rel < 20.0 ? static_cast<int>(rel) : 20;
      ++h[static_cast<std::size_t>(k)];
    }
  }
  putlin(2, "----------------------------");
  putlin(2, "Differences in distance bounds:@/");
  putlin(2, "  %%   Number of restraints");
  for (int k = 0; k <= 20; ++k)
    putlin(2, intn(5 * k, 3) + intn(h[static_cast<std::size_t>(k)], 8));
}

}  // namespace quarn
