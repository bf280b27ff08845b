// Theoretical build-up of the cross peak i -> j of one structure, once for
// the isolated spin pair and once with spin diffusion through the protons
// near the pair: by the complete relaxation matrix of the pair and its
// partners (enoe_fm), or by one three-spin system per partner near both
// atoms (enoe_3spin). Rates in 1/s, times in s, distances in angstrom,
// b0field in MHz. Neither routine keeps state or writes central data.
#pragma once

#include "support/offset_array.h"

namespace quarn::enoe_fm {

// Matrix spin list of the pair (i, j) in structure istr: i, j, then every
// candidate of cand within maxdist of i or j (both = true: of i and j),
// except i, j and the protons that i or j stand for.
void partners(int i, int j, int istr, double maxdist, const Array<int>& cand, bool both, Array<int>& list);

// bup2: two-spin build-up at the times time(1..nt); bupfm: build-up of the
// full relaxation matrix (proton-count weighted); npart: partners. Prints
// the spin pairs of the matrix at information level 2.
void enoefm(int i, int j, int istr, const Array<int>& s, const Array<double>& time, int nt, double b0field,
            double maxdist, const Array<int>& cand, Array<double>& bup2, Array<double>& bupfm, int& npart);

}  // namespace quarn::enoe_fm

namespace quarn::enoe_3spin {

// bup2: two-spin build-up; bup2sum: bup2 times the summed protonation
// levels of the partners; bup3sum: sum over the partners k of the
// protonation level of k times the build-up of i -> j in the three-spin
// system (i, j, k). The auto-relaxation rates are rhocalc (per atom), or
// the measured quarndata::arho where positive when rmode = 2.
void enoe3spin(int i, int j, int istr, const Array<int>& s, const Array<double>& time, int nt, double b0field,
               double maxdist, const Array<int>& cand, int rmode, const Array<double>& rhocalc, Array<double>& bup2,
               Array<double>& bup2sum, Array<double>& bup3sum, int& npart);

}  // namespace quarn::enoe_3spin

namespace quarn::enoe_rhosim {

// rho(1..na): simulated auto-relaxation rate of every atom in structure
// istr, summed over the atoms of list within maxdist weighted by their
// protonation level; -1 for an atom without partner.
void rhosim(int istr, const Array<int>& list, double b0field, double maxdist, Array<double>& rho);

}  // namespace quarn::enoe_rhosim
