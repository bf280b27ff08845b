// Expected-peak module: the spectrum types with their magnetization-transfer
// paths (filled from the residue library's SPECTRUM sections) and the store
// of expected peaks.
#pragma once

#include <cstdint>
#include <vector>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::spectradata {

// Successor list of one path position (ids of positions, in path-line order).
using idlist = std::vector<int>;

// Transfer path: a small tree of atom positions 1..npos.
struct transfer_path {
  double prob = 0.0;        // probability of the path
  std::int32_t npos = 0;    // number of atom positions
  Array<Str<6>> atyp;       // atom-type pattern per position
  Array<idlist> succ;       // positions that directly follow each position
  Array2<int> brack;        // (1,k) 1: branch opens at k; (2,k) branches closed after k
  std::int32_t noefrom = 0; // position before the through-space step (0: none)
  std::int32_t noeto = 0;   // position after the through-space step (0: none)
  double noedist = 6.0;     // distance limit of the through-space step
  Array<int> dimpos;        // position observed in each spectrum dimension
};

// Spectrum type.
struct spectrum_type {
  Str<200> name;                                  // empty in a fresh record
  std::int32_t ndim = 0;                          // 2..8
  Array<Str<6>> dimnam = Array<Str<6>>(1, 8);     // dimension names
  std::int32_t npath = 0;
  Array<transfer_path> paths;                     // 1..npath
  bool hasnoe = false;                            // a path has a through-space step
};

// Expected-peak list: a consecutive block of expik ending at last.
struct exppeak_list {
  std::int32_t last = 0;
  Str<200> name;
  std::int32_t ispec = 0;
};

// Expected peak.
struct expected_peak {
  std::int32_t list = 0;
  Array<int> atoms = Array<int>(1, 8);  // atom per dimension, 0 beyond ndim
  std::int32_t ndim = 0;
  double prob = 0.0;
  double obsprob = 1.0;
  double imp = 1.0;
  double dist = -1.0;
  std::int32_t ipath = 0;
  std::int32_t call = 0;
  std::int32_t ipeak = 0;
};

inline Array<spectrum_type> spec;      // 1..nspec
inline std::int32_t nspec = 0;
inline Array<exppeak_list> explists;   // 1..nplists
inline std::int32_t nplists = 0;
inline Array<expected_peak> expik;     // 1..nexp
inline std::int32_t nexp = 0;
inline Array<idlist> noes;             // per atom, only while one path is expanded
inline Array<bool> qasel;              // per atom: represented by its pseudo atom
inline Array<double> pobs;             // per atom observation probability
inline Array2<int> resgroup;           // (8, peak entry) residue group, 0 none

// Prepares a path record for n positions in a spectrum type of m dimensions.
void new_path(transfer_path& p, int n, int m);
// Frees the arrays of a path record (each only when allocated).
void del_path(transfer_path& p);
// Releases the paths of spectrum type i (name and counts stay).
void del_spec(int i);
// Empties the expected-peak store.
void del_exppeaks();
// Frees the expected-peak store and the per-atom and per-peak arrays.
void del_exppeakdata();
// Frees the through-space partner lists.
void del_noes();

}  // namespace quarn::spectradata
