// Filling the eNOE records from the peak lists of all mixing times: decay
// fits of the diagonal peaks and normalised build-ups of the cross peaks.
#pragma once

#include <string>

#include "support/offset_array.h"

namespace quarn::enoe_setup {

// Fits rho and I0 of every diagonal peak over the mixing times and stores
// them in the records and per atom (quarndata::arho, aizero, iaclass).
// opt 1: nothing more; otherwise atoms without a fit receive class medians
// (avgexprhoizero, which writes plotfile), and with opt 2 these keep the
// median rho but no I0. A non-positive diagonal intensity, or a class plot
// that cannot be written, is an error that leaves the records and the
// per-atom values unchanged.
void enoediag(const Array<int>& idiag, int ndiag, int opt, const std::string& plotfile);

// Normalises the cross peaks into build-ups, attaches the rates of both
// atoms, builds the spin groups, pairs symmetric peaks, sets the
// proton-count factors and saves the peaks of non-normalisable cross
// peaks as the peak selection "NONORM".
void enoecross(const Array<int>& icross, int ncross);

}  // namespace quarn::enoe_setup
