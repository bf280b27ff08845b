// Writers of scalar-coupling (write cco), pseudocontact-shift (write pcs)
// and residual dipolar coupling (write rdc) restraint files.
#pragma once

#include <ostream>

namespace quarn {

// Selected scalar couplings; karpluscurves adds the weight and the Karplus
// coefficients to every line. count: couplings written.
void putcco(std::ostream& out, bool karpluscurves, int& count);

// Metal-centre tensors, then the selected pseudocontact shifts. count:
// shifts written.
void putpcs(std::ostream& out, int& count);

// Alignment tensors, then the selected dipolar couplings; xplor: X-PLOR
// SANI restraints instead. count: couplings written.
void putrdc(std::ostream& out, bool xplor, int& count);

}  // namespace quarn
