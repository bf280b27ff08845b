// Storage routines of the residue library (data/quarndata_library.h) and of
// the spectrum-type table that is sized with it.
#pragma once

#include <memory>

namespace quarn {

// Resizes every library array to exactly the given sizes, keeping the
// entries within the kept sizes, then resizes spectradata::spec to nspec
// records (dropped types release their transfer paths).
void alolib(int nattyp, int naa, int maxdih, int maxat, int nspec);

// Copies residue type i into residue type j (entries of j beyond the
// counts of i keep their values).
void copaa(int i, int j);

// A copy of the whole library (counts, arrays, spectrum types), taken
// before an operation that may fail and put back when it did.
struct LibrarySnapshot;
struct LibrarySnapshotDeleter {
  void operator()(LibrarySnapshot* p) const;
};
using LibraryCopy = std::unique_ptr<LibrarySnapshot, LibrarySnapshotDeleter>;
LibraryCopy save_library();
void restore_library(LibraryCopy copy);

}  // namespace quarn
