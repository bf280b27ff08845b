// Full relaxation-matrix build-ups of every pair of non-labile protons
// over the selected structures (or the two-state exchange of a ligand
// between a free and a protein-bound state), the two-spin build-ups of the
// same pairs, their ratio (the spin-diffusion correction) with statistics
// by kind of proton pair, and lookups of single atom pairs. The results
// stay in enoe_data (npdbfm, ipdbfm, fm_bup_h1h2, twosp_bup_h1h2,
// bupcorr).
#pragma once

#include "enoe/enoe_expm.h"
#include "support/offset_array.h"

namespace quarn::enoe_spdfm {

// Full-matrix run: mode 3 the average over the selected structures, mode
// 4 the two-state model (structure freeconf the free state).
void spdfm(const Array<double>& time, int nt, double b0field, double wroe, int mode, int freeconf,
           const Array<bool>& sel, const Array<bool>& labile, double kon, double koff, double p0, double l0);

// Index lists of the two-state model over the spin list: bound complex
// (protein, then ligand = sel), free protein, free ligand; 2N positions
// each. Sets npdbfm = 2N.
void fmaindx(const Array<int>& list, const Array<bool>& sel, int& ns, int& nu, Array<int>& ifmfl,
             Array<int>& ifmfp, Array<int>& ifmb);

// Stored values of the atom pair at every time point: kind 1 the summed
// full-matrix build-ups of its member pairs, 2 the summed two-spin
// build-ups, 3 the mean correction. count: member pairs found. result is
// left unallocated after an error.
void fmasrch(int atom1, int atom2, int kind, Array<double>& result, int& count);

// False, after an error, when both build-ups are stored but for spins at
// different positions (made with other modes, ligands or labile atoms):
// they cannot be divided element by element.
bool same_spins();

}  // namespace quarn::enoe_spdfm

namespace quarn::enoe_fma {

// r := the NOE/ROE weighted relaxation matrix (order npdbfm) of structure
// conf over the spin index ipdbfm.
void fma(double b0field, double wroe, int conf, enoe_expm::Matrix& r);

}  // namespace quarn::enoe_fma

namespace quarn::enoe_2spina {

// Two-spin build-ups of every spin pair of the index into twosp_bup_h1h2.
void twospina(const Array<double>& time, int nt, double b0field, double wroe, int mode, int freeconf,
              const Array<bool>& sel, const Array<bool>& labile);

}  // namespace quarn::enoe_2spina

namespace quarn::enoe_spdcorr {

// bupcorr := twosp_bup_h1h2 / fm_bup_h1h2 (1 where both vanish, as at the
// mixing time 0); opt 1 prints the statistics by kind of proton pair for
// the mixing times time(1..nt).
void spdcorr(const Array<double>& time, int nt, int opt);

// The mean correction of the atom pair at time point k; 0 after an error.
double spdcorrsel(int atom1, int atom2, int k);

}  // namespace quarn::enoe_spdcorr

namespace quarn::enoe_values2peak {

// Puts results of the exact-NOE analysis into the peak volumes.
void enoevalues(int mode, int tpt);

}  // namespace quarn::enoe_values2peak
