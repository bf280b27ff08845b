// The structure store of the central data. Slot 0 is the current structure
// that every calculation works on, slots 1..n the stored structures, all in
// the same arrays one block after another; n is the count nstr. The arrays
// may have room for more slots than n (their bounds below are those of n
// slots at least): read the count, never the bounds. Sized by alostr
// (structure_store.h); copied and exchanged by copstr and stswap
// (analysis/structure_copy.h).
#pragma once

#include <cstdint>

#include "support/offset_array.h"

namespace quarn::quarndata {

// (3, 0 .. na*(n+1)): atom i of slot s at column na*s + i; column 0 is a
// reference point of the torsion-angle tree.
inline Array2<double> coo;
// (-6 .. nd*(n+1)): -6..-4 the overall position and -3..0 the overall
// orientation (quaternion) of the current structure; angle k of slot s at
// nd*s + k, radians.
inline Array<double> dval;
// (1 .. na*(n+1)): entry na*s + i is the atom whose coordinates stand for
// atom i in slot s.
inline Array<int> ias;
inline Array<double> target;  // (0 .. n) target-function value (-1.0 = none)
inline Array<int> istyp;      // (0 .. n) 1 built from dihedral angles, 2 rigid
inline Array<int> isstr;      // (1 .. n) selected structures in selection order
inline Array<bool> ssel;      // (1 .. n) selection flag of each stored structure

inline std::int32_t nstr = 0;    // stored structures (slots 1..nstr)
inline std::int32_t nsstr = 0;   // entries of isstr in use
inline std::int32_t i0styp = 1;  // type of the current structure
inline double tf = 0.0;          // target-function value of the current structure

// Angle statistics of the selected structures, (bins, 1 .. ndfree): per
// free dihedral angle the number of structures whose value falls into each
// bin of 360/bins degrees from -180. Unallocated until statistics are made;
// released when the angle numbering changes.
inline Array2<int> iallow;

}  // namespace quarn::quarndata
