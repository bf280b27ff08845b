// Set-up of the assign command (see noe_assign.h): its options and the state
// that its steps share (observable atoms, short distances, shift-entry
// counts, molecule-pair representatives), made once per command. Included
// by the units of the command only (noe_assign, noe_assign_*).
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "data/quarndata.h"
#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::noe_assign {

inline std::uint64_t pair_key(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// Option values of one command.
struct Options {
  double alignfactor, matchfactor, violation, distance, probability, delta, quality, e1, e2, confidence,
      supportweight, unassigned;
  int pathlength, prefer, interlo, interhi, link;
  bool noidentical, shortonly, nosafe, changevol;
};

// Everything the stages share.
struct Setup {
  Options o;
  double radius = 0.0;
  std::vector<bool> inuse;           // lists 1..npkl
  Array<bool> observable;            // atoms
  std::vector<int> sa, sb;           // short distances (1-based rows at index k-1)
  std::vector<double> sd;
  std::unordered_map<std::uint64_t, int> shortrow;  // (min, max) -> row
  int maxsep = INT_MIN;
  Array<int> ptr;                    // shift-entry pointer (sortcu)
  Array<int> ncnt;                   // shift-entry count of each atom
  Array2<int> rep;                   // molecule-pair representatives
  Array<bool> noart;                 // artefact-free flags of the old entries
  bool bundle = false;               // distance probability from the structures
  std::vector<bool> placed;          // atoms placed in every selected structure (with bundle; empty: all)
  int nsafe = 0;
  int matched = 0;                   // pairs within the tolerances that reached the shift probability
  std::vector<std::vector<int>> observed;  // per list and dimension 1, 2: the atoms of its element it observes (made when first asked)

  bool uncertain(int a) const { return ncnt(a) == -1 || ncnt(a) >= 2; }
  int short_row(int a, int b) const {
    const auto it = shortrow.find(pair_key(std::min(a, b), std::max(a, b)));
    return it == shortrow.end() ? 0 : it->second;
  }
  int sep(int a, int b) const {
    return std::abs(quarndata::irlev(quarndata::iar(a)) - quarndata::irlev(quarndata::iar(b)));
  }
};

inline bool multimer_atoms(int a1, int a2) {
  namespace q = quarndata;
  return q::nmol >= 2 && q::iamol.allocated() && q::iasym.allocated() && q::ipp.allocated() && q::iamol(a1) > 0 &&
         q::iamol(a2) > 0;
}

// The short distances among the observable atoms (from the structures, or
// from the restraints of weight 0 whose elements a peak list pairs): rows
// sa, sb, sd and their lookup, and the largest sequence separation.
void short_distances(Setup& s);

// The shift-entry pointer and the count of each atom's shift entries (no
// entry: -1 where the shift's uncertainty reaches the option unassigned,
// else -2).
void shift_entry_counts(Setup& s);

// The representative molecule pairs of a multimer.
void molecule_pairs(Setup& s);

// The options of the command into o and the artefact-free flags of the
// store's entries into noart; false after an error.
bool read_options(Array<Str<1000>>& params, int& nparam, Options& o, Array<bool>& noart);

}  // namespace quarn::noe_assign
