/*
 * Builds, releases and guards the records that the enoe actions share. datainit creates them at
 * neutral starting values and notes how many peaks and lists existed; the require functions
 * compare those counts with the present ones and look for signs that the fitting actions have run.
 * An action should call the matching require function before it reads a record.
 */
#include "enoe/enoe_data.h"

#include <algorithm>

#include "data/quarndata.h"
#include "interpreter/messages.h"

namespace quarn::enoe_data {

namespace {

bool built = false;  // records present since the last initialisation
// Peak entries and lists when the records were built: the records point
// into the peak store of then.
int built_peaks = 0, built_lists = 0;

DiagPeak new_diag(int nt) {
  DiagPeak d;
  d.dimatoms.fill(0);
  d.ipeak.allocate(1, nt);
  d.ipeak.fill(0);
  d.intens.allocate(1, nt);
  d.intens.fill(0.0);
  return d;
}

CrossPeak new_cross(int nt) {
  CrossPeak c;
  for (auto* a : {&c.dimatoms, &c.spin1, &c.spin2, &c.inorm, &c.sdpair}) a->fill(0);
  c.seff.fill(0.0);
  c.ipeak.allocate(1, nt);
  c.ipeak.fill(0);
  for (auto* a : {&c.intens, &c.buildup, &c.fullavg, &c.twospinavg}) {
    a->allocate(1, nt);
    a->fill(0.0);
  }
  // Corrections are factors and start at 1, so an uncorrected peak keeps its value; intensities
  // and build-ups start at 0.
  c.bupcorravg.allocate(1, nt);
  c.bupcorravg.fill(1.0);
  c.bupcorrpair.allocate(1, nt, 1, kMaxPairs);
  c.bupcorrpair.fill(1.0);
  for (auto* a : {&c.twospinpair, &c.fullpair}) {
    a->allocate(1, nt, 1, kMaxPairs);
    a->fill(0.0);
  }
  return c;
}

}  // namespace

void datainit(int nt, int nc, int nd) {
  diagpeak.deallocate();
  crosspeak.deallocate();
  const int m = std::max(nt, 0);
  crosspeak.allocate(1, std::max(nc, 0));
  for (int i = 1; i <= nc; ++i) crosspeak(i) = new_cross(m);
  diagpeak.allocate(1, std::max(nd, 0));
  for (int i = 1; i <= nd; ++i) diagpeak(i) = new_diag(m);
  const int na = std::max(quarndata::na, 0);
  erho.allocate(1, na);
  erho.fill(-1.0);
  eizero.allocate(1, na);
  eizero.fill(-1.0);
  eclass.allocate(1, na);
  eclass.fill(0);
  noeizero.allocate(1, na);
  noeizero.fill(false);
  // The new records carry no corrections, whatever spindiff did to the old ones.
  spindiff_records = false;
  built = true;
  built_peaks = quarndata::npeaks;
  built_lists = quarndata::npkl;
}

void enoedestroy() {
  fm_bup_h1h2.deallocate();
  twosp_bup_h1h2.deallocate();
  bupcorr.deallocate();
  fm_spins.deallocate();
  twosp_spins.deallocate();
  bupcorr_spins.deallocate();
  fm_times.deallocate();
  twosp_times.deallocate();
  u_time.deallocate();
  erho.deallocate();
  eizero.deallocate();
  ipdbfm.deallocate();
  eclass.deallocate();
  icross.deallocate();
  idiag.deallocate();
  noeizero.deallocate();
  crosspeak.deallocate();
  diagpeak.deallocate();
  u_nt = 0;
  ndiag = 0;
  ncross = 0;
  npdbfm = 0;
  spindiff_records = false;
  built = false;
}

bool initialized() { return built; }

void set_initialized(bool b) { built = b; }

bool require_initialized() {
  if (!built) {
    errmsg("No exact NOE data present. Run \"enoe initialize\" first.");
    return false;
  }
  // Records hold peak-entry numbers, which lose their meaning when peaks come or go. If 5 lists
  // were present at initialisation and a sixth is read, the records are refused.
  if (quarndata::npeaks != built_peaks || quarndata::npkl != built_lists) {
    errmsg("The peaks have changed since \"enoe initialize\". Run it again.");
    return false;
  }
  return true;
}

bool require_cross() {
  if (!require_initialized()) return false;
  // The first record stands for all: dimatoms starts at 0 and an atom number above 0 shows that it
  // was filled. With no cross peaks there is nothing to fill, and testing the count first avoids
  // reading element 1 of an empty array.
  if (ncross < 1 || crosspeak(1).dimatoms(1) > 0) return true;
  errmsg("Cross peaks not normalized. Run \"enoe cross\" first.");
  return false;
}

bool require_diag() {
  if (!require_initialized()) return false;
  if (ndiag < 1 || diagpeak(1).dimatoms(1) > 0) return true;
  errmsg("Diagonal peaks not fitted. Run \"enoe diag\" first.");
  return false;
}

}  // namespace quarn::enoe_data
