// Readers of residual dipolar coupling (read rdc) and pseudocontact shift
// (read pcs) restraint files, and the atoms of a tensor residue.
#pragma once

#include <array>
#include <istream>

namespace quarn {

// The atoms named AX, AY, AZ and A0 of residue r, in this order; four
// zeros when one of them is missing.
std::array<int, 4> tenatm(int r);

// Reads RDC restraints and alignment tensors from the file open on `in`.
// Tensor lines: number magnitude rhombicity residue [origin x y z] (atom
// names A0 AX AY AZ by default); a tensor number already stored replaces
// that tensor. Coupling lines:
//   res name atom res name atom value tolerance [weight [tensor [scale]]] [&]
// notensor: tensor lines are skipped. mode: names not in the molecule are
// 0 an error, 1 a warning (line skipped), 2 skipped silently. After an
// error the error flag is set and nrdc keeps its value.
void getrdc(std::istream& in, bool notensor, int mode);

// Reads PCS restraints and metal-centre tensors from the file open on
// `in`. Tensor lines as for RDC files with the sample number first; every
// tensor line adds a tensor. Shift lines:
//   res name atom value tolerance [weight [sample]] [&]
void getpcs(std::istream& in, int mode);

}  // namespace quarn
