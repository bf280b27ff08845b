// The spectrum type of a peak list. A peak list names its spectrum type in
// a short text, its format: the name of a spectrum type of the residue
// library's SPECTRUM sections followed by the names of the list's
// dimensions in the order of the list's columns ("NOESY H1 H2",
// "N15NOESY H2 H1 N2"). pikspc resolves such a text into the type, the
// type dimension held by each column and the nucleus of each dimension.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "support/offset_array.h"

namespace quarn {

// Resolves the format text.
//   ispec  out: index of the spectrum type (1..spectradata::nspec), -1 on
//               failure (error "Illegal peak list format "...).
//   iel    out: element code of each type dimension, iel[j-1] for
//               dimension j (a list's quarndata::ipel column).
//   iperm  out: iperm[k-1] is the type dimension held by column k (a
//               list's quarndata::iperm column).
//   status out, optional: false; true when the text names the type only
//               (the type's own dimension order is then taken, with a
//               warning, and the column order is still to be found).
// On success the first n entries of iel and iperm are set (n the type's
// number of dimensions) and the others are left alone; after a failure
// they may be partly written.
void pikspc(std::string_view text, int& ispec, std::span<int> iel, std::span<int> iperm,
            bool* status = nullptr);

// The number of the library spectrum type named name (the first of that
// name, compared as text); 0 when there is none.
int spectrum_type_number(std::string_view name);

// Element code of the nucleus of dimension j of spectrum type t (the first
// library atom type matching the dimension's atom-type pattern); 0 when
// there is none.
int spectrum_dimension_element(int t, int j);

// Element code of the nucleus of column k of a format text (7 for column 2
// of "N15NOESY H1 N2 H2"); 0 when the text names no library spectrum type
// or no dimension of it in that column. Reports nothing.
int format_column_element(std::string_view text, int k);

// The isotope of an element code as spectra name their axes (1H, 13C, 15N,
// 31P); empty for another element.
std::string element_isotope(int element);

// The 8 entries of column `list` of a per-list array such as
// quarndata::ipel or quarndata::iperm, for pikspc.
inline std::span<int> list_column(Array2<int>& a, int list) { return std::span<int>(&a(1, list), 8); }

}  // namespace quarn
