// Central data of the program: the molecule, structures, restraints, peaks
// and the settings of the calculations. One copy per process.
//
// Each kind of item is a set of parallel arrays indexed by the item number
// (from 1 unless stated otherwise) with a 32-bit count of valid items; the
// arrays may hold spare room beyond the count. The arrays of each kind live
// in their own header, all in this namespace:
//   quarndata_restraints.h   distance, angle, coupling, RDC and PCS restraints
//   quarndata_peaks.h        peak entries, peak lists and their shift lists
//   quarndata_structures.h   the structure store (slot 0 = current structure)
//   quarndata_molecule.h     residues, atoms and dihedral angles
//   quarndata_library.h      the residue library
//   quarndata_settings.h     the settings of the target function
// Their storage routines (resize, initialise one, copy one) are in
// restraint_store.h, peak_store.h, structure_store.h and library_store.h;
// a resize never changes a count, the caller sets it.
//
// Markers (values with a fixed meaning in the arrays):
//   999.0                      no chemical shift
//   widen(999.9f)              undefined peak position (999.9000244140625)
//   999999                     peak number of a fresh peak entry
//   9999999                    unset atom of a distance restraint
//   widen(99999.9f)            bound of a fresh distance restraint
//   widen(1.0e20f)             no cap of a distance restraint
//   1.0e10                     no upper limit of a peak; undefined coordinate
//                              (magnitude 1.0e8 or more counts as undefined)
//   -1.0                       no target-function value of a structure slot
#pragma once

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"
#include "support/single_precision.h"

namespace quarn::quarndata {

// The system's random seed, passed by reference to the random-number
// routines; mirrored by the language variable "seed".
inline std::int32_t iseed = 3771;

// Marker values shared by the stores and their users.
inline constexpr double no_shift = 999.0;
inline constexpr double undefined_ppm = widen(999.9f);
inline constexpr int fresh_peak_number = 999999;
inline constexpr int unset_atom = 9999999;
inline constexpr double fresh_bound = widen(99999.9f);
inline constexpr double no_cap = widen(1.0e20f);
inline constexpr double no_upper_limit = 1.0e10;
// Peak height of an entry that has none (quarndata_peaks.h: height).
inline constexpr double no_height = 1.0e30;
inline constexpr double undefined_coordinate = 1.0e10;
// A coordinate of this magnitude or more marks an undefined position.
inline constexpr double undefined_coordinate_limit = 1.0e8;
inline constexpr double no_target = -1.0;

// Size of the molecule: residues, atoms (pseudo atoms included) and
// dihedral angles; nr < 1 means that no molecule is present.
inline std::int32_t nr = 0;
inline std::int32_t na = 0;
inline std::int32_t nd = 0;
// Rotatable dihedral angles (placed first in the angle arrays).
inline std::int32_t ndfree = 0;
// Molecules of a multimer (1 for a single chain).
inline std::int32_t nmol = 1;

// Current target-function level and the largest residue span in one chain.
inline std::int32_t level = 0;
inline std::int32_t leveli = 0;
// Number of items chosen by the last selection.
inline std::int32_t nsel = 0;
// Status of the latest allocation or deallocation (0 = success).
inline std::int32_t im = 0;
// The library directory.
inline Str<200> libdir;

// Element symbols in order of atomic number, elnam(1) = "H" to
// elnam(110) = "Ds" (two-character fields: one-letter symbols end in a
// blank, which the canonical form drops).
inline const Array<Str<2>> elnam = [] {
  static const char* const symbols[] = {
      "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
      "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni",
      "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo",
      "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba",
      "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
      "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
      "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf",
      "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds"};
  Array<Str<2>> a(110);
  for (long k = 1; k <= 110; ++k) a(k) = symbols[k - 1];
  return a;
}();

}  // namespace quarn::quarndata

#include "data/quarndata_peaks.h"
#include "data/quarndata_restraints.h"
#include "data/quarndata_structures.h"
#include "data/quarndata_dynamics.h"
#include "data/quarndata_molecule.h"
#include "data/quarndata_library.h"
#include "data/quarndata_settings.h"

