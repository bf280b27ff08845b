// Input levels, the variable and alias stores, and process identity.
//
// Variable store layout: entries 1 .. nlvar(11)-1 are global; each running
// macro level L owns the entries from nlvar(L) up to the next level's first
// (up to nvar for the innermost level). Lookups search from the newest entry
// down, so local variables shadow global ones. The value "NULL" marks a
// variable without value.
#pragma once

#include <string_view>

#include "support/fixed_text.h"
#include "support/offset_array.h"

namespace quarn::vardata {

inline int iunit = 10;                         // input level: 10 terminal, 11..30 macros
inline Array<int> nlvar(10, 30);               // first variable of each level
inline Array<Str<1000>> filnam(10, 30);        // what runs at each level
inline Str<64> extnsn = ".qrn";                // macro-file extension
inline int irank = 0;                          // process number (0 reads input and prints)
inline int npid = 0;                           // process id of process 0 (0 in one-process builds)

inline Array<Str<64>> var;                     // variable names
inline Array<Str<1000>> vardef;                // variable values, paired with var
inline int nvar = 0;

inline Array<Str<64>> alias;                   // alias names, ascending order
inline Array<Str<1000>> alidef;                // alias definitions, paired with alias
inline int nalias = 0;

}  // namespace quarn::vardata

namespace quarn {

// Index of the last entry of names(1..n) equal to name (trailing blanks
// ignored, case-sensitive), searching from n down to 1; 0 when none or n <= 0.
template <class Names>
int ivar(std::string_view name, const Names& names, int n) {
  // The names are held without trailing blanks (Str): the name is trimmed
  // once, not again for every entry, so that a store of tens of thousands
  // of variables is searched at the speed of plain comparisons.
  const std::string_view key = trimr(name);
  for (int i = n; i >= 1; --i)
    if (std::string_view(names(i)) == key) return i;
  return 0;
}

// The variable store (vardata::var / vardata::vardef) and the alias store
// (vardata::alias / vardata::alidef), resized in step by the allocation
// family's 1-D rule. The size test is made on the name array; a new size of
// 0 leaves both arrays unallocated.
void alovar(int n, int extra);
void aloali(int n, int extra);

}  // namespace quarn
