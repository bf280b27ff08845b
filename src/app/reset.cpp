#include "app/reset.h"

#include "assignment/asncontrol.h"
#include "data/peak_store.h"
#include "data/quarndata.h"
#include "data/quarndata_contacts.h"
#include "data/quarndata_molecule.h"
#include "data/restraint_store.h"
#include "data/structure_store.h"
#include "calc/coordinates.h"
#include "calc/tree.h"
#include "calc/vdw_atoms.h"
#include "calc/vdw_lists.h"
#include "enoe/enoe_data.h"
#include "gridsearch/grid.h"
#include "io/csa_file.h"
#include "restraints/exposure_module.h"
#include "restraints/hbond_module.h"
#include "restraints/hydpho_module.h"
#include "data/spectradata.h"
#include "spectra/spectrum_store.h"

namespace quarn {

namespace {

template <class A>
void release(A& a) {
  if (a.allocated()) a.deallocate();
}

template <class... A>
void release_all(A&... a) {
  (release(a), ...);
}

}  // namespace

void dstroy() {
  using namespace quarndata;
  if (before_reset != nullptr) before_reset();
  // Deallocation in this program cannot fail; the status word is kept for
  // the callers that look at it.
  im = 0;

  // The built molecule.
  release_all(adisp, admax, aocc, amass, achrg, anam, anaml, anamo, arad0, arad, asel, coo0,
              cstat, dinvbl, dnam, dnaml, drigid, dsel, dval0, iasym, idsym, iael, iah, iap,
              iap1, iapg, iaq, iar, iatyp, iaunit, ibond, icntct, ida, idord, idr, ihbond, iqa,
              ichain, irlev, irmol, iamol, isbond, joffst, lda, nalik, nbond, ncstat, nqa, nqa1,
              numpro, pacorr, rnaml, ipp);
  // The torsion-angle tree and its reference frames.
  deltree();
  release_all(r0, coorig, dvalrig);
  // Van der Waals atom lists and the short-range pair list.
  release_all(iavdw, ifirav, iavgrp, iavtyp);
  navdw = 0;
  nsvw = 0;
  nsvw0 = 0;
  release(isvwa);
  release(svw);

  // Restraint and peak stores to zero entries.
  alodco(0, 0);
  aloaco(0, 0);
  alocco(0, 0);
  alordc(0, 0);
  alopcs(0, 0);
  csa_module::alocsa(0, 0);
  ntensor = 0;
  alopik(0, 0);

  // Structure store: only the slot of the current structure remains, and
  // that structure has no target-function value yet (as after randomize
  // or a coordinate read): the value of the old molecule's structure would
  // be shown as that of the new one.
  alostr(0, 0);
  tf = 0.0;

  // Peak-list attributes and chemical-shift lists.
  release_all(ndim, ipspec, iperm, ipel, tolpkl, aobs, acal, iprot, shift, dshift, iprotr, shiftr,
              pklnam, cslnam, sw, sf, specnam, lab, nefspc);

  // Expected peaks and their per-atom companions.
  spectradata::del_exppeakdata();
  // The resonance-assignment problem.
  assigncs::asn_clean();
  spectrum_util::destroy_public_spectra();
  ppm_range.deallocate();
  // The grid-search state and its memories.
  griini();
  release_all(spectradata::pobs, spectradata::qasel);

  // Relaxation data of the atoms.
  release_all(arho, aizero, iaclass, aprotlev, atauc);

  // Every emptied store has the count 0 (restraints, tensors, peaks, peak
  // lists, selected structures).
  zero_data_counts();
  malik = 0;
  // The contact terms' lists belong to the molecule: none of them may be
  // evaluated with atom numbers of another one, nor may the H-bonds and
  // hydrophobic contacts found for it (their refresh reads the atoms).
  nhbdnr = nhbacc = nhydpho = ncbeta = 0;
  hbond_module::hbondlistlength = 0;
  hydphob_module::hydpholistlength = 0;
  sasa_module::npairlist = 0;
  // The exact-NOE store goes last.
  enoe_data::enoedestroy();
}

}  // namespace quarn
