// Storage routines of the peak entries and peak lists (quarndata_peaks.h).
// The resize rule is that of restraint_store.h; no routine changes npeaks
// or npkl.
#pragma once

#include <memory>

namespace quarn {

// Peak entries to n with extra room e, with the residue groups of the
// expected-peak module and the saved peak selections. With e > 0 the arrays
// are kept while they hold n entries, else grow to n + max(e, n/2) entries
// (geometric growth for entries appended one by one).
void alopik(int n, int e);
// The number of entries every array of alopik holds (0 when one is not
// allocated): alopik(n, e) with e > 0 and n <= pikcap() changes nothing.
int pikcap();
// Entry i to its defaults (the picking-quality values are left alone).
void inipik(int i);
// Entry i into entry j (not the picking-quality values).
void coppik(int i, int j);
// True when entry e counts as an assignment: its dimensions 1 and 2 both
// assigned, or dimension 1 for an entry of a one-dimensional list (with
// reference, the reference assignment iparef instead of ipa).
bool assigned_entry(int e, bool reference = false);

// Per-list arrays to exactly npkl lists and na atoms. When npkl has grown,
// the new last list takes the tolerances, calibration factors and the
// whole shift list of the previous last list, or, for the first list, the
// empty values (shifts 999.0).
void alopkl();

// True when per-list slots a and b hold the same shift values and
// deviations for every atom (a peak list's copy of another's shift list).
bool same_shift_values(int a, int b);

// Makes sure that every per-list array has list 1 (also when no peak list
// exists, for shifts set without a shift list), without changing the
// number of peak lists; shifts already in column 1 stay.
void shifts_list1();

// A copy of the whole peak store (entries, lists with their shift lists,
// the residue groups and saved selections of the entries), taken when it
// is made; restore() puts it back. For a command that replaces the peaks
// and must leave them as they were when it fails.
class PeakStoreCopy {
 public:
  PeakStoreCopy();
  ~PeakStoreCopy();
  void restore() const;

 private:
  struct Arrays;
  std::unique_ptr<Arrays> saved_;
};

}  // namespace quarn
