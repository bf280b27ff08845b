// Storage routines of the residue library.
#include "data/library_store.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "data/quarndata.h"
#include "data/spectradata.h"
#include "support/allocation.h"

namespace quarn {

namespace {

// Brings the spectrum-type table to nspec records, keeping the first ones.
void alospec(int nspec) {
  using spectradata::spec;
  try {
    // The first call only allocates; a negative nspec is taken as 0.
    if (!spec.allocated()) {
      spec.allocate(1, std::max(nspec, 0));
      return;
    }
    const int k = static_cast<int>(spec.size());
    if (k == nspec) return;
    // Resizing goes through a temporary vector because the table is deallocated in between. Going
    // from 5 to 3 records moves 1..3 out and back and passes 4 and 5 to del_spec; going from 3 to
    // 5 moves all three and drops none.
    const int keep = std::max(std::min(k, nspec), 0);
    std::vector<spectradata::spectrum_type> kept;
    kept.reserve(static_cast<std::size_t>(keep));
    for (int i = 1; i <= keep; ++i) kept.push_back(std::move(spec(i)));
    for (int i = keep + 1; i <= k; ++i) spectradata::del_spec(i);
    spec.deallocate();
    // With nspec below 1 the table stays unallocated, so the next call takes the first-allocation
    // branch.
    if (nspec >= 1) {
      spec.allocate(1, nspec);
      for (int i = 1; i <= keep; ++i) spec(i) = std::move(kept[static_cast<std::size_t>(i - 1)]);
    }
  } catch (const std::bad_alloc&) {
    aloerr("copy", __LINE__);
  }
}

}  // namespace

// The parameters hide the library counts of the same names, so this sizes the arrays but leaves
// the stored counts to the caller. The zeros passed along ask for no extra room.
void alolib(int nattyp, int naa, int maxdih, int maxat, int nspec) {
  using namespace quarndata;
  salo(attyp, nattyp, 0);
  ralo(atrad, nattyp, 0);
  ialo(iathb, nattyp, 0);
  ialo(iatel, nattyp, 0);
  ralo(atmass, nattyp, 0);

  salo(aatyp, naa, 0);
  salo(aanam, naa, 0);
  salo(aanaml, naa, 0);
  ialo(ndih, naa, 0);
  ialo(nat, naa, 0);
  ialo(ifirat, naa, 0);
  ialo(lasat, naa, 0);

  salo2(dihnam, maxdih, naa, 0, 0);
  salo2(dinaml, maxdih, naa, 0, 0);
  ialo3(idihat, 4, maxdih, naa, 0, 0, 0);
  ialo2(ldihat, maxdih, naa, 0, 0);

  salo2(atnam, maxat, naa, 0, 0);
  salo2(atnaml, maxat, naa, 0, 0);
  ialo2(iattyp, maxat, naa, 0, 0);
  ralo2(atchrg, maxat, naa, 0, 0);
  ralo3(coord, 3, maxat, naa, 0, 0, 0);
  ialo3(icon, 4, maxat, naa, 0, 0, 0);
  ialo2(ipatom, maxat, naa, 0, 0);
  ialo2(ncstab, maxat, naa, 0, 0);
  ralo3(cstab, 4, maxat, naa, 0, 0, 0);

  alospec(nspec);
}

// Nothing is resized here, so columns i and j must both exist. The loops run to the counts of i:
// with nat(i) = 12 and a former nat(j) = 20, atoms 13..20 of j keep old values but lie beyond its
// new count.
void copaa(int i, int j) {
  using namespace quarndata;
  aatyp(j) = aatyp(i);
  aanam(j) = aanam(i);
  aanaml(j) = aanaml(i);
  ndih(j) = ndih(i);
  nat(j) = nat(i);
  ifirat(j) = ifirat(i);
  lasat(j) = lasat(i);
  for (int k = 1; k <= ndih(i); ++k) {
    dihnam(k, j) = dihnam(k, i);
    dinaml(k, j) = dinaml(k, i);
    for (int l = 1; l <= 4; ++l) idihat(l, k, j) = idihat(l, k, i);
    ldihat(k, j) = ldihat(k, i);
  }
  for (int k = 1; k <= nat(i); ++k) {
    atnam(k, j) = atnam(k, i);
    atnaml(k, j) = atnaml(k, i);
    atchrg(k, j) = atchrg(k, i);
    for (int l = 1; l <= 3; ++l) coord(l, k, j) = coord(l, k, i);
    for (int l = 1; l <= 4; ++l) icon(l, k, j) = icon(l, k, i);
    ipatom(k, j) = ipatom(k, i);
    iattyp(k, j) = iattyp(k, i);
    ncstab(k, j) = ncstab(k, i);
    for (int l = 1; l <= 4; ++l) cstab(l, k, j) = cstab(l, k, i);
  }
}

// save_library fills these fields by position, so their order must match its initialiser list. Two
// neighbours of the same type, such as atnam and atnaml, could be exchanged there without a
// compile error. A new library array has to be added here, in save_library and in restore_library.
struct LibrarySnapshot {
  int nattyp, naa, maxat, maxdih, nspec;
  Array<Str<5>> attyp;
  Array<double> atrad;
  Array<int> iathb, iatel;
  Array<double> atmass;
  Array<Str<5>> aatyp, aanam, aanaml;
  Array<int> ndih, nat, ifirat, lasat;
  Array2<Str<5>> dihnam, dinaml;
  Array3<int> idihat;
  Array2<int> ldihat;
  Array2<Str<5>> atnam, atnaml;
  Array2<int> iattyp;
  Array2<double> atchrg;
  Array3<double> coord;
  Array3<int> icon;
  Array2<int> ipatom, ncstab;
  Array3<double> cstab;
  Array<spectradata::spectrum_type> spec;
};

// Defined here because LibrarySnapshot is complete only in this unit; holders of a LibraryCopy
// elsewhere can destroy it without knowing its fields.
void LibrarySnapshotDeleter::operator()(LibrarySnapshot* p) const { delete p; }

LibraryCopy save_library() {
  using namespace quarndata;
  LibraryCopy c;
  try {
    c.reset(new LibrarySnapshot{nattyp, naa,    maxat,  maxdih, spectradata::nspec,
                                attyp,  atrad,  iathb,  iatel,  atmass,
                                aatyp,  aanam,  aanaml, ndih,   nat,
                                ifirat, lasat,  dihnam, dinaml, idihat,
                                ldihat, atnam,  atnaml, iattyp, atchrg,
                                coord,  icon,   ipatom, ncstab, cstab,
                                spectradata::spec});
  } catch (const std::bad_alloc&) {
    aloerr("copy", __LINE__);
  }
  return c;
}

// The copy is taken by value and used up: after the swaps it holds the discarded library, which is
// freed when it goes out of scope. It must hold a snapshot, since it is dereferenced at once.
void restore_library(LibraryCopy copy) {
  using namespace quarndata;
  LibrarySnapshot& c = *copy;
  // Counts and arrays go back together, because loops over the library run to these counts.
  nattyp = c.nattyp;
  naa = c.naa;
  maxat = c.maxat;
  maxdih = c.maxdih;
  spectradata::nspec = c.nspec;
  attyp.swap(c.attyp);
  atrad.swap(c.atrad);
  iathb.swap(c.iathb);
  iatel.swap(c.iatel);
  atmass.swap(c.atmass);
  aatyp.swap(c.aatyp);
  aanam.swap(c.aanam);
  aanaml.swap(c.aanaml);
  ndih.swap(c.ndih);
  nat.swap(c.nat);
  ifirat.swap(c.ifirat);
  lasat.swap(c.lasat);
  std::swap(dihnam, c.dihnam);
  std::swap(dinaml, c.dinaml);
  std::swap(idihat, c.idihat);
  std::swap(ldihat, c.ldihat);
  std::swap(atnam, c.atnam);
  std::swap(atnaml, c.atnaml);
  std::swap(iattyp, c.iattyp);
  std::swap(atchrg, c.atchrg);
  std::swap(coord, c.coord);
  std::swap(icon, c.icon);
  std::swap(ipatom, c.ipatom);
  std::swap(ncstab, c.ncstab);
  std::swap(cstab, c.cstab);
  spectradata::spec.swap(c.spec);
}

}  // namespace quarn