namespace quarn::quarndata {

// The position (x, y, z) is defined: every component is below the
// undefined-coordinate limit in magnitude (a component that is not a number
// is undefined too). The one test of "is this atom placed" for every caller,
// whether the position was marked undefined in x alone or in all three.
inline bool coordinate_defined(double x, double y, double z) {
  return std::fabs(x) < undefined_coordinate_limit && std::fabs(y) < undefined_coordinate_limit &&
         std::fabs(z) < undefined_coordinate_limit;
}
// The same for column c of the structure store's coordinates coo (atom a
// of slot s is column na * s + a).
inline bool atom_defined(long c) { return coordinate_defined(coo(1, c), coo(2, c), coo(3, c)); }
// The mean of the coordinates of pseudo atom p's members in the block of
// structure columns starting after e (0: the current structure), where a
// pseudo atom stands; false when p has no members or one of them has no
// coordinates (mean is then unchanged).
inline bool pseudo_atom_mean(int p, long e, double mean[3]) {
  const int m = nqa1(p);
  if (m < 1) return false;
  double s[3] = {0.0, 0.0, 0.0};
  for (int k = 1; k <= m; ++k) {
    const long a = e + iqa(k, p);
    if (!atom_defined(a)) return false;
    for (int c = 0; c < 3; ++c) s[c] += coo(c + 1, a);
  }
  for (int c = 0; c < 3; ++c) mean[c] = s[c] / m;
  return true;
}
// Entry a (1 .. na; entry 0 unused): atom a is placed in structure slot
// `slot`.
inline std::vector<bool> placed_in_structure(int slot) {
  std::vector<bool> placed(static_cast<std::size_t>(na > 0 ? na : 0) + 1, true);
  const long base = static_cast<long>(na) * slot;
  for (int a = 1; a <= na; ++a) placed[static_cast<std::size_t>(a)] = atom_defined(base + a);
  return placed;
}
// Entry a (1 .. na; entry 0 unused): atom a is placed in every selected
// structure, so that a measure over the bundle can take it.
inline std::vector<bool> placed_in_selected_structures() {
  std::vector<bool> placed(static_cast<std::size_t>(na > 0 ? na : 0) + 1, true);
  for (int s = 1; s <= nsstr; ++s) {
    const std::vector<bool> here = placed_in_structure(isstr(s));
    for (int a = 1; a <= na; ++a)
      if (!here[static_cast<std::size_t>(a)]) placed[static_cast<std::size_t>(a)] = false;
  }
  return placed;
}
// placed_in_selected_structures() where a selected structure lacks an
// atom, else empty: the measures over a complete bundle (distab_placed)
// need not look at its atoms one by one.
inline std::vector<bool> placed_where_incomplete() {
  std::vector<bool> placed = placed_in_selected_structures();
  if (std::find(placed.begin() + 1, placed.end(), false) == placed.end()) placed.clear();
  return placed;
}

// Entry numbers for atoms that get a new entry in shift list 1: atom a
// takes its own number, or one above the largest in use when another atom
// holds that one; when the largest is the largest integer (a file may
// number an entry so), the smallest number not in use. The numbers in use
// are kept in a set, so that numbering many atoms does not scan the list
// for each.
class NewShiftEntries {
 public:
  NewShiftEntries() {
    for (int b = 1; b <= na; ++b)
      if (iprot(b, 1) > 0) {
        used_.insert(iprot(b, 1));
        largest_ = std::max(largest_, iprot(b, 1));
      }
  }
  // The number for atom a, counted in use from now on.
  int give(int a) {
    int e = a;
    if (used_.count(a) != 0) {
      if (largest_ < std::numeric_limits<int>::max()) {
        e = largest_ + 1;
      } else {
        while (used_.count(free_) != 0) ++free_;
        e = free_;
      }
    }
    used_.insert(e);
    largest_ = std::max(largest_, e);
    return e;
  }

 private:
  std::unordered_set<int> used_;
  int largest_ = 0;
  int free_ = 1;  // no number below it is free
};

// Sets the counts of every kind that the full data reset empties to 0:
// restraints of all kinds and their tensors, peak entries, peak lists and
// selected structures. The reset calls it after emptying the stores, so
// that no count is left pointing past the emptied arrays.
inline void zero_data_counts() {
  ndco = 0;
  ndcl = 0;
  indcap = false;
  indpop = false;
  naco = 0;
  ncco = 0;
  nrdc = 0;
  npcs = 0;
  ncsa = 0;
  ntensor = 0;
  nrten = 0;
  npten = 0;
  npeaks = 0;
  ncu = 0;
  npkl = 0;
  nsstr = 0;
}

}  // namespace quarn::quarndata
