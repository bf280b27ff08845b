// Match score of two peak lists (the "peaks" action match) and what the
// overlay search shares with it: the two resolved lists, the map from
// matched dimensions to list dimensions, the tolerances, the score and the
// best partner of every peak of the first list. The module data outlasts
// one action: the spectrum routines set the settings, run the action and
// read the best partners afterwards.
#pragma once

#include <cstdint>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::peakmatch {

inline Str<1000> diml;                                      // option dimensions: "a+b,c+d"
inline Array<Str<1000>> dims = Array<Str<1000>>(1, 2);      // its two halves
inline Array<Str<1000>> names = Array<Str<1000>>(1, 2);     // the two list names
inline std::int32_t numdim = 0;                             // matched dimensions
inline Array<int> numpkl = Array<int>(1, 2);                // the two peak lists (0: none)
inline Array2<int> ppmlocation;    // (numdim, 2) list dimension (or expected-peak atom slot)
inline Array2<double> tolp;        // (numdim, 2) tolerance in ppm
inline std::int32_t n1 = 0, n2 = 0;                         // store entries of the lists
inline Array2<int> peaknums;       // (2, max(n1, n2)) entry numbers of list 1 and 2
inline std::int32_t maxpossmatch = 0;                       // peaks of the first list
inline double sigma = 1.0;                                  // width factor
inline std::int32_t maxpeaks = 10000;                       // partner-count factor
inline std::int32_t numpeaks = 0;  // peaks of list 1 whose summed overlap exceeds 0.1
inline Array<double> values_maxmatch;  // (n1) largest single overlap
inline Array<int> peaknums_maxmatch;   // (n1) entry of that partner (0: none)

// The action: params(1..nparams) are the parameters after the action word.
void pmatch(Array<Str<1000>>& params, int& nparams);

// Score of the present pair of lists with the second list shifted by
// offsets(1..numdim) ppm, negated (for the simplex minimiser). Sets
// numpeaks, values_maxmatch and peaknums_maxmatch.
double calcrealmatch(const Array<double>& offsets);

// Expected-peak comparison of expected-peak lists 1 and 2.
void calcexpmatch(int& expmatch, int& artexpmatch, int& expref, int& explist);

// Fills ppmlocation from dimnames(numdim, 2); error comes back true (after
// dealloc) when a name is not a dimension of its list's spectrum type.
// With expected the spectrum types are looked up by the names in
// listnames; with checknuclei differing nuclei give a warning.
void checkdimensions(const Array2<Str<1000>>& dimnames, int ndim, const Array<int>& lists,
                     const Array<Str<1000>>& listnames, Array2<int>& location, bool& error,
                     bool checknuclei, bool expected);

// Cuts text at each separator character into parts(1..k+1); parts beyond
// are left as they were. At most n - 1 separators.
void splitstring(std::string_view text, char separator, int n, Array<Str<1000>>& parts);

// Releases ppmlocation, peaknums and tolp.
void dealloc();

// Cuts peaks at its "," into names(1..2), trimmed; false (with the error)
// when it holds more than two names.
bool split_list_names(std::string_view peaks);

// Resolves the two list names of names(1..2) into numpkl (".peaks"
// appended to a name without it; with exactly two lists, blank names mean
// lists 1 and 2). Reports an error and returns false when fewer than two
// lists exist or a name matches no list.
bool resolve_lists();

// Cuts diml into numdim names per list, resolves them (checknuclei as
// above), fills peaknums, maxpossmatch and tolp. False after an error
// (arrays released).
bool prepare_lists(bool checknuclei);

}  // namespace quarn::peakmatch
