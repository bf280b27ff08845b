// Settings of the calculations held in the central data: target-function
// weights and form, violation cut-offs, tolerances, calibration limits and
// the grid-search limits. Each one is mirrored by a variable of the command
// language (created by inivar, read back by expsys); the values below are
// the defaults that inivar gives them again at start-up. Constants that
// are single precision by design are widened, never retyped.
#pragma once

#include <cstdint>

#include "support/offset_array.h"
#include "support/single_precision.h"

namespace quarn::quarndata {

// Weights of the target-function terms.
inline double wdpot = 1.0;                  // weight_distpot: distance potentials
inline double fra_pow = 6.0;                // fra_pow: power mean over the fragments of a group
inline double wfra = widen(0.2f);           // weight_fra: fragment restraints
inline double whbond = 0.0;                 // weight_hbond: hydrogen bonds
inline double whydpho = 0.0;                // weight_hydrophobic: hydrophobic contacts
inline double wsasa = 0.0;                  // weight_sasa: solvent exposure
inline double wupl = 1.0;                   // weight_upl: upper distance limits
inline double wlol = 1.0;                   // weight_lol: lower distance limits
inline double wvdw = 2.0;                   // weight_vdw: van der Waals term
inline double waco = 5.0;                   // weight_aco: torsion-angle restraints
inline double wcco = widen(0.05f);          // weight_cco: scalar couplings
inline double wrdc = widen(0.01f);          // weight_rdc: RDC restraints
inline double wcsa = widen(0.0001f);        // weight_csa: CSA restraints
inline double wpcs = widen(0.01f);          // weight_pcs: PCS restraints
inline double wide = widen(0.1f);           // weight_ide: angle-identity restraints
inline double wsyd = widen(0.0025f);        // weight_sym: distance-symmetry restraints
inline double wgyr = 1.0;                   // weight_gyr: radius-of-gyration restraints
inline double wacs = 1.0;                   // weight_acs: accessibility restraints

// Form of the target function.
inline std::int32_t nactyp = 1;             // aco_type: highest angle-restraint type taking part
inline double corr14 = widen(0.1f);         // corr14: van der Waals lowering for 1-4 pairs
inline std::int32_t modetf = 2;             // tf_type: form of the distance terms, 1..5
inline std::int32_t nvpowr = 2;             // vdw_power: exponent of the van der Waals term
inline double tfasym = 1.0;                 // tf_asymptote
inline double tfoffs = 5.0;                 // tf_offset
inline double viocap = widen(1.0e20f);      // viocap: cap on single distance violations
inline std::int32_t irsvd = 0;              // usesvd: fit RDC tensors by SVD when not 0

// Violation cut-offs, in the order upl, lol, vdw, aco, cco, rdc, pcs, ide,
// sym, gyr, acs, csa, fra (variables cut_upl ... cut_fra).
inline constexpr int kCutoffs = 13;
inline Array<double> cut = [] {
  Array<double> c(1, kCutoffs);
  const double v[kCutoffs] = {widen(0.2f), widen(0.2f), widen(0.2f), 5.0, 0.5, 5.0, 0.5,
                              30.0,        0.5,         0.5,         0.5, 5.0, 5.0};
  for (int i = 1; i <= kCutoffs; ++i) c(i) = v[i - 1];
  return c;
}();
inline double cutloc = widen(0.2f);         // cut_tflocal: largest accepted local value

// Upper-limit values of calibration (variable upl_values): uplval(1..nuv),
// the first the lowest, the last the highest allowed upper limit.
inline std::int32_t nuv = 2;
inline Array<double> uplval = [] {
  Array<double> u(1, 2);
  u(1) = widen(2.4f);
  u(2) = 5.5;
  return u;
}();

inline std::int32_t iswap = 0;              // swap: stereospecific swapping
inline std::int32_t iexpnd = 1;             // expand: expansion of restraints
inline std::int32_t ipseud = 0;             // pseudo: output naming of pseudo atoms, 0..4
inline std::int32_t modvdw = 2;             // vdwmode: how the van der Waals atom list is built

// Chemical-shift and peak tolerances per dimension (variables tolerance and
// tolpeak, up to 8 dimensions).
inline constexpr int kTolerances = 8;
inline Array<double> default_tolerances() {
  Array<double> t(1, kTolerances);
  const double v[kTolerances] = {widen(0.02f), widen(0.02f), widen(0.4f), widen(0.4f), 0, 0, 0, 0};
  for (int i = 1; i <= kTolerances; ++i) t(i) = v[i - 1];
  return t;
}
inline Array<double> tolppm = default_tolerances();
inline Array<double> tolpik = default_tolerances();

}  // namespace quarn::quarndata

namespace quarn::griddata {

// Limits of the grid search, mirrored by the variables nstep, soft_upl ...
// soft_cco, gridtime and gridpoints.
inline constexpr int kMaxGridSteps = 180;   // size of the table of grid values
inline std::int32_t ngstep = 36;            // nstep: grid steps per dihedral angle, 1..180
inline Array<double> soft = [] {
  Array<double> s(1, 5);
  const double v[5] = {widen(0.1f), widen(0.1f), widen(0.1f), 5.0, 0.5};
  for (int i = 1; i <= 5; ++i) s(i) = v[i - 1];
  return s;
}();
inline double gritim = 60.0;                // gridtime: time limit
inline double gripts = widen(1.0e20f);      // gridpoints: limit on grid points examined
inline std::int32_t nfd = 0;                // dihedral angles of the grid fragment

}  // namespace quarn::griddata
