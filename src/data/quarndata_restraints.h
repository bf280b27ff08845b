// Restraint lists of the central data: distance restraints, torsion-angle
// restraints, scalar couplings, residual dipolar couplings (RDC) and
// pseudocontact shifts (PCS). Arrays are indexed by the restraint number
// from 1; two-valued attributes have the restraint number last. Resized,
// initialised and copied by restraint_store.h; the saved selections of each
// kind (selectdata) keep one row per restraint in step with them.
#pragma once

#include <cstdint>

#include "support/allocation.h"
#include "support/offset_array.h"

namespace quarn::quarndata {

// Counts.
inline std::int32_t ndco = 0;  // distance-restraint entries (one per atom pair)
inline std::int32_t naco = 0;  // torsion-angle restraints
inline std::int32_t ncco = 0;  // scalar-coupling restraints
inline std::int32_t nrdc = 0;  // RDC restraints
inline std::int32_t npcs = 0;  // PCS restraints
inline std::int32_t nrten = 0;  // RDC alignment tensors
inline std::int32_t npten = 0;  // PCS tensors
inline std::int32_t ncsa = 0;  // CSA restraints
inline std::int32_t ntensor = 0;  // CSA tensors
inline std::int32_t ndcl = 0;  // distance-restraint lists read (raised by the read command)
inline std::int32_t ndpotpairs = 0;  // atom pairs with a distance potential (kept by the full reset)
inline std::int32_t nfra = 0;  // fragments of the fragment restraints (0 after a sequence is read)
inline std::int32_t nfragroup = 0;  // fragment groups
// Some distance restraint has a cap below 1.0E10; some has a population
// other than 1.
inline bool indcap = false;
inline bool indpop = false;

// Distance restraints. An ambiguous restraint occupies consecutive entries:
// its first entry carries the bound, each further entry the bound 0. A
// positive bound is an upper limit, a negative one a lower limit given as
// its negative.
inline Array<int> idcoid;     // restraint identifier
inline Array2<int> idcoa;     // (2, entries) the two atoms of the pair
inline Array<double> dco;     // bound
inline Array<double> weidco;  // weight
inline Array<double> supdco;  // support
inline Array<double> qfdco;   // quality factor
// Pointer: on the first entry of a restraint the number of its pairs, on
// each further entry the negative offset back to the first (rebuilt by
// dcopoi after every change).
inline Array<int> indco;
inline Array<int> idcpk;      // peak the restraint came from (0 = none)
inline Array<int> idcpkl;     // peak list of that peak (0 = none)
inline Array<int> idcl;       // restraint list that created the entry
inline Array<double> dcocap;  // cap of the violation energy
inline Array<double> dcopop;  // population
inline Array<int> icombi;     // combination class
inline Array<bool> dcosel;    // selected
inline TextArray dcocmt;      // comment, one common width for all entries

// Torsion-angle restraints.
inline Array<int> iacoid;     // restraint identifier
inline Array<int> iacod;      // restrained dihedral angle
inline Array2<double> aco;    // (2, restraints) lower and upper bound, radians
// Groups joined by "OR": on the first restraint the number of members, on
// the others a negative value pointing back to the first.
inline Array<int> inaco;
inline Array<double> acowid;  // 2 / width of the allowed interval
inline Array<double> weiaco;  // weight
inline Array<int> iactyp;     // restraint type

// Scalar-coupling restraints.
inline Array<int> iccoid;     // restraint identifier
inline Array2<int> iccoa;     // (2, restraints) the two atoms
inline Array<double> cco;     // coupling constant
inline Array<int> incco;      // grouping of restraints joined by "&" or "AND"
inline Array<double> tolcco;  // tolerance
inline Array<double> weicco;  // weight
inline Array2<double> ckar;   // (3, restraints) Karplus coefficients
inline Array<bool> ccosel;    // selected

// RDC restraints.
inline Array<int> irdcid;     // restraint identifier
inline Array2<int> irdca;     // (2, restraints) the two atoms
inline Array<double> rdc;     // observed coupling, Hz
// Groups joined by "&" or "AND": on the first restraint the number of
// members (1 alone), on the others a negative value pointing back.
inline Array<int> inrdc;
inline Array<double> tolrdc;  // tolerance
inline Array<double> weirdc;  // weight
inline Array<double> rdcsca;  // scale factor
inline Array<int> irdct;      // alignment tensor
inline Array<bool> rdcsel;    // selected

// RDC alignment tensors, per slot 1..nrten (grown by the RDC reader; irten
// is unallocated until a tensor has been stored).
inline Array<int> irten;       // tensor number used in files and commands
inline Array<double> rdcmag;   // magnitude, Hz
inline Array<double> rdcrho;   // rhombicity
inline Array2<int> irtena;     // (4, tensors) X, Y, Z axis atoms, origin

// CSA restraints: the CSA atom and the two atoms of its frame.
inline Array2<int> icsaa;     // (3, restraints) CSA atom, first and second frame atom
inline Array<double> csa;     // observed value, ppm
inline Array<double> tolcsa;  // tolerance
inline Array<double> weicsa;  // weight
inline Array<int> icsat;      // CSA tensor number
inline Array<bool> csasel;    // selected

// CSA tensors 1..ntensor (sized by the code that fills them).
inline Array2<int> tenatoms;   // (4, tensors) X, Y, Z axis atoms, origin; 0 unset
inline Array<double> csamag;   // magnitude
inline Array<double> csarho;   // rhombicity

// PCS restraints.
inline Array<int> ipcsid;     // restraint identifier
inline Array<int> ipcsa;      // the atom
inline Array<double> pcs;     // pseudocontact shift, ppm
inline Array<int> inpcs;      // grouping as for inrdc
inline Array<double> tolpcs;  // tolerance
inline Array<double> weipcs;  // weight
inline Array<double> pcssca;  // scale factor
inline Array<int> ipcst;      // sample number
inline Array<bool> pcssel;    // selected

// PCS metal-centre tensors, per slot 1..npten.
inline Array<int> ipgrp;       // sample number
inline Array<double> pcsmag;   // magnitude
inline Array<double> pcsrho;   // rhombicity
inline Array2<int> iptena;     // (4, tensors) X, Y, Z axis atoms, origin

}  // namespace quarn::quarndata
