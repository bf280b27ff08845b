// The exact-NOE (eNOE) store: what one enoe action leaves for the next.
//
// An analysis runs over peak lists 1..u_nt, peak list k holding the
// spectrum of mixing time u_time(k). "enoe initialize" sorts the assigned
// peaks of list 1 into diagonal and cross peaks (idiag, icross: peak-entry
// numbers of the central peak store) and builds one record per peak;
// "diag" and "cross" fill them, the spin-diffusion, sigma and reff actions
// add their results. The per-atom rho, I0 and fit class live in the central
// data (quarndata::arho, aizero, iaclass); erho, eizero and eclass are the
// working copies of the class-median estimate.
//
// The analysis reports and files of the later actions describe the record
// fields under other names; they are the same fields:
//   cross peak: iatoms = dimatoms, iset1/iset2 = spin1/spin2,
//     nset(1:2) = nspin1/nspin2, nostereo(1:2) = single1/single2,
//     kmirror = idir, imirror = ipartner, inorm = inorm(1),
//     iclass(1:2) = iclass1/iclass2, izerofit = normalizable,
//     pairfac = bupcorrpair, bupfac = bupcorravg, fm_bup = fullavg,
//     twosp_bup = twospinavg, isdp = sdpair, npair = npairs,
//     chinexp = chiexp, chincorr = chicorr, sdc = sdcorr,
//     refferr = reffdev;
//   diagonal peak: iatoms = dimatoms.
#pragma once

#include "support/offset_array.h"

namespace quarn::enoe_data {

inline constexpr int kMaxPairs = 36;          // member pairs of a cross peak
inline constexpr double kDefaultIzero = 9000000.0;

// One diagonal peak; arrays indexed by time point 1..nt.
struct DiagPeak {
  Array<int> dimatoms = Array<int>(1, 3);  // atoms of dimensions 1..3 (1 and 2 the same)
  int iclass = 0;                          // 0 none, 1 own fit
  double rho = 0.0;                        // auto-relaxation rate; -1 not determined
  double izero = 0.0;                      // intensity extrapolated to mixing time 0
  double izeroerr = 0.0;
  double rhoerr = 0.0;
  Array<int> ipeak;       // peak entry at each time point; 0 none
  Array<double> intens;   // absolute volume at each time point
};

// One cross peak; arrays indexed by time point 1..nt (and member pair
// 1..36). Atom 1 and atom 2 are the atoms of dimensions 1 and 2.
struct CrossPeak {
  Array<int> dimatoms = Array<int>(1, 3);
  Array<int> spin1 = Array<int>(1, 6);  // atom 1, then its stereo partner
  Array<int> spin2 = Array<int>(1, 6);
  Array<int> inorm = Array<int>(1, 3);  // (1): atom whose I0 normalises; 0 none
  int nspin1 = 0;
  int nspin2 = 0;
  int idir = 0;       // 0 no symmetric peak; 1 first, 2 second of a pair
  int ipartner = 0;   // record of the symmetric peak; 0 none
  Array<int> sdpair = Array<int>(1, kMaxPairs);
  int npairs = 0;
  int iclass1 = 0;
  int iclass2 = 0;
  double rho1 = 0.0;
  double rho2 = 0.0;
  double izero = kDefaultIzero;  // I0 used for normalisation (proton-count factor included)
  double normfac = 0.0;
  double sigexp = 0.0;
  Array<double> seff = Array<double>(1, 3);
  double sigcorr = 0.0;
  double reffexp = 0.0;
  double reffcorr = 0.0;
  double reffdev = 0.0;
  double chiexp = 0.0;
  double chicorr = 0.0;
  double sdcorr = 1.0;
  bool normalizable = false;
  bool single1 = true;
  bool single2 = true;
  Array<int> ipeak;
  Array<double> intens;
  Array<double> buildup;
  Array2<double> bupcorrpair;  // (nt, 36)
  Array<double> bupcorravg;
  Array2<double> twospinpair;  // (nt, 36)
  Array2<double> fullpair;     // (nt, 36)
  Array<double> fullavg;
  Array<double> twospinavg;
};

// Settings of the enoe command.
inline int u_nt = 0;
inline Array<double> u_time;
inline int u_norm = 1;
inline int u_normed = 1;

// Peak classification.
inline int ndiag = 0;
inline Array<int> idiag;
inline int ncross = 0;
inline Array<int> icross;
inline Array<bool> noeizero;

// Records.
inline Array<DiagPeak> diagpeak;
inline Array<CrossPeak> crosspeak;

// Per-atom working copies of the class-median estimate.
inline Array<double> erho;
inline Array<double> eizero;
inline Array<int> eclass;

// Spin positions and build-up arrays of the full-matrix calculations.
inline int npdbfm = 0;
inline Array<int> ipdbfm;
inline Array3<double> twosp_bup_h1h2;
inline Array3<double> fm_bup_h1h2;
inline Array3<double> bupcorr;
// The atoms at the positions of each build-up, as its run placed them: a
// correction divides elements of one position only when both are the same.
inline Array<int> fm_spins;
inline Array<int> twosp_spins;
inline Array<int> bupcorr_spins;
// The mixing times (s) of the two build-ups.
inline Array<double> fm_times;
inline Array<double> twosp_times;
// True once "enoe spindiff" mode 1 or 2 has corrected the cross peaks of
// the current records.
inline bool spindiff_records = false;

// Settings of the distance-limit conversion (enoe restraint).
inline int u_errstereoflag = 1;
inline double u_errstereo = 0.0, u_erruni = 0.0, u_errbi = 0.0, u_errmeth = 0.0, u_errmethyleneq = 0.0,
              u_erraro = 0.0, u_errgen = 0.0;
inline double u_errlolstereo = 0.0, u_errloluni = 0.0, u_errlolbi = 0.0, u_errlolmeth = 0.0,
              u_errlolmethyleneq = 0.0, u_errlolarouni = 0.0, u_errlolgen = 0.0;
inline double u_erruplstereo = 0.0, u_errupluni = 0.0, u_erruplbi = 0.0, u_erruplmeth = 0.0,
              u_erruplmethyleneq = 0.0, u_erruplarouni = 0.0, u_erruplgen = 0.0;

// Builds ncross cross-peak and ndiag diagonal-peak records with arrays for
// nt time points, all fields at their initial values, and the per-atom
// arrays erho, eizero (-1), eclass (0), noeizero (false). Records of an
// earlier initialisation are released first.
void datainit(int nt, int ncross, int ndiag);

// Releases every array of the store and sets the counts u_nt, ndiag and
// ncross to 0, so that no action reads records that are gone.
void enoedestroy();

// True when "enoe initialize" has built the records since the last release.
bool initialized();
// Sets that flag (for a caller that puts released records back).
void set_initialized(bool built);

// For the actions that read the records: reports an error and returns
// false when the store has not been initialised, or when the peaks in
// memory have changed in number since (the records point into them).
bool require_initialized();

// For the actions that read the fitted records: report an error and
// return false unless "enoe cross" (require_cross) or "enoe diag"
// (require_diag) has filled the records of the current initialisation.
bool require_cross();
bool require_diag();

}  // namespace quarn::enoe_data
