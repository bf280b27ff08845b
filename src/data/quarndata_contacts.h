// Central data of the contact terms of the target function (restraints/
// contact_frame.h): the sizes of their atom lists, held in the terms' own
// modules. A term takes part only while its list is not empty; the full
// data reset empties them all, so that no term evaluates lists made for
// another molecule.
#pragma once

#include <cstdint>

namespace quarn::quarndata {

inline std::int32_t nhbdnr = 0;   // donors of the hydrogen-bond term
inline std::int32_t nhbacc = 0;   // acceptors of the hydrogen-bond term
inline std::int32_t nhydpho = 0;  // atoms of the hydrophobic-contact term
inline std::int32_t ncbeta = 0;   // representative atoms of the solvent-exposure term

}  // namespace quarn::quarndata
